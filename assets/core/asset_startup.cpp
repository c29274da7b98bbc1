#include "assets/core/asset_startup.h"

#include "assets/core/asset.h"
#include "assets/core/asset_holder.h"
#include "assets/core/asset_hooks.h"
#include "assets/core/asset_loader.h"
#include "assets/core/asset_manager.h"
#include "assets/core/asset_meta.h"
#include "assets/core/asset_stock.h"
#include "core/core_module.h"
#include "core/main.h"
#include "platform/engine/assets/asset_types.h"
#include "platform/engine/type.h"

namespace orlith {

std::function<void(engine::GameObject*)>& AssetHooks::RestoreGo() {
  static std::function<void(engine::GameObject*)> hook;
  return hook;
}

std::function<void()>& AssetHooks::ReBuildPackTexture() {
  static std::function<void()> hook;
  return hook;
}

void EnsureAssetCoreTypes() {
  engine::EnsureAssetTypes();
  engine::EnsureRegistered<AssetMeta, Asset, AssetManager, AssetHolder, AssetStock, AssetLoader>();
}

void InstallAssetSystem() {
  EnsureAssetCoreTypes();
  CoreModuleBase::LoadPrefab() = [](std::string_view className) { return AssetManager::LoadPrefab(className); };
  Main::SetCoreModuleInit("AssetManager", [] { AssetManager::Init(); });
}

}  // namespace orlith
