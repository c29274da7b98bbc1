/*
 * Draws polygons cut from a source widget, and can hide a widget's own drawing. Generate adds the
 * fragment and calls Set, which stores the source and recentres the polygons; OnFill later writes
 * them out as triangles. The look getters all read the source through mWidget and give null once
 * it is gone, which also stops the drawing. The hiding widget hooks the target's fill in Start and
 * unhooks it in OnDestroy.
 */
#include "widgets/effects/fragment.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/ui_math.h"
#include "platform/engine/log.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/reflection.h"
#include "widgets/layout/toolkit_extend.h"

namespace orlith {

using engine::Ref;
using engine::Vector2;
using engine::Vector3;

ENGINE_DEFINE_TYPE(NUIFragment, "Orlith.NUIFragment", "Orlith.Widgets")
ENGINE_DEFINE_TYPE(NUIFragEffect, "Orlith.NUIFragEffect", "Orlith.Widgets")

ENGINE_REFLECT(NUIFragEffect) {
  r.Field("mTarget", &NUIFragEffect::mTarget);
  r.Field("destroyWidget", &NUIFragEffect::destroyWidget);
}

NUIFragment* NUIFragment::Generate(toolkit::Widget* widget,
                                   std::optional<std::vector<WidgetEffect::Triangle>> triangle) {
  if (!widget || widget->destroyed()) return nullptr;
  Ref<NUIFragment> f = ToolkitExtend::AddWidget<NUIFragment>(widget->gameObject(), "fragment");
  if (!f) return nullptr;
  f->Set(widget, std::move(triangle));
  f->set_depth(widget->depth());
  return f.Get();
}

// Points spanning x 10 to 30 and y 0 to 8 put the object at (20, 4), turn x into -10 to 10, and
// give a size of 20 by 8. Without a list the old box and position stay.
void NUIFragment::Set(toolkit::Widget* widget, std::optional<std::vector<WidgetEffect::Triangle>> tris) {
  mWidget = Ref<toolkit::Widget>(widget);
  triangle = std::move(tris);
  if (triangle) {
    constexpr float kBig = std::numeric_limits<float>::max();
    // The box starts inside out, so the first point sets both corners.
    min = Vector2(kBig, kBig);
    max = Vector2(-kBig, -kBig);
    bool any = false;
    for (const WidgetEffect::Triangle& t : *triangle) {
      if (!t.verts) continue;
      for (const Vector3& p : *t.verts) {
        any = true;
        min = Vector2(std::min(min.x, p.x), std::min(min.y, p.y));
        max = Vector2(std::max(max.x, p.x), std::max(max.y, p.y));
      }
    }
    // No positions: an empty box at the origin, not one of infinite width.
    if (!any) min = max = Vector2();
    const Vector2 centre = (min + max) * 0.5f;
    transform()->set_localPosition(Vector3(centre.x, centre.y, 0));
    // A second pass, since the centre is known only after every point was seen. Subtracting it
    // makes up for the object's move, so the polygons stay where they were cut.
    for (WidgetEffect::Triangle& t : *triangle) {
      if (!t.verts) continue;
      for (Vector3& p : *t.verts) p = Vector3(p.x - centre.x, p.y - centre.y, p.z);
    }
  }
  MakePixelPerfect();
  mChanged = true;
}

Ref<engine::Material> NUIFragment::material() const {
  return mWidget.Live() ? mWidget->material() : Ref<engine::Material>();
}

Ref<engine::Material> NUIFragment::drawMaterial() const {
  return mWidget.Live() ? mWidget->drawMaterial() : Ref<engine::Material>();
}

Ref<engine::Texture> NUIFragment::mainTexture() const {
  return mWidget.Live() ? mWidget->mainTexture() : Ref<engine::Texture>();
}

Ref<engine::Shader> NUIFragment::shader() const {
  return mWidget.Live() ? mWidget->shader() : Ref<engine::Shader>();
}

void NUIFragment::set_shader(Ref<engine::Shader> s) {
  // The fragment has no shader of its own: setting one changes the source widget too.
  if (mWidget.Live()) mWidget->set_shader(std::move(s));
}

void NUIFragment::MakePixelPerfect() {
  Widget::MakePixelPerfect();
  // Set after the base call, so the box decides the final size.
  set_width(engine::Mathf::RoundToInt(max.x - min.x));
  set_height(engine::Mathf::RoundToInt(max.y - min.y));
}

void NUIFragment::OnFill(toolkit::UIGeometry& g) {
  // A live texture can only come from a live source, so mWidget may be used below without another
  // test.
  if (!mainTexture().Live() || !triangle) return;
  const FillStart start = BeginFill(g);
  // The source's page, grey and uv region, as its last fill handed them over.
  g.CopyRichParam(&mWidget->geometry());
  const float a = engine::Mathf::Clamp01(finalAlpha());
  for (const WidgetEffect::Triangle& t : *triangle) {
    if (!t.verts || t.verts->size() <= 2 || !t.uvs || !t.cols || !t.counts) continue;
    // The shortest list sets the limit, so one index is valid in all three.
    const int64_t n = static_cast<int64_t>(std::min({t.verts->size(), t.uvs->size(), t.cols->size()}));
    int64_t s = 0;
    // The counts cut the flat lists into polygons: {4, 3} means vertices 0 to 3, then 4 to 6.
    for (const int32_t c : *t.counts) {
      if (c < 0 || s + c > n) break;  // past the end of a list
      if (c < 3 || c > 6) {
        engine::Log::Warning("三角形超数");
        // Stepping over the skipped vertices keeps the later polygons at their right offsets.
        s += c;
        continue;
      }
      const int32_t f = g.currentVertCount();
      for (int32_t i = 0; i < c; ++i) {
        const auto k = static_cast<size_t>(s + i);
        g.AddRichVert((*t.verts)[k], UIMath::Color32MultiAlpha((*t.cols)[k], a), (*t.uvs)[k]);
      }
      // A fan about the first vertex with one winding throughout: c vertices give c - 2 triangles,
      // so 6 give four. It fits convex polygons.
      g.AddTriangle(f, f + 1, f + 2);
      if (c > 3) g.AddTriangle(f + 2, f + 3, f);
      if (c == 5) g.AddTriangle(f + 4, f, f + 3);
      if (c == 6) {
        g.AddTriangle(f + 4, f + 5, f);
        g.AddTriangle(f, f + 3, f + 4);
      }
      s += c;
    }
  }
  EndFill(g, start);
}

void NUIFragEffect::Start() {
  Widget::Start();
  if (!mTarget.Live()) {
    // The nearest other widget: on this object first, then above it.
    std::vector<Ref<toolkit::Widget>> own;
    gameObject()->GetComponents<toolkit::Widget>(own);
    for (const Ref<toolkit::Widget>& w : own) {
      // The list includes this widget, which must not pick itself.
      if (w.Live() && w.Get() != this) {
        mTarget = w;
        break;
      }
    }
    engine::Transform* up = transform()->parent();
    if (!mTarget.Live() && up) mTarget = up->gameObject()->GetComponentInParent<toolkit::Widget>(true);
  }
  if (!mTarget.Live()) {
    set_enabled(false);
    return;
  }
  postFillId_ = mTarget->AddPostFill([self = Ref<NUIFragEffect>(this)](toolkit::Widget*, toolkit::UIGeometry* g,
                                                                       int32_t firstVertex, int32_t firstIndex) {
    // Cuts the buffer back to where the target's fill began; what was there before stays.
    if (self.Live() && g) g->Discard(firstVertex, firstIndex);
  });
  // Forces a refill, as geometry filled before the hook was added would still show.
  mTarget->MarkAsChanged();
}

void NUIFragEffect::OnDestroy() {
  // An id of 0 means no hook was added. The refill brings the target's drawing back.
  if (postFillId_ != 0 && mTarget.Live()) {
    mTarget->RemovePostFill(postFillId_);
    mTarget->MarkAsChanged();
  }
  postFillId_ = 0;
  Widget::OnDestroy();
}

}  // namespace orlith
