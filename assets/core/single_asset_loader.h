// assets/core/single_asset_loader.h
#pragma once
// SingleAssetLoader: a loader of one asset package. Placed in a scene with
// mAssetName set it starts loading by itself before its first frame update (and
// takes no frame updates); code and scripts call Load or LoadAsync. Every load
// first lets go of what the loader held; letting go never releases the asset.
// Progress and state read the held asset's; a written processMsg is stored but
// reading gives the asset's. Main thread only.

#include <string>
#include <string_view>

#include "assets/core/asset_loader.h"

namespace orlith {

class SingleAssetLoader : public AssetLoader {
  ENGINE_SCRIPT(SingleAssetLoader, AssetLoader)

 public:
  std::string mAssetName;
  bool async = false;
  engine::Ref<Asset> mAsset;

  void LoadAsync(std::string name);
  void Load(std::string name);

  void OnAssetAdd(Asset* asset) override;
  bool Contains(const Asset* asset) const override;
  void Dispose() override;

  // The held asset's object of that kind (and name); none while nothing done is held.
  engine::Ref<engine::Object> GetAsset(std::string_view typeName);
  engine::Ref<engine::Object> GetAsset(const engine::Type& type);
  engine::Ref<engine::Object> GetAsset(std::string_view resName, std::string_view typeName);
  engine::Ref<engine::Object> GetAsset(std::string_view resName, const engine::Type& type);
  template <class T>
  engine::Ref<T> GetAsset() {
    Asset* a = DoneAsset();
    return a ? a->GetAsset<T>() : engine::Ref<T>();
  }
  template <class T>
  engine::Ref<T> GetAssetNamed(std::string_view resName) {
    Asset* a = DoneAsset();
    return a ? a->GetAsset<T>(resName) : engine::Ref<T>();
  }

  float process() const override;
  bool isDone() const override;
  bool isTimeOut() const override;
  std::string processMsg() const override;

 protected:
  void Start() override;

 private:
  Asset* DoneAsset() const;
};

}  // namespace orlith
