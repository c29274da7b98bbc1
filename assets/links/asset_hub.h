// assets/links/asset_hub.h
#pragma once
// AssetHub: a loader placed on a stored scene object that lists the assets the
// object needs and, for each, the component fields that take the asset's resource.
// When the object wakes it loads every listed asset with itself as loader; when an
// asset completes, its resource of the entry's type id goes into each listed field
// through AssetLink::ApplyAsset, and what was applied is kept in the record for
// the next time.
//
// The records' components are remapped when the tree is copied, so every copy
// fills its own fields. The hub claims an asset by name alone: registering never
// asks OnAssetAdd, so an entry's `asset` is set only by an explicit OnAssetAdd.
// Names, type ids and paths come from packages: a bad one fills nothing and logs
// what ApplyAsset logs. Main thread only.

#include <string>
#include <unordered_map>
#include <vector>

#include "assets/core/asset_loader.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace orlith {

class AssetHub final : public AssetLoader {
  ENGINE_SCRIPT(AssetHub, AssetLoader)

 public:
  // One field that takes the resource.
  struct CmpRef {
    ENGINE_PLAIN(CmpRef)

   public:
    engine::Ref<engine::Component> cmp;
    std::string path;                 // in the asset-link path form
    engine::Ref<engine::Object> res;  // what was applied last
  };

  struct AssetEntry {
    ENGINE_PLAIN(AssetEntry)

   public:
    std::string name;
    std::string type;  // asset-link type id of the resource to take
    std::vector<CmpRef> refs;
    engine::Ref<Asset> asset;  // run time only
  };

  // Stored with the object; dropped once the hub has woken.
  std::vector<AssetEntry> mAssets;
  // Asset name -> entry; a later entry of a name replaces an earlier one.
  std::unordered_map<std::string, AssetEntry> mAssetDic;

  void OnAssetAdd(Asset* asset) override;
  void OnAssetComplete(Asset* asset) override;
  bool Contains(const Asset* asset) const override;

 protected:
  void Awake() override;
  // Entries hold their assets, and an asset's loader set holds the hub's memory.
  void ReleaseHeld() override;
};

// Registers the hub's classes; the start-up calls it once, before the first scene.
void InstallAssetHub();

}  // namespace orlith
