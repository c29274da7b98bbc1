#include "assets/core/asset_loader.h"

namespace orlith {

ENGINE_DEFINE_TYPE(AssetLoader, "Orlith.AssetLoader", "Orlith.Assets")

void AssetLoader::OnAssetComplete(Asset* asset) {
  // A copy: the callback may replace itself (or dispose this loader) while it runs.
  OnAssetLoad call = onAssetLoad;
  if (call) call(this, asset);
}

void AssetLoader::RemoveAsset(Asset* asset, bool dispose) {
  if (!asset) return;
  asset->RemoveLoader(this);
  if (dispose) asset->Dispose(false);
}

void AssetLoader::RemoveAsset(std::span<const engine::Ref<Asset>> assets, bool dispose) {
  for (const auto& asset : assets) RemoveAsset(asset.Raw(), dispose);
}

}  // namespace orlith
