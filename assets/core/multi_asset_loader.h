// assets/core/multi_asset_loader.h
#pragma once
// MultiAssetLoader: a loader of a fixed list of asset packages, one slot each
// (slots count from 0). Null and empty names are dropped; a name given twice gets
// one filled slot and one that stays empty, which isDone passes over but
// doneAndProcess counts as not done. Placed in a scene with mAssetNames set it
// starts by itself before its first frame update. With mDisposeRes (scene files
// only) letting go of the slots also releases their assets, unless another loader
// still holds them.
//
// onAssetLoad may dispose or reload this loader while a load call or a slot walk
// is under way, so those work on copies and never keep a reference into the slots
// across a call out. Main thread only.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/core/asset_loader.h"

namespace orlith {

class MultiAssetLoader : public AssetLoader {
  ENGINE_SCRIPT(MultiAssetLoader, AssetLoader)

 public:
  std::vector<std::string> mAssetNames;  // empty: none
  bool async = false;
  bool mDisposeRes = false;
  std::optional<std::vector<engine::Ref<Asset>>> mAssets;  // the slots

  // Names are taken by value: callers pass mAssetNames itself.
  void LoadAsync(std::vector<std::string> names);
  void Load(std::vector<std::string> names);

  void OnAssetAdd(Asset* asset) override;
  bool Contains(const Asset* asset) const override;
  void Dispose() override;

  // The slot's object of that kind; none for a bad index, an empty slot, an asset
  // not done, or a type (name) that does not resolve.
  engine::Ref<engine::Object> GetAsset(int32_t index, const engine::Type* type);
  engine::Ref<engine::Object> GetAsset(int32_t index, std::string_view typeName);
  template <class T>
  engine::Ref<T> GetAsset(int32_t index) {
    Asset* a = DoneSlot(index);
    return a ? a->GetAsset<T>() : engine::Ref<T>();
  }

  // Done unless a slot is empty or its asset is not done; progress is the mean
  // over all slots.
  bool doneAndProcess(float& progress) const;
  float process() const override;
  bool isDone() const override;
  bool isTimeOut() const override { return false; }
  std::string processMsg() const override { return {}; }

 protected:
  void Start() override;

 private:
  void Request(std::vector<std::string> names, bool async);
  Asset* DoneSlot(int32_t index) const;
  uint32_t generation_ = 0;  // bumped by every Dispose
};

}  // namespace orlith
