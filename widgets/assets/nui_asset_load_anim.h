// widgets/assets/nui_asset_load_anim.h
#pragma once
// NUIAssetLoadAnim: the toolkit's busy spinner over a widget whose content is
// still loading: a ring of dotNum square dots whose brightness runs round once a
// real second, on a dark mask over the widget when showMask. It fades in (5 per
// unscaled second) while its progress source runs, fades out once it is done,
// then destroys itself (EngineExtend::DestructIfOnly).
//
// The source is a weak engine-object reference cast to IProgress at each use, so a
// source destroyed meanwhile counts as missing. The phase and colour ramp are the
// canvas twin's numbers (UIAssetLoadAnim::Phase, DotColor); the dot corners and
// colours are this class's own buffers, shared by every spinner: corners built once
// (rotated with Matrix2D), colours once per frame count. Never saved with a scene.
// Main thread only.

#include <array>
#include <cstdint>
#include <vector>

#include "assets/core/asset_interfaces.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math/color.h"
#include "platform/engine/math/vector.h"
#include "platform/toolkit/widget.h"

namespace orlith {

class NUIAssetLoadAnim : public toolkit::Widget {
  ENGINE_SCRIPT(NUIAssetLoadAnim, toolkit::Widget)

 public:
  // ---- shared settings and buffers
  static inline engine::Color colorFrom{1, 1, 1, 0.8f};
  static inline engine::Color colorTo{1, 1, 1, 0.2f};
  static inline engine::Color colorBg{0, 0, 0, 0.33f};
  static inline int32_t dotNum = 8;
  static inline int32_t _LastFrame = -1;
  static inline std::vector<engine::Vector3> _Verts;
  static inline std::vector<engine::Color> _Cols;
  static constexpr std::array<engine::Vector2, 4> _BgUV{
      {{0.4375f, 0.5625f}, {0.4375f, 0.4375f}, {0.5625f, 0.4375f}, {0.5625f, 0.5625f}}};
  static constexpr std::array<engine::Vector2, 4> _UV{{{0, 1}, {0, 0}, {1, 0}, {1, 1}}};
  // Back to the initial values, buffers emptied (between players in tests, with
  // the canvas twin's UIAssetLoadAnim::ResetShared).
  static void ResetShared();

  NUIAssetLoadAnim() = default;

  // ---- instance fields
  bool showMask = true;
  engine::Ref<engine::Object> mProgress;  // the source; an IProgress while it lives
  float mAlpha = 0;

  // The live source as progress, else null (missing, destroyed, or no IProgress).
  IProgress* progress() const;

  // None when the target or the source is missing (or no IProgress) or the source
  // is done. Else the first spinner under the target (inactive ones included), or a
  // new child widget "asset_loader_anim" (hidden and not saved, the target's pivot,
  // at local (0, 0, 0), alpha 0); it takes this source and flag, the target's depth,
  // secondDepth 1000 and the target's width and height.
  static engine::Ref<NUIAssetLoadAnim> Creat(toolkit::Widget* target, engine::Object* progress, bool showMask = true);
  // The same find-or-add on an object; only the source and the flag are set.
  static engine::Ref<NUIAssetLoadAnim> Creat(engine::GameObject* target, engine::Object* progress,
                                             bool showMask = true);
  // Destroys the first spinner under the target (inactive ones included).
  static void Delete(engine::GameObject* target);
  // Appends the spinner's geometry: the mask quad, the dots, two triangles a quad.
  static void Fill(NUIAssetLoadAnim* target, toolkit::UIGeometry& g);

  // The look is fixed: the loading texture, no material (the toolkit builds one
  // from texture and shader), the common shader, alpha mAlpha; setting any of them
  // is ignored.
  engine::Ref<engine::Texture> mainTexture() const override;
  void set_mainTexture(engine::Ref<engine::Texture>) override {}
  engine::Ref<engine::Material> material() const override { return {}; }
  void set_material(engine::Ref<engine::Material>) override {}
  engine::Ref<engine::Shader> shader() const override;
  void set_shader(engine::Ref<engine::Shader>) override {}
  float alpha() const override { return mAlpha; }
  void set_alpha(float) override {}

  void OnFill(toolkit::UIGeometry& g) override;

 protected:
  void Update() override;
  void OnDestroy() override;

 private:
  static NUIAssetLoadAnim* FindOrAdd(engine::GameObject* target, engine::Object* progress, bool& added);
  static void UpdateShared();
};

}  // namespace orlith
