// assets/ui/ui_graphic_loader.h
#pragma once
// UIGraphicLoader: puts a texture asset (and optionally a material asset) on the
// canvas graphic of its scene object by asset name, through the asset link of the
// graphic's kind. Loads synchronously or not; a load still running after
// ANIM_WAIT_TIME seconds of scaled time shows the loading animation
// (ui_asset_load_anim.h); with showDefault an asset without a texture shows the
// manager's default texture. With smoothly the shown picture fades out (5 per
// second of unscaled time) before the next is applied, and the new one fades in
// (3.33 per second): the component is enabled only while fading, and a mesh
// modifier scales the graphic's vertex alpha by the fade meanwhile.
//
// A timed-out load is never completed: the spinner ends, the picture stays unset
// and isSuccess stays false. Main thread only.

#include <string>

#include "assets/core/asset_loader.h"
#include "assets/ui/loader_steps.h"
#include "platform/canvas/graphic.h"
#include "platform/canvas/vertex_helper.h"

namespace engine {
class Mesh;
}

namespace orlith {

class UIGraphicLoader : public AssetLoader, public canvas::IMeshModifier {
  ENGINE_SCRIPT(UIGraphicLoader, AssetLoader)

 public:
  static constexpr float FADE_IN_SPEED = LoaderSteps<UIGraphicLoader>::FADE_IN_SPEED;
  static constexpr float FADE_OUT_SPEED = LoaderSteps<UIGraphicLoader>::FADE_OUT_SPEED;
  // Scratch vertex of the mesh modification, shared by every loader.
  static inline canvas::UIVertex _VERTEX{};

  // Alive, and the asset link knows a non-empty field name for its kind.
  static bool ValidGraphic(const canvas::Graphic* graphic);

  // ---- fields (the names through showDefault..smoothly are set in scenes)
  std::string mAssetName;
  std::string mMatName;
  bool async = false;
  bool showDefault = false;
  bool showLoading = false;
  bool smoothly = false;
  engine::Ref<canvas::Graphic> mTarget;
  engine::Ref<Asset> mAsset;
  engine::Ref<Asset> mMatAsset;
  float mFadeValue = 0;
  // What the link applied last; FORCE_APPLY_FROM after each Load.
  engine::Ref<engine::Object> mRes;

  void Load(std::string name);
  void LoadMaterial(std::string name);
  void Dispose() override;
  void DisposeAsset();
  void DisposeMaterial();
  void SetAsset();
  void SetMaterial();

  // None until the asset is done; then its texture, else (showDefault) the
  // manager's default texture.
  engine::Ref<engine::Texture> texture() const;
  engine::Ref<engine::Material> material() const;
  engine::Ref<engine::Object> GetAsset(const engine::Type& type) const;
  template <class T>
  engine::Ref<T> GetAsset() const {
    return engine::RefCast<T>(GetAsset(T::StaticType()));
  }

  canvas::Graphic* target() const { return mTarget.Get(); }
  const std::string& assetName() const { return mAssetName; }
  Asset* asset() const { return mAsset.Get(); }
  Asset* matAsset() const { return mMatAsset.Get(); }

  float process() const override;
  bool isDone() const override;
  bool isTimeOut() const override;
  std::string processMsg() const override;
  // Done, and the asset itself has a texture (the default one does not count).
  bool isSuccess() const;

  void OnAssetAdd(Asset* asset) override;
  void OnAssetComplete(Asset* asset) override;
  bool Contains(const Asset* asset) const override;

  // The delayed start of the loading animation ("AddLoadingAnim").
  void AddLoadingAnim();

  // Both forms scale each vertex's alpha by the fade (truncated), only while
  // enabled and below 1.
  void ModifyMesh(canvas::VertexHelper& vh) override;
  void ModifyMesh(engine::Mesh& mesh);

 protected:
  void Awake() override;
  void Update() override;

 private:
  friend struct LoaderSteps<UIGraphicLoader>;
  // The graphic's side of the shared steps (loader_steps.h): the fade step stops
  // only without a graphic, and a dispose with smoothly set applies only by fading.
  static constexpr bool kFadesOnlySmoothly = false;
  static constexpr bool kDisposeAppliesAtOnce = false;
  // mTarget, taken from the object when unset; false (warned) without a graphic.
  bool CheckTarget();
  void AddAnim();
  void DeleteAnim();
  bool TargetShowsTexture() const { return mTarget->mainTexture().Live(); }
  bool FadeReady() const { return texture().Live(); }
  float TargetFinalAlpha() const { return 1; }
  void MarkTargetChanged() { mTarget->SetVerticesDirty(); }
  bool Fading() const { return enabled() && mFadeValue < 1; }
  static uint8_t Faded(uint8_t alpha, float fade);
};

// Swaps the canvas's default white texture for the built-in black one when it
// wakes, then destroys itself.
class UIGraphicSetting : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(UIGraphicSetting, engine::ScriptBehaviour)

 protected:
  void Awake() override;
};

}  // namespace orlith
