#include "assets/links/asset_hub.h"

#include <exception>

#include "assets/core/asset.h"
#include "assets/core/asset_manager.h"
#include "assets/core/res_wrap.h"
#include "assets/links/asset_link.h"
#include "platform/engine/log.h"

namespace orlith {

ENGINE_DEFINE_TYPE(AssetHub, "Orlith.AssetHub", "Orlith.Assets")

ENGINE_REFLECT_PLAIN(AssetHub::CmpRef, "Orlith.AssetHub+CmpRef", "Orlith.Assets") {
  r.Field("cmp", &AssetHub::CmpRef::cmp);
  r.Field("path", &AssetHub::CmpRef::path);
  r.Field("res", &AssetHub::CmpRef::res);
}

// `asset` is set at run time and is neither stored nor copied.
ENGINE_REFLECT_PLAIN(AssetHub::AssetEntry, "Orlith.AssetHub+AssetEntry", "Orlith.Assets") {
  r.Field("name", &AssetHub::AssetEntry::name);
  r.Field("type", &AssetHub::AssetEntry::type);
  r.Field("refs", &AssetHub::AssetEntry::refs);
}

ENGINE_REFLECT(AssetHub) { r.Field("mAssets", &AssetHub::mAssets); }

void AssetHub::Awake() {
  if (mAssets.empty()) return;
  mAssetDic.reserve(mAssets.size());
  for (const AssetEntry& entry : mAssets) mAssetDic.insert_or_assign(entry.name, entry);
  // Names only: the entries now live in the dictionary, and a load may run code
  // that reaches this hub.
  std::vector<std::string> names;
  names.reserve(mAssets.size());
  for (const AssetEntry& entry : mAssets) names.push_back(entry.name);
  mAssets.clear();
  engine::Ref<AssetHub> self(this);
  for (const std::string& name : names) {
    if (!self.Live()) return;
    AssetManager::LoadAsset(name, this);
  }
}

void AssetHub::OnAssetAdd(Asset* asset) {
  if (!asset) return;
  if (auto at = mAssetDic.find(asset->name()); at != mAssetDic.end()) at->second.asset = engine::Ref<Asset>(asset);
}

bool AssetHub::Contains(const Asset* asset) const {
  return asset && !mAssetDic.empty() && mAssetDic.contains(asset->name());
}

void AssetHub::OnAssetComplete(Asset* asset) {
  if (!asset) return;
  auto at = mAssetDic.find(asset->name());
  if (at == mAssetDic.end() || at->second.refs.empty()) return;
  ResWrap to(AssetLink::GetAssetByTypeId(asset, at->second.type), false);
  if (!to.Res()) return;
  engine::Ref<AssetHub> self(this);
  const std::string name = asset->name();
  for (size_t i = 0;; ++i) {
    // Looked up again each time: a field's setter may run code that reaches this hub.
    if (!self.Live()) return;
    at = mAssetDic.find(name);
    if (at == mAssetDic.end() || i >= at->second.refs.size()) return;
    CmpRef ref = at->second.refs[i];
    try {
      AssetLink::ApplyAsset(ref.cmp.Get(), ref.path, ref.res, to);
    } catch (const std::exception& e) {
      // One field's failure leaves the others to be filled.
      engine::Log::Exception(e);
    }
    at = mAssetDic.find(name);
    if (at != mAssetDic.end() && i < at->second.refs.size()) at->second.refs[i] = std::move(ref);
  }
}

void AssetHub::ReleaseHeld() {
  mAssets.clear();
  mAssetDic.clear();
  AssetLoader::ReleaseHeld();
}

void InstallAssetHub() { engine::EnsureRegistered<AssetHub>(); }

}  // namespace orlith
