/*
 * Works out a mask's clip rectangle in target pixels and hands it to the renderers of the graphics
 * below. ClipRect recurses upward through the enclosing masks, while PerformClipping walks
 * downward and stops at nested enabled masks, which serve their own subtrees. Enabling registers
 * the mask with ClipperRegistry; disabling and destroying take it out. Positions are compared as
 * bounding boxes on the target, so rotated rectangles clip by their box.
 */
#include "platform/canvas/rect_mask.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/canvas/canvas.h"
#include "platform/canvas/graphic.h"
#include "platform/canvas/mask.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"

namespace canvas {

using engine::Rect;
using engine::Ref;
using engine::Vector2;

ENGINE_DEFINE_TYPE(RectMask2D, "Engine.UI.RectMask2D", "Engine.UIModule")

ENGINE_REFLECT(RectMask2D) {
  using engine::Visibility;
  r.Field("m_Softness", &RectMask2D::softness_, Visibility::Private);
  r.Property("softness", &RectMask2D::softness, &RectMask2D::set_softness);
}

namespace {

// Leaves `cam` null for an overlay canvas, whose world coordinates are used as pixels directly.
// Any other mode needs a camera to count as drawn.
bool Drawn(Canvas* canvas, engine::Camera*& cam) {
  if (!canvas) return false;
  bool overlay = canvas->EffectiveRenderMode() == RenderMode::ScreenSpaceOverlay;
  cam = overlay ? nullptr : canvas->EffectiveCamera();
  return overlay || cam;
}

// The bounding box of a rect transform's corners on the target.
bool ScreenBox(const RectTransform& rt, engine::Camera* cam, Rect& out) {
  auto corners = rt.GetWorldCorners();
  float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (const engine::Vector3& w : corners) {
    engine::Vector3 p = cam ? cam->WorldToScreenPoint(w) : w;
    // One unusable corner spoils the whole box; `out` is then left as it was.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  out = Rect::MinMaxRect(x0, y0, x1, y1);
  return true;
}

Rect Intersect(const Rect& a, const Rect& b) {
  float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
  float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
  // Disjoint inputs give an empty rectangle, not a negative one: spans 0 to 10 and 20 to 30 give
  // x0 = 20 and x1 = 10, and x1 is raised to 20.
  return Rect::MinMaxRect(x0, y0, std::max(x0, x1), std::max(y0, y1));
}

RectMask2D* EnabledRectMask(const engine::Transform& t) {
  for (const Ref<engine::Component>& c : t.gameObject()->components()) {
    auto* m = engine::Cast<RectMask2D>(c.Get());
    if (m && m->isActiveAndEnabled()) return m;
  }
  return nullptr;
}

}  // namespace

void RectMask2D::set_softness(Vector2 s) {
  auto clean = [](float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; };
  softness_ = {clean(s.x), clean(s.y)};
}

RectTransform* RectMask2D::rectTransform() const { return engine::Cast<RectTransform>(transform()); }

bool RectMask2D::ClipRect(Rect& out) const {
  const RectTransform* rt = rectTransform();
  engine::Camera* cam = nullptr;
  if (!rt || !Drawn(Canvas::Of(transform()), cam) || !ScreenBox(*rt, cam, out)) return false;
  for (engine::Transform* up = transform()->parent(); up; up = up->parent()) {
    if (RectMask2D* m = EnabledRectMask(*up)) {
      Rect above;
      // If the mask above yields no rectangle, this one's own box stands unchanged.
      if (m->ClipRect(above)) out = Intersect(out, above);
      break;  // that one holds the masks above it
    }
  }
  return true;
}

void RectMask2D::PerformClipping() {
  if (!isActiveAndEnabled()) return;
  Rect clip;
  if (!ClipRect(clip)) return;
  const RectTransform* rt = rectTransform();
  Rect local = rt->rect(), own;
  engine::Camera* maskCam = nullptr;
  Drawn(Canvas::Of(transform()), maskCam);
  // Softness in canvas units becomes pixels at the scale the mask is drawn at.
  Vector2 soft;
  if (ScreenBox(*rt, maskCam, own)) {
    // Scaled by the mask's own box, not by the intersected `clip`, which a mask above may have
    // made smaller. A rectangle 200 units wide drawn 400 pixels wide turns a softness of 10 into
    // 20 pixels. A zero-sized axis gets 0 and avoids the division.
    soft = {local.width > 0 ? softness_.x * own.width / local.width : 0,
            local.height > 0 ? softness_.y * own.height / local.height : 0};
  }
  // An empty clip does not end the pass: the graphics below still have to be told that they are
  // culled.
  bool valid = clip.width > 0 && clip.height > 0;

  // The walk uses member buffers, so a pass must not be started again on the same mask while one
  // is running.
  std::vector<engine::Transform*>& stack = walk_;
  stack.assign(1, transform());
  while (!stack.empty()) {
    engine::Transform* t = stack.back();
    stack.pop_back();
    // Skips the whole subtree, since the children are pushed only at the end of the loop body.
    if (!t->gameObject()->activeInHierarchy()) continue;
    if (t != transform() && EnabledRectMask(*t)) continue;  // clipped by that one
    // Taken first: a renderer may be added below.
    t->gameObject()->GetComponents(Graphic::StaticType(), found_);
    for (const Ref<engine::Component>& c : found_) {
      if (!c.Live()) continue;
      Graphic* g = static_cast<Graphic*>(c.Get());
      // Skips just this graphic; the children of its object are still visited.
      if (!g->isActiveAndEnabled() || !IsMaskable(*g)) continue;
      const RectTransform* grt = g->rectTransform();
      Rect box;
      engine::Camera* cam = nullptr;
      // Each graphic is measured with the camera of its own canvas, which may differ from the
      // mask's. The order matters: Drawn fills `cam` before ScreenBox uses it.
      bool inside = valid && grt && Drawn(g->canvas(), cam) && ScreenBox(*grt, cam, box) && box.Overlaps(clip, true);
      ClipperRegistry::Clip(*g->canvasRenderer(), clip, soft, !inside);
    }
    const auto& children = t->children();
    // Pushed in reverse so that the first child is popped first and the walk follows hierarchy
    // order.
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
  found_.clear();  // holds none of them past the pass
}

bool RectMask2D::IsRaycastLocationValid(Vector2 screenPoint, const engine::Camera* eventCamera) {
  if (!isActiveAndEnabled()) return true;
  const RectTransform* rt = rectTransform();
  return !rt || RectTransformUtility::RectangleContainsScreenPoint(*rt, screenPoint, eventCamera);
}

void RectMask2D::OnEnable() { ClipperRegistry::Register(*this); }
void RectMask2D::OnDisable() { ClipperRegistry::Unregister(*this); }
void RectMask2D::OnDestroy() { ClipperRegistry::Unregister(*this); }

}  // namespace canvas
