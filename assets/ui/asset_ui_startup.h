// assets/ui/asset_ui_startup.h
#pragma once
// Brings the canvas side of the asset system in: its component types registered
// for lookups by name and the canvas link targets registered. Call once at
// start-up, before the first scene; repeating it does nothing new. Main thread.

namespace orlith {

void EnsureAssetUiTypes();
void InstallAssetUi();

}  // namespace orlith
