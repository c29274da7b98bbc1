/*
 * Draws a loading spinner whose life follows a progress source. Creat attaches it to a target and
 * hands it the source; Awake enters it in a list that a player hook walks. Tick moves the fade by
 * the source's state and marks the mesh dirty, and OnPopulateMesh then draws from corner and
 * colour buffers that all instances share and UpdateShared refreshes. Once the source is gone, or
 * done and faded out, Tick destroys the scene object, and a later pass drops the dead reference
 * from the list.
 */
#include "assets/ui/ui_asset_load_anim.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "assets/core/asset_manager.h"
#include "core/engine_extend.h"
#include "platform/canvas/canvas_renderer.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/math/quaternion.h"
#include "platform/engine/player.h"
#include "platform/engine/reflection.h"
#include "platform/engine/time.h"

namespace orlith {

using engine::Ref;

ENGINE_DEFINE_TYPE(UIAssetLoadAnim, "Orlith.UIAssetLoadAnim", "Orlith.Assets")

ENGINE_REFLECT(UIAssetLoadAnim) {
  r.Field("showMask", &UIAssetLoadAnim::showMask);
  // The source and the fade value belong to a running animation, so neither is serialized.
  r.Field("mLoader", &UIAssetLoadAnim::mLoader,
          engine::FieldOptions{.visibility = engine::Visibility::Private, .serialized = false});
  r.Field("mAplha", &UIAssetLoadAnim::mAplha,
          engine::FieldOptions{.visibility = engine::Visibility::Private, .serialized = false});
}

namespace {

// The animations the frame step visits.
std::vector<Ref<UIAssetLoadAnim>>& Live() {
  static auto* live = new std::vector<Ref<UIAssetLoadAnim>>();
  return *live;
}

void TickAll() {
  std::vector<Ref<UIAssetLoadAnim>>& live = Live();
  std::erase_if(live, [](const Ref<UIAssetLoadAnim>& a) { return !a.Live(); });
  // Copied: a step may destroy animations or make new ones.
  std::vector<Ref<UIAssetLoadAnim>> now = live;
  for (const Ref<UIAssetLoadAnim>& a : now) {
    // Checked again, as an earlier step in this pass may have destroyed it. One made during the
    // pass first ticks in the next.
    if (a.Live() && a->isActiveAndEnabled()) a->Tick();
  }
}

void EnsureTicking() {
  static engine::PlayerHook hook(engine::Player::Stage::Input, [] { TickAll(); });
  hook.Ensure();
}

engine::Color32 Tinted(engine::Color c, float alpha) {
  c.a *= alpha;
  return engine::Color32(c);
}

}  // namespace

void UIAssetLoadAnim::ResetShared() {
  colorFrom = {1, 1, 1, 0.8f};
  colorTo = {1, 1, 1, 0.2f};
  colorBg = {0, 0, 0, 0.33f};
  dotNum = 8;
  // With -1 here the next UpdateShared does not return early, and the emptied buffers make it
  // build the ring again.
  _LastFrame = -1;
  _Verts.clear();
  _Cols.clear();
}

IProgress* UIAssetLoadAnim::source() const {
  engine::Object* o = mLoader.Get();
  return o ? dynamic_cast<IProgress*>(o) : nullptr;
}

void UIAssetLoadAnim::Awake() {
  MaskableGraphic::Awake();
  std::erase_if(Live(), [](const Ref<UIAssetLoadAnim>& a) { return !a.Live(); });
  Live().push_back(Ref<UIAssetLoadAnim>(this));
  EnsureTicking();
}

Ref<engine::Texture> UIAssetLoadAnim::mainTexture() const {
  Ref<engine::Texture2D> loading = AssetManager::loadingTexture();
  if (loading.Live()) return loading;
  return defaultWhiteTexture();
}

Ref<UIAssetLoadAnim> UIAssetLoadAnim::Creat(engine::GameObject* target, engine::Object* source, bool showMask) {
  if (!target || target->destroyed()) return {};
  if (!source || source->destroyed()) return {};
  auto* progress = dynamic_cast<IProgress*>(source);
  if (!progress || progress->isDone()) return {};
  // Reuse leaves the fade value alone, so an animation that was fading out for a finished source
  // rises again from where it stood.
  Ref<UIAssetLoadAnim> anim = target->GetComponentInChildren<UIAssetLoadAnim>();
  if (!anim.Live()) {
    Ref<engine::GameObject> child = EngineExtend::AddChild(target, "asset_loader_anim", false);
    if (!child.Live()) return {};
    child->AddComponent<canvas::RectTransform>();
    anim = child->AddComponent<UIAssetLoadAnim>();
    if (!anim.Live()) return {};
    anim->set_hideFlags(engine::HideFlags::HideAndDontSave);
    anim->mAplha = 0;
    anim->set_raycastTarget(false);
  }
  anim->mLoader = Ref<engine::Object>(source);
  anim->showMask = showMask;
  return anim;
}

Ref<UIAssetLoadAnim> UIAssetLoadAnim::Creat(canvas::Graphic* target, engine::Object* source, bool showMask) {
  if (!target || target->destroyed()) return {};
  Ref<UIAssetLoadAnim> anim = Creat(target->gameObject(), source, showMask);
  if (!anim.Live()) return anim;
  canvas::RectTransform* own = anim->rectTransform();
  canvas::RectTransform* theirs = target->rectTransform();
  if (own && theirs) {
    // A new child's anchors meet at one point, so its size delta is its size.
    engine::Rect r = theirs->rect();
    own->set_sizeDelta({r.width, r.height});
  }
  return anim;
}

void UIAssetLoadAnim::Delete(engine::GameObject* target) {
  if (!target || target->destroyed()) return;
  Ref<UIAssetLoadAnim> anim = target->GetComponentInChildren<UIAssetLoadAnim>();
  if (anim.Live()) EngineExtend::DestructIfOnly(anim.Get());
}

canvas::CanvasRenderer* UIAssetLoadAnim::Renderer() {
  if (!mRenerer.Live()) mRenerer = gameObject()->GetComponent<canvas::CanvasRenderer>();
  return mRenerer.Get();
}

void UIAssetLoadAnim::Tick() {
  IProgress* progress = source();
  if (!progress) {
    engine::Destroy(gameObject());
    return;
  }
  // Marked even when the fade is full and the step returns early below, because the dots change
  // colour with time.
  SetVerticesDirty();
  // Five units a second make a fade of about 0.2 s. At 0.016 s a frame the step is 0.08: after 12
  // frames the value is 0.96, and the 13th takes it to 1.04, where it stays until the source is
  // done.
  const float step = 5.0f * engine::Time::unscaledDeltaTime();
  if (progress->isDone()) {
    // The object goes one step after the value reaches 0 or less; a source done before any fade
    // began removes it at once.
    if (mAplha > 0) {
      mAplha -= step;
    } else {
      engine::Destroy(gameObject());
      return;
    }
  } else {
    if (mAplha < 1) {
      mAplha += step;
    } else {
      return;  // full: the renderer keeps the alpha it has
    }
  }
  // Not clamped: one step may pass 0 or 1, and the renderer keeps it as set.
  if (canvas::CanvasRenderer* renderer = Renderer()) renderer->SetAlpha(mAplha);
}

float UIAssetLoadAnim::Phase(float realtime, int32_t n) {
  const auto dots = static_cast<float>(n);
  // n must not be 0, as fmod by 0 gives NaN. At 2.3 s with 8 dots, 18.4 mod 8 gives phase 2.4.
  return std::fmod(realtime * dots, dots);
}

engine::Color UIAssetLoadAnim::DotColor(engine::Color from, engine::Color to, float phase, int32_t n, int32_t i) {
  const auto dots = static_cast<float>(n);
  // Adding n - i keeps the fmod argument from going negative for i up to n. At phase 2.4 of 8
  // dots, dot 2 gets 0.4 / 8 = 0.05, dot 1 gets 0.175 and dot 3 gets 0.925, so dot 2 is nearest to
  // the from colour and the tail runs back through the lower indices.
  const float t = std::clamp(std::fmod(phase + static_cast<float>(n - i), dots) / dots, 0.0f, 1.0f);
  return from + (to - from) * t;
}

void UIAssetLoadAnim::UpdateShared() {
  const int32_t frame = engine::Time::frameCount();
  // A change of dotNum or the colours after the first update of a frame shows only from the next
  // frame's update.
  if (_LastFrame == frame) return;
  _LastFrame = frame;
  const int32_t n = std::max(dotNum, 0);
  const size_t corners = static_cast<size_t>(n) * 4;
  // Leaves before Phase, which needs at least one dot; a negative dotNum was raised to 0 above.
  if (n == 0) {
    _Verts.clear();
    _Cols.clear();
    return;
  }
  const float phase = Phase(static_cast<float>(engine::Time::realtimeSinceStartup()), n);
  if (_Cols.size() != corners) _Cols.resize(corners);
  // The corners depend on the dot count alone, so they are rebuilt only when it changes.
  if (_Verts.size() != corners) {
    _Verts.resize(corners);
    static constexpr engine::Vector3 kSquare[4] = {{-8, -8, 0}, {-8, 8, 0}, {8, 8, 0}, {8, -8, 0}};
    for (int32_t i = 0; i < n; ++i) {
      // Dot 0 sits at (-18, 0). With 8 dots, dot 2 has a theta of 90 degrees and sits at (0, 18),
      // while its turn has gone from 90 to 0, so each square faces the centre alike.
      const float theta = static_cast<float>(i) * 2.0f * std::numbers::pi_v<float> / static_cast<float>(n);
      const engine::Quaternion turn = engine::Quaternion::Euler(0, 0, 90.0f - static_cast<float>(i) * 360.0f / n);
      const engine::Vector3 centre{-18.0f * std::cos(theta), 18.0f * std::sin(theta), 0};
      for (int k = 0; k < 4; ++k) _Verts[static_cast<size_t>(i) * 4 + k] = centre + turn * kSquare[k];
    }
  }
  for (int32_t i = 0; i < n; ++i) {
    const engine::Color c = DotColor(colorFrom, colorTo, phase, n, i);
    for (int k = 0; k < 4; ++k) _Cols[static_cast<size_t>(i) * 4 + k] = c;
  }
}

void UIAssetLoadAnim::OnPopulateMesh(canvas::VertexHelper& vh) {
  vh.Clear();
  canvas::CanvasRenderer* renderer = Renderer();
  const float a = (renderer ? renderer->GetAlpha() : 1.0f) * color().a;
  const engine::Rect r = GetPixelAdjustedRect();
  int first = 0;
  if (showMask) {
    const engine::Color32 bg = Tinted(colorBg, a);
    const engine::Vector3 corners[4] = {
        {r.x, r.y, 0}, {r.x, r.y + r.height, 0}, {r.x + r.width, r.y + r.height, 0}, {r.x + r.width, r.y, 0}};
    for (int k = 0; k < 4; ++k) vh.AddVert(corners[k], bg, {_BgUV[k].x, _BgUV[k].y, 0, 0});
    vh.AddTriangle(0, 1, 2);
    vh.AddTriangle(2, 3, 0);
    // The mask took vertex indices 0 to 3, so the dots' triangles start at 4.
    first = 4;
  }
  UpdateShared();
  // Full size from a shorter side of 100 up; at 50 the scale is 0.5 and the ring's radius drops
  // from 18 to 9.
  const float scale = std::clamp(std::min(r.width, r.height) * 0.01f, 0.0f, 1.0f);
  // Both buffers are dotNum x 4 after the update; a mismatch (dotNum changed in
  // this frame) draws the corners both hold.
  const size_t corners = std::min(_Verts.size(), _Cols.size());
  for (size_t k = 0; k < corners; ++k) {
    // Each dot owns four consecutive corners, so the remainder picks the matching texture corner.
    const engine::Vector2 uv = _UV[k % 4];
    vh.AddVert(_Verts[k] * scale, Tinted(_Cols[k], a), {uv.x, uv.y, 0, 0});
  }
  for (size_t j = 0; j < corners / 4; ++j) {
    const int b = first + static_cast<int>(j) * 4;
    vh.AddTriangle(b, b + 1, b + 2);
    vh.AddTriangle(b + 2, b + 3, b);
  }
}

void UIAssetLoadAnim::ReleaseHeld() {
  mLoader = {};
  mRenerer = {};
  MaskableGraphic::ReleaseHeld();
}

}  // namespace orlith
