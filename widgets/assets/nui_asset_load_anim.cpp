/*
 * Draws a ring of dots, with an optional dark mask, over a target while an IProgress source is
 * running. Creat finds or adds the spinner widget and ties it to the source; Update raises its
 * alpha while the source runs, lowers it afterwards and then removes the spinner. Dot positions
 * and colours are shared by the spinners and refreshed at most once a frame, so Fill just scales
 * and tints them for its own widget.
 */
#include "widgets/assets/nui_asset_load_anim.h"

#include <algorithm>
#include <cmath>

#include "assets/core/asset_manager.h"
#include "assets/ui/ui_asset_load_anim.h"
#include "core/engine_extend.h"
#include "core/matrix2d.h"
#include "platform/engine/reflection.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"
#include "widgets/layout/toolkit_extend.h"

namespace orlith {

using engine::Ref;

ENGINE_DEFINE_TYPE(NUIAssetLoadAnim, "Orlith.NUIAssetLoadAnim", "Orlith.Widgets")

ENGINE_REFLECT(NUIAssetLoadAnim) {
  r.Field("showMask", &NUIAssetLoadAnim::showMask);
  const engine::FieldOptions runtime{.visibility = engine::Visibility::Private, .serialized = false};
  r.Field("mProgress", &NUIAssetLoadAnim::mProgress, runtime);
  r.Field("mAlpha", &NUIAssetLoadAnim::mAlpha, runtime);
}

namespace {

// Alpha per unscaled second, so a full fade takes 0.2 s.
constexpr float kFadeSpeed = 5.0f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kRadToDeg = 57.29578f;

// The colour is a copy, so the shared colours keep their own alpha.
engine::Color32 Tinted(engine::Color c, float alpha) {
  c.a *= alpha;
  return engine::Color32(c);
}

}  // namespace

void NUIAssetLoadAnim::ResetShared() {
  colorFrom = {1, 1, 1, 0.8f};
  colorTo = {1, 1, 1, 0.2f};
  colorBg = {0, 0, 0, 0.33f};
  dotNum = 8;
  // No frame has this number, so the next UpdateShared runs even within the current frame; the
  // emptied buffers make it lay the dots out again.
  _LastFrame = -1;
  _Verts.clear();
  _Cols.clear();
}

// The source is held as an engine object and cross-cast on use. A null result makes Update remove
// the spinner.
IProgress* NUIAssetLoadAnim::progress() const {
  engine::Object* o = mProgress.Get();
  return o ? dynamic_cast<IProgress*>(o) : nullptr;
}

Ref<engine::Texture> NUIAssetLoadAnim::mainTexture() const { return AssetManager::loadingTexture(); }
Ref<engine::Shader> NUIAssetLoadAnim::shader() const { return AssetManager::commonShader(); }

NUIAssetLoadAnim* NUIAssetLoadAnim::FindOrAdd(engine::GameObject* target, engine::Object* progress, bool& added) {
  added = false;
  if (!target || target->destroyed() || !progress || progress->destroyed()) return nullptr;
  auto* source = dynamic_cast<IProgress*>(progress);
  // A source that has already finished gets no spinner, which spares a widget that would be
  // removed again at once.
  if (!source || source->isDone()) return nullptr;
  Ref<NUIAssetLoadAnim> anim = target->GetComponentInChildren<NUIAssetLoadAnim>(true);
  if (!anim.Live()) {
    anim = ToolkitExtend::AddWidget<NUIAssetLoadAnim>(target, "asset_loader_anim");
    if (!anim.Live()) return nullptr;
    // Keeps the helper object out of the hierarchy view and out of saved scenes.
    anim->set_hideFlags(engine::HideFlags::HideAndDontSave);
    added = true;
  }
  return anim.Get();
}

Ref<NUIAssetLoadAnim> NUIAssetLoadAnim::Creat(engine::GameObject* target, engine::Object* progress, bool showMask) {
  bool added = false;
  NUIAssetLoadAnim* anim = FindOrAdd(target, progress, added);
  if (!anim) return {};
  anim->mProgress = Ref<engine::Object>(progress);
  anim->showMask = showMask;
  return Ref<NUIAssetLoadAnim>(anim);
}

Ref<NUIAssetLoadAnim> NUIAssetLoadAnim::Creat(toolkit::Widget* target, engine::Object* progress, bool showMask) {
  if (!target || target->destroyed()) return {};
  bool added = false;
  NUIAssetLoadAnim* anim = FindOrAdd(target->gameObject(), progress, added);
  if (!anim) return {};
  // Placement and the zero alpha are for a new spinner; a reused one keeps its alpha, so switching
  // sources does not make it blink. Sharing the target's pivot at local position 0 lets the two
  // rectangles coincide.
  if (added) {
    anim->set_pivot(target->pivot());
    anim->transform()->set_localPosition({0, 0, 0});
    anim->mAlpha = 0;
  }
  // These are set again for a reused spinner too, since the target may have changed its depth or
  // size. A spinner that was fading out turns back up if the new source is running.
  anim->mProgress = Ref<engine::Object>(progress);
  anim->showMask = showMask;
  anim->set_depth(target->depth());
  anim->set_secondDepth(1000);
  anim->set_width(target->width());
  anim->set_height(target->height());
  return Ref<NUIAssetLoadAnim>(anim);
}

// Removes the spinner at once, without the fade that Update gives a finished source.
void NUIAssetLoadAnim::Delete(engine::GameObject* target) {
  if (!target || target->destroyed()) return;
  Ref<NUIAssetLoadAnim> anim = target->GetComponentInChildren<NUIAssetLoadAnim>(true);
  if (anim.Live()) EngineExtend::DestructIfOnly(anim.Get());
}

void NUIAssetLoadAnim::Update() {
  IProgress* source = progress();
  if (!source) {
    EngineExtend::DestructIfOnly(this);
    return;
  }
  Widget::Update();
  // Needed even at full alpha, because the dot colours change with time.
  MarkAsChanged();
  // Unscaled time keeps the fade going while the game is paused. A frame of 0.02 s gives a step of
  // 0.1, so ten such frames make a full fade.
  const float step = kFadeSpeed * engine::Time::unscaledDeltaTime();
  // Not clamped: one step may pass 0 or 1; the fill clamps the colours.
  if (source->isDone()) {
    // Removal comes one Update after the alpha has reached 0 or less: 0.05 less a step of 0.1
    // gives -0.05, and the next call takes the other branch.
    if (mAlpha > 0) {
      mAlpha -= step;
    } else {
      EngineExtend::DestructIfOnly(this);
    }
  } else if (mAlpha < 1) {
    mAlpha += step;
  }
}

void NUIAssetLoadAnim::OnDestroy() {
  // Lets go of the source, so a destroyed spinner does not go on holding it.
  mProgress = {};
  Widget::OnDestroy();
}

void NUIAssetLoadAnim::UpdateShared() {
  const int32_t frame = engine::Time::frameCount();
  // The first spinner filled in a frame does the work for the rest.
  if (_LastFrame == frame) return;
  _LastFrame = frame;
  const int32_t n = std::max(dotNum, 0);
  const auto corners = static_cast<size_t>(n) * 4;
  if (_Cols.size() != static_cast<size_t>(n)) _Cols.resize(static_cast<size_t>(n));
  // Positions depend on the dot count alone, so they are rebuilt when it changes: 8 dots need 32
  // corners. A negative dotNum counts as 0 and leaves both buffers empty.
  if (_Verts.size() != corners) {
    _Verts.resize(corners);
    static constexpr engine::Vector2 kSquare[4] = {{-8, -8}, {-8, 8}, {8, 8}, {8, -8}};
    const float slice = kTwoPi / static_cast<float>(n);
    for (int32_t i = 0; i < n; ++i) {
      const float a = slice * static_cast<float>(i);
      Matrix2D m;
      // Dots sit on a circle of radius 18, starting at the left. With 8 dots the slice is 45
      // degrees: dot 0 is at (-18, 0) turned by -90, and dot 2 at (0, 18) turned by 0.
      m.SetTR(-18.0f * std::cos(a), 18.0f * std::sin(a), slice * kRadToDeg * static_cast<float>(i) - 90.0f);
      for (int k = 0; k < 4; ++k) {
        const engine::Vector2 p = m.MultiplyPoint2x3(kSquare[k]);
        _Verts[static_cast<size_t>(i) * 4 + static_cast<size_t>(k)] = {p.x, p.y, 0};
      }
    }
  }
  const float phase = UIAssetLoadAnim::Phase(static_cast<float>(engine::Time::realtimeSinceStartup()), n);
  for (int32_t i = 0; i < n; ++i) _Cols[static_cast<size_t>(i)] = UIAssetLoadAnim::DotColor(colorFrom, colorTo, phase, n, i);
}

void NUIAssetLoadAnim::Fill(NUIAssetLoadAnim* target, toolkit::UIGeometry& g) {
  if (!target) return;
  const float alpha = target->alpha();
  const auto w = static_cast<float>(target->width());
  const auto h = static_cast<float>(target->height());
  const engine::Vector2 pivot = target->pivotOffset();
  // Must be read before any vertex is added, as the index call at the end starts from it.
  const int32_t first = g.currentVertCount();
  // The lower left corner relative to the pivot: a 100 by 40 widget with pivot (0.5, 0.5) gives
  // (-50, -20).
  const float x0 = -w * pivot.x, y0 = -h * pivot.y;
  // The mask goes in before the dots, so that they are drawn over it.
  if (target->showMask) {
    const engine::Color32 bg = Tinted(colorBg, alpha);
    const engine::Vector3 corners[4] = {{x0, y0, 0}, {x0, y0 + h, 0}, {x0 + w, y0 + h, 0}, {x0 + w, y0, 0}};
    for (int k = 0; k < 4; ++k) g.AddRichVert(corners[k], bg, _BgUV[static_cast<size_t>(k)]);
  }
  UpdateShared();
  // The dots shrink on widgets whose shorter side is under 100 but do not grow past full size: 100
  // by 40 gives 0.4, 300 by 200 gives 1.
  const float s = std::clamp(std::min(w, h) * 0.01f, 0.0f, 1.0f);
  Matrix2D m;
  // Centres the ring in the rectangle whatever the pivot is.
  m.SetTS(x0 + w * 0.5f, y0 + h * 0.5f, s, s);
  // Both buffers follow dotNum after the update; a change within this frame draws
  // the dots both hold.
  const size_t dots = std::min(_Verts.size() / 4, _Cols.size());
  for (size_t i = 0; i < dots; ++i) {
    const engine::Color32 c = Tinted(_Cols[i], alpha);
    for (size_t k = 0; k < 4; ++k) g.AddRichVert(m.MultiplyPoint2x3(_Verts[i * 4 + k]), c, _UV[k]);
  }
  // Comes last so that it covers the mask and the dots; vertices from before `first` are left
  // alone.
  g.GenerateQuardIndices(first);
}

void NUIAssetLoadAnim::OnFill(toolkit::UIGeometry& g) {
  FillStart start = BeginFill(g);
  Fill(this, g);
  EndFill(g, start);
}

}  // namespace orlith
