// assets/core/asset_loader.h
#pragma once
// AssetLoader: the component base of the loader family. It implements the loader
// contract with the defaults (claims nothing, tells onAssetLoad when an asset it
// holds completes) and the progress interface (done, nothing to report); derived
// loaders hold assets and override what they need. Destroying the component runs
// Dispose. Main thread only.

#include <span>
#include <string>

#include "assets/core/asset.h"
#include "assets/core/asset_interfaces.h"
#include "core/callback.h"
#include "platform/engine/behaviour.h"

namespace orlith {

class AssetLoader : public engine::ScriptBehaviour, public IAssetLoader, public IProgress {
  ENGINE_SCRIPT(AssetLoader, engine::ScriptBehaviour)

 public:
  // Seconds; for derived loaders that animate a loading state.
  static constexpr float ANIM_WAIT_TIME = 0.5f;
  using OnAssetLoad = Callback<void(AssetLoader* loader, Asset* asset)>;

  // Told once for each asset that finished for this loader.
  OnAssetLoad onAssetLoad;

  void OnAssetAdd(Asset*) override {}
  void OnAssetComplete(Asset* asset) override;
  bool Contains(const Asset*) const override { return false; }
  engine::Object* LoaderObject() override { return this; }
  virtual void Dispose() {}

  // Detaches this loader from the asset and, with dispose, releases the asset
  // (not forced). Absent assets are skipped.
  void RemoveAsset(Asset* asset, bool dispose);
  void RemoveAsset(std::span<const engine::Ref<Asset>> assets, bool dispose);

  float process() const override { return 0; }
  bool isDone() const override { return true; }
  bool isTimeOut() const override { return false; }
  std::string processMsg() const override { return processMsg_; }
  void set_processMsg(std::string msg) override { processMsg_ = std::move(msg); }

 protected:
  void OnDestroy() override { Dispose(); }

 private:
  std::string processMsg_;
};

}  // namespace orlith
