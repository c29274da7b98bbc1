// assets/core/asset_holder.h
#pragma once
// AssetHolder: keeps an asset in use for as long as a run-time copy of the asset's
// scene object exists, so a release pass cannot drop a package whose objects are
// still on screen. SetAssetHolder puts holders on a stored object (one taken from a
// package) and its descendants; there they do nothing, but every copy of the object
// carries copies of them, whose check registers them as loaders of the asset until
// the copy is destroyed.
//
// A copy's holder keeps referring to the stored resource: the reference is not
// pointed at the copy when the tree is copied, which is what lets the copy find its
// asset. Main thread only.

#include <string>
#include <string_view>

#include "assets/core/asset_interfaces.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/reflection.h"

namespace engine {
class GameObject;
}

namespace orlith {

class Asset;

class AssetHolder final : public engine::ScriptBehaviour, public IAssetLoader {
  ENGINE_SCRIPT(AssetHolder, engine::ScriptBehaviour)

 public:
  // The stored resource, kept as it is when the holder is copied.
  struct StoredRes {
    ENGINE_PLAIN(StoredRes)
   public:
    engine::Ref<engine::Object> ref;
  };

  std::string mAssetName;
  StoredRes mRes;
  engine::Ref<Asset> mAsset;

  // Nothing for an absent object or one made at run time (instance number below
  // 0); else the holder of the object (added when missing) and every holder below it
  // take (assetName, object).
  static void SetAssetHolder(engine::GameObject* object, std::string_view assetName);

  // Stores both and runs the check.
  void SetAsset(std::string_view assetName, engine::Object* res);
  const engine::Ref<engine::Object>& res() const { return mRes.ref; }
  // True for a holder on a stored object, which never registers.
  bool OnStoredObject() const;

  // IAssetLoader: claims only its own asset; adding and completion change nothing.
  void OnAssetAdd(Asset*) override {}
  void OnAssetComplete(Asset*) override {}
  bool Contains(const Asset* asset) const override;
  engine::Object* LoaderObject() override { return this; }

 protected:
  void Awake() override { CheckHolder(); }
  void OnDestroy() override;

 private:
  // Registers with the existing asset of mAssetName when the resource is its main
  // object or an object of its package.
  void CheckHolder();
  void Forget();
  bool stored_ = false;  // added to a stored object (copies do not inherit it)
};

}  // namespace orlith
