/*
 * Loads one named package and answers queries from the asset it holds. Load and LoadAsync both let
 * go of the old asset, record the name and hand this loader to AssetManager; OnAssetAdd then keeps
 * the asset whose name matches. The GetAsset overloads all go through DoneAsset, so they give
 * nothing until that asset is done.
 */
#include "assets/core/single_asset_loader.h"

#include "assets/core/asset_manager.h"
#include "platform/engine/reflection.h"

namespace orlith {

ENGINE_DEFINE_TYPE(SingleAssetLoader, "Orlith.SingleAssetLoader", "Orlith.Assets")

ENGINE_REFLECT(SingleAssetLoader) {
  r.Field("mAssetName", &SingleAssetLoader::mAssetName, engine::Visibility::NonPublic);
  r.Field("async", &SingleAssetLoader::async);
  // Visible to reflection but not serialized, so a stored scene carries the name and not the
  // loaded asset.
  r.Field("mAsset", &SingleAssetLoader::mAsset,
          engine::FieldOptions{.visibility = engine::Visibility::NonPublic, .serialized = false});
}

void SingleAssetLoader::Start() {
  // An asset already held is kept rather than loaded again.
  if (mAsset.Live()) return;
  set_enabled(false);
  if (mAssetName.empty()) return;
  if (async) {
    LoadAsync(mAssetName);
  } else {
    Load(mAssetName);
  }
}

void SingleAssetLoader::LoadAsync(std::string name) {
  Dispose();
  if (name.empty()) return;
  // Set before the manager call, because OnAssetAdd compares against it. Dispose leaves the name
  // alone, so an empty request keeps the previous one.
  mAssetName = name;
  AssetManager::LoadAssetAsync(name, this);
}

void SingleAssetLoader::Load(std::string name) {
  Dispose();
  if (name.empty()) return;
  mAssetName = name;
  AssetManager::LoadAsset(name, this);
}

void SingleAssetLoader::OnAssetAdd(Asset* asset) {
  // The first match stays: later assets are ignored until Dispose empties the reference.
  if (asset && !mAsset.Raw() && asset->mName == mAssetName) mAsset = engine::Ref<Asset>(asset);
}

bool SingleAssetLoader::Contains(const Asset* asset) const { return asset && mAsset.Raw() == asset; }

void SingleAssetLoader::Dispose() {
  engine::Ref<Asset> held = std::move(mAsset);
  // The member is emptied before RemoveAsset runs, so Contains is already false for the old asset
  // during that call.
  mAsset = nullptr;
  RemoveAsset(held.Raw(), false);
}

Asset* SingleAssetLoader::DoneAsset() const {
  Asset* a = mAsset.Get();
  return a && a->isDone() ? a : nullptr;
}

engine::Ref<engine::Object> SingleAssetLoader::GetAsset(std::string_view typeName) {
  Asset* a = DoneAsset();
  return a ? a->GetAsset(typeName) : engine::Ref<engine::Object>();
}

engine::Ref<engine::Object> SingleAssetLoader::GetAsset(const engine::Type& type) {
  Asset* a = DoneAsset();
  return a ? a->GetAsset(type) : engine::Ref<engine::Object>();
}

engine::Ref<engine::Object> SingleAssetLoader::GetAsset(std::string_view resName, std::string_view typeName) {
  Asset* a = DoneAsset();
  return a ? a->GetAsset(resName, typeName) : engine::Ref<engine::Object>();
}

engine::Ref<engine::Object> SingleAssetLoader::GetAsset(std::string_view resName, const engine::Type& type) {
  Asset* a = DoneAsset();
  return a ? a->GetAsset(resName, type) : engine::Ref<engine::Object>();
}

float SingleAssetLoader::process() const { return mAsset.Live() ? mAsset->process() : 0; }
// False while nothing is held, so a loader that was never started does not count as done.
bool SingleAssetLoader::isDone() const { return mAsset.Live() && mAsset->isDone(); }
// Time-outs are not told to loaders: this reads the asset's (the pump logs them).
bool SingleAssetLoader::isTimeOut() const { return mAsset.Live() && mAsset->isTimeOut(); }
std::string SingleAssetLoader::processMsg() const { return mAsset.Live() ? mAsset->processMsg() : std::string(); }

}  // namespace orlith
