#include "assets/core/asset_startup.h"

#include <exception>
#include <string>

#include "assets/core/asset.h"
#include "assets/core/asset_holder.h"
#include "assets/core/asset_hooks.h"
#include "assets/core/asset_loader.h"
#include "assets/core/asset_manager.h"
#include "assets/core/asset_meta.h"
#include "assets/core/asset_stock.h"
#include "assets/core/asset_stripper.h"
#include "assets/core/multi_asset_loader.h"
#include "assets/core/single_asset_loader.h"
#include "core/core_module.h"
#include "core/env.h"
#include "core/main.h"
#include "platform/engine/assets/asset_types.h"
#include "platform/engine/assets/resources.h"
#include "platform/engine/game_object.h"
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
  engine::EnsureRegistered<AssetMeta, Asset, AssetManager, AssetHolder, AssetStock, AssetStripper, AssetLoader,
                           SingleAssetLoader, MultiAssetLoader>();
}

namespace {

// Whether a template of this name could load: a record the asset system knows, a
// built-in resource, or a package shipped in the in-package folder. A module's
// template is optional: an unknown name is no failed load, so it is not loaded (which
// would log one and keep a record of it) and the module's own note says it is none.
bool TemplateMayExist(std::string_view name) {
  if (AssetManager::GetAssetMeta(name)) return true;
  const engine::Type& type = engine::GameObject::StaticType();
  if (engine::Resources::Resolve(AssetManager::GetInPath(name), type)) return true;
  if (engine::Resources::Resolve(name, type)) return true;
  try {
    return ENV::GetStreamAssetLength(std::string(name) + ".respk") > 0;
  } catch (const std::exception&) {
    return false;  // the platform cannot tell: as for the load, no package
  }
}

}  // namespace

void InstallAssetSystem() {
  EnsureAssetCoreTypes();
  InstallAssetStripper();
  CoreModuleBase::LoadPrefab() = [](std::string_view className) {
    return TemplateMayExist(className) ? AssetManager::LoadPrefab(className) : engine::Ref<engine::GameObject>();
  };
  Main::SetCoreModuleInit("AssetManager", [] { AssetManager::Init(); });
}

}  // namespace orlith
