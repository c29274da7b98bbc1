// assets/ui/ui_asset_load_anim.h
#pragma once
// UIAssetLoadAnim: a spinner over a graphic while something that reports progress
// is not done. It dims the graphic's rectangle and draws a ring of dotNum square
// dots centred on its own pivot whose brightness runs round once per real second;
// it fades in while the work runs, fades out once it is done, then destroys its
// scene object.
//
// The source is held as a weak engine-object reference and cast to IProgress at
// each use, so a source destroyed meanwhile counts as missing instead of leaving a
// dangling pointer. The ring's corners are built once and its colours once per
// frame (by frame count) in buffers shared by every animation; each instance only
// scales and tints them when its mesh is rebuilt, allocating nothing.
//
// Its per-frame step runs at the start of each frame (before Update), for every
// animation that is enabled on an active object. Main thread only.

#include <array>
#include <cstdint>
#include <vector>

#include "assets/core/asset_interfaces.h"
#include "platform/canvas/mask.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math/color.h"
#include "platform/engine/math/vector.h"

namespace canvas {
class CanvasRenderer;
}

namespace orlith {

class UIAssetLoadAnim : public canvas::MaskableGraphic {
  ENGINE_OBJECT(UIAssetLoadAnim, canvas::MaskableGraphic)

 public:
  // ---- shared settings and buffers
  static inline engine::Color colorFrom{1, 1, 1, 0.8f};
  static inline engine::Color colorTo{1, 1, 1, 0.2f};
  static inline engine::Color colorBg{0, 0, 0, 0.33f};
  static inline int32_t dotNum = 8;
  static inline int32_t _LastFrame = -1;
  static inline std::vector<engine::Vector3> _Verts;
  static inline std::vector<engine::Color> _Cols;
  // Bottom left, top left, top right, bottom right.
  static constexpr std::array<engine::Vector2, 4> _BgUV{
      {{0.4375f, 0.5625f}, {0.4375f, 0.4375f}, {0.5625f, 0.4375f}, {0.5625f, 0.5625f}}};
  static constexpr std::array<engine::Vector2, 4> _UV{{{0, 1}, {0, 0}, {1, 0}, {1, 1}}};
  // Back to the initial values, buffers emptied (between players in tests).
  static void ResetShared();

  // The ring's numbers, shared with the toolkit's spinner: the phase (T x n) mod n
  // at real time T (a 32-bit float) for n dots, and dot i's colour at that phase,
  // from -> to by ((phase + n - i) mod n) / n clamped to 0..1.
  static float Phase(float realtime, int32_t n);
  static engine::Color DotColor(engine::Color from, engine::Color to, float phase, int32_t n, int32_t i);

  UIAssetLoadAnim() = default;

  // ---- instance fields
  bool showMask = true;
  engine::Ref<engine::Object> mLoader;  // the source; an IProgress while it lives
  float mAplha = 0;
  engine::Ref<canvas::CanvasRenderer> mRenerer;

  // The live source as progress, else null (missing, destroyed, or no IProgress).
  IProgress* source() const;

  // None when the target is missing, the source is missing, destroyed or no
  // IProgress, or the source is done. Else the animation on the target or below it,
  // or a new one on a child "asset_loader_anim" (transform as added, hidden from
  // the editor and saving, fade 0, no pointer hits), with this source and flag.
  static engine::Ref<UIAssetLoadAnim> Creat(engine::GameObject* target, engine::Object* source, bool showMask = true);
  // As above on the graphic's object; the animation takes the graphic's size.
  static engine::Ref<UIAssetLoadAnim> Creat(canvas::Graphic* target, engine::Object* source, bool showMask = true);
  // Removes the animation on the target or below it: its object when that holds at
  // most two components, else the component alone.
  static void Delete(engine::GameObject* target);

  // Always the default material; setting one is ignored.
  void set_material(engine::Ref<engine::Material>) override {}
  engine::Ref<engine::Material> materialForRendering() const override { return defaultMaterial(); }
  // The manager's loading texture, else the default white texture.
  engine::Ref<engine::Texture> mainTexture() const override;

  // One frame: fade and self-removal (see the banner).
  void Tick();

 protected:
  void Awake() override;
  void OnPopulateMesh(canvas::VertexHelper& vh) override;
  void ReleaseHeld() override;

 private:
  canvas::CanvasRenderer* Renderer();
  static void UpdateShared();
};

}  // namespace orlith
