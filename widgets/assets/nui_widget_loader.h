// widgets/assets/nui_widget_loader.h
#pragma once
// NUIWidgetLoader: loads an asset by name into the toolkit widget of its scene
// object, through the widget's asset link (asset_link_toolkit.h): a texture into a
// texture widget, an atlas into a sprite, a font into a label, and optionally a
// material. An asynchronous load still running after half a second of scaled time
// shows the spinner (nui_asset_load_anim.h); with smoothly the shown picture fades
// out (5 per unscaled second) before the next is applied and the new one fades in
// (3.33 per second): the component is enabled only while fading, and meanwhile a
// post-fill callback of the widget scales the alpha of what it fills.
//
// The load, dispose, apply and fade steps are the canvas loader's
// (assets/ui/loader_steps.h); only the widget's side differs. WidgetAssetExtend
// gives every widget LoadAsync, LoadSync and UnLoad. Main thread only.

#include <string>

#include "assets/core/asset_loader.h"
#include "assets/ui/loader_steps.h"
#include "platform/toolkit/widget.h"

struct lua_State;

namespace orlith {

class NUIWidgetLoader : public AssetLoader {
  ENGINE_SCRIPT(NUIWidgetLoader, AssetLoader)

 public:
  // Live, and a link field is registered for its kind.
  static bool ValidWidget(const toolkit::Widget* widget);

  // ---- fields (mAssetName through smoothly are set in scenes)
  std::string mAssetName;
  std::string mAssetType;  // kept with the component, not used
  std::string mMatName;
  bool async = false;
  bool showDefault = false;
  bool showLoading = false;
  bool smoothly = false;
  engine::Ref<toolkit::Widget> mTarget;
  engine::Ref<Asset> mAsset;
  engine::Ref<Asset> mMatAsset;
  float mFadeValue = 0;
  int mOnFade = 0;  // the post-fill callback's id while registered, else 0
  // What the link applied last; FORCE_APPLY_FROM after each Load.
  engine::Ref<engine::Object> mRes;

  void Load(std::string assetName);
  void LoadMaterial(std::string matName);
  void Dispose() override;
  void DisposeAsset();
  void DisposeMaterial();
  void SetAsset();
  void SetMaterial();

  toolkit::Widget* target() const { return mTarget.Get(); }
  const std::string& assetName() const { return mAssetName; }
  Asset* asset() const { return mAsset.Get(); }
  // None until the asset is done; then its texture, else (showDefault) the
  // manager's default texture.
  engine::Ref<engine::Texture> texture() const;
  engine::Ref<engine::Material> material() const;
  // Looks the widget up again; warns and is true when there is still none.
  bool NoTarget();

  float process() const override;
  bool isDone() const override;
  bool isTimeOut() const override;
  std::string processMsg() const override;

  void OnAssetAdd(Asset* asset) override;
  void OnAssetComplete(Asset* asset) override;
  bool Contains(const Asset* asset) const override;

  // The delayed start of the spinner ("AddLoadingAnim"); runs while disabled too.
  void AddLoadingAnim();

  // The Lua class "NUIWidgetLoader" (base "AssetLoader").
  static void Register(lua_State* L);
  // The script forms of target, asset, Contains and ValidWidget.
  engine::Ref<toolkit::Widget> targetRef() const { return mTarget; }
  engine::Ref<Asset> assetRef() const { return mAsset; }
  bool ContainsObject(engine::Object* asset) const;
  static bool ValidObject(engine::Object* widget);

 protected:
  void Awake() override;
  void Update() override;
  void OnEnable() override;
  void OnDisable() override;
  // The widget's fade callback holds this loader: drop the widget, or the two would
  // keep each other's memory.
  void ReleaseHeld() override;

 private:
  friend struct LoaderSteps<NUIWidgetLoader>;
  static constexpr bool kFadesOnlySmoothly = true;
  static constexpr bool kDisposeAppliesAtOnce = true;
  bool CheckTarget() { return !NoTarget(); }
  void AddAnim();
  void DeleteAnim();
  bool TargetShowsTexture() const { return mTarget->mainTexture().Live(); }
  bool FadeReady() const { return mAsset.Live() && mAsset->isDone(); }
  float TargetFinalAlpha() const { return mTarget->finalAlpha(); }
  void MarkTargetChanged() { mTarget->MarkAsChanged(); }
  void RemoveFade();
};

// The widget functions LoadAsync, LoadSync and UnLoad.
class WidgetAssetExtend {
 public:
  WidgetAssetExtend() = delete;

  // None for a missing widget, an empty name or a widget kind without a link field;
  // else the widget's loader (added when there is none), asynchronous, loading.
  static NUIWidgetLoader* LoadAsync(toolkit::Widget* widget, std::string_view assetName, bool showDefault = false,
                                    bool showLoading = true, bool smoothly = true);
  // The same checks; synchronous, the other flags kept.
  static NUIWidgetLoader* LoadSync(toolkit::Widget* widget, std::string_view assetName, bool showDefault = false);
  // Disposes the loader of the widget's object when it targets this widget.
  static void UnLoad(toolkit::Widget* widget);

  // Adds the three to the script class of every widget (its class block is open).
  static void RegisterWidgetFunctions(lua_State* L);
};

}  // namespace orlith
