#include "assets/core/asset_holder.h"

#include "assets/core/asset.h"
#include "assets/core/asset_manager.h"
#include "core/engine_extend.h"
#include "platform/engine/game_object.h"

namespace orlith {

ENGINE_DEFINE_TYPE(AssetHolder, "Orlith.AssetHolder", "Orlith.Assets")

// The resource wrapper declares no fields, so a tree copy leaves the reference it
// holds alone (see the header).
ENGINE_REFLECT_PLAIN(AssetHolder::StoredRes, "Orlith.AssetHolder+StoredRes", "Orlith.Assets") {}

ENGINE_REFLECT(AssetHolder) {
  r.Field("mAssetName", &AssetHolder::mAssetName);
  r.Field("mRes", &AssetHolder::mRes);
}

void AssetHolder::SetAssetHolder(engine::GameObject* object, std::string_view assetName) {
  if (!object || object->destroyed() || object->GetInstanceID() < 0) return;
  engine::Ref<AssetHolder> holder = object->GetComponent<AssetHolder>();
  if (!holder) {
    holder = object->AddComponent<AssetHolder>();
    if (!holder) return;
    // A holder added to a stored object belongs to it as if read with it.
    holder->stored_ = object->GetInstanceID() > 0;
  }
  holder->SetAsset(assetName, object);
  for (const auto& below : EngineExtend::GetComponentsInAllChild<AssetHolder>(object, false)) {
    if (below) below->SetAsset(assetName, object);
  }
}

void AssetHolder::SetAsset(std::string_view assetName, engine::Object* res) {
  mAssetName = std::string(assetName);
  mRes.ref = engine::Ref<engine::Object>(res);
  CheckHolder();
}

bool AssetHolder::OnStoredObject() const { return stored_ || GetInstanceID() > 0; }

bool AssetHolder::Contains(const Asset* asset) const { return asset && mAsset.Raw() == asset; }

void AssetHolder::Forget() {
  if (Asset* asset = mAsset.Raw()) asset->RemoveLoader(this);
  mAsset = nullptr;
}

void AssetHolder::CheckHolder() {
  engine::Object* res = mRes.ref.Get();
  if (!res || res == this || OnStoredObject() || mAssetName.empty()) return;
  Forget();
  engine::Ref<Asset> asset = AssetManager::GetAsset(mAssetName);
  if (!asset) return;
  if (asset->mRes.Raw() != res) {
    engine::Ref<engine::Object> inPackage = asset->GetAsset(res->name(), res->GetType());
    if (inPackage.Raw() != res) return;
  }
  mAsset = asset;
  asset->AddLoader(this);
}

void AssetHolder::OnDestroy() { Forget(); }

}  // namespace orlith
