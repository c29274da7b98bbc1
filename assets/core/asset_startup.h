// assets/core/asset_startup.h
#pragma once
// Brings the asset core into the program: registers its engine classes in their
// module ("Orlith.Assets"), fills the core services' slots that wait for the asset
// system (module templates are loaded as prefabs through AssetManager::LoadPrefab
// when the asset system has something of that name, and are quietly none otherwise;
// AssetManager is the first module Main brings up) and the asset record's hook
// that restores stripped references (AssetStripper). The start-up code calls it
// once, before the first scene loads; repeating it does nothing new. Main thread.

namespace orlith {

void EnsureAssetCoreTypes();
void InstallAssetSystem();

}  // namespace orlith
