// assets/core/asset_stripper.h
#pragma once
// AssetStripper: puts back the references a stored scene object was saved without.
// Each record (RefRes) names the object that held a reference, the field path
// inside it and the resource's in-package path. Resources of the in-package store
// and Fixed assets are put back at once; a reference to any other asset waits for
// that asset, with the stripper as its loader, so the asset stays in use while the
// copy lives.
//
// Where it runs: templates never wake, so on a stored object only RestoreGo
// restores, through the root object's stripper (the asset record calls it when it
// finishes loading the object, and for other scene objects taken from the
// package). Run-time copies wake: each copy's stripper restores into itself (its
// records' targets were remapped to the copy's components when the tree was
// copied), registers with the assets it waits for, and fills its own fields when
// they complete. A copy with nothing to wait for loses its stripper.
//
// Records and paths come from downloaded packages: every problem is a warning
// naming the target and path, the record is skipped, and list indices are parsed
// with bounds. Main thread only.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "assets/core/asset_interfaces.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/reflection.h"

namespace engine {
class GameObject;
}

namespace orlith {

class Asset;

class AssetStripper final : public engine::ScriptBehaviour, public IAssetLoader {
  ENGINE_SCRIPT(AssetStripper, engine::ScriptBehaviour)

 public:
  // One removed reference.
  struct RefRes {
    ENGINE_PLAIN(RefRes)

   public:
    engine::Ref<engine::Object> target;  // the component or object that held it
    std::string fieldPath;               // "field" or "list.2.field"
    std::string resPath;                 // in-package path, no extension
    std::string assetName;               // set while the record waits for that asset
    // The next record waiting for the same asset (run time only, not stored).
    std::shared_ptr<RefRes> next;

    // Puts the reference back: with an asset, that asset's resource; without, a
    // store resource or a Fixed asset, or marks the record as waiting.
    void Restore(Asset* asset);
  };

  // Stored with the object; after waking, the records wait in mRefDic instead.
  std::vector<RefRes> mRef;
  // Asset name -> the newest record of that name; older ones follow through next.
  std::unordered_map<std::string, std::shared_ptr<RefRes>> mRefDic;

  // Restore on the object's own stripper, when it has one.
  static void RestoreGo(engine::GameObject* go);

  // Restores every record; keeps only those that wait for an asset. A copy left
  // with none destroys its stripper.
  void Restore();

  // IAssetLoader: a copy claims the assets it waits for; a stored object claims
  // none (logged).
  void OnAssetAdd(Asset*) override {}
  void OnAssetComplete(Asset* asset) override;
  bool Contains(const Asset* asset) const override;
  engine::Object* LoaderObject() override { return this; }

  // Made at run time (a copy): instance number 0 or below.
  bool OnCopy() const { return GetInstanceID() <= 0; }

 protected:
  void Awake() override;
  void ReleaseHeld() override;
};

// Registers the stripper's classes and fills AssetHooks::RestoreGo.
void InstallAssetStripper();

}  // namespace orlith
