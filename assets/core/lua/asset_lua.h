// assets/core/lua/asset_lua.h
#pragma once
// The script classes of the asset core: Asset, AssetMeta, the enum AssetMetaTag,
// AssetManager (class-wide members), AssetHolder (no members of its own),
// AssetStock and the loaders AssetLoader, SingleAssetLoader and MultiAssetLoader,
// each with the members scripts see. Calls that fit no form raise
// "invalid arguments to method: {Class}.{member}"; native failures (a malformed
// server list included) reach the script as Lua errors. A name that becomes a file
// path (the manager's load, data and delete names, Asset.New, AssetMeta.New and
// AssetMeta.name) is refused with a warning when it holds a NUL byte
// (script::CheckPath): the call gives its failure result (nil for the makers) and
// the setter leaves the name as it was.
//
// Callbacks are plain Lua functions: an Asset.AssetRequest (AddCallback,
// LoadAssetAsync) is called with the asset, and the same function given twice is
// one request; Asset.weightComp(a, b) returns a number (below 0: a is released
// first); Asset.requestDataNetPerm(asset) answers through asset:SetDataNetPerm;
// AssetManager.onReleaseAsset(level) is the last listener of the release event
// (asset_manager.h). Reading one of these values gives back the function a script
// set, or nil. Out parameters come back as extra results: GetAssetCRCAndVer gives
// crc, version; doneAndProcess and GetLoadingProgress(assets) give done, progress;
// PackTextures gives the rectangles and the material. A loader's onAssetLoad is
// called with (loader, asset); its error is logged with the traceback. Loader
// name tables are read from 1 to #t, nil entries counting as null names; multi
// loader slots count from 0. Main state only.

#include "platform/script/lua.h"

namespace orlith {

struct AssetLua {
  static void RegisterAsset(lua_State* L);
  static void RegisterAssetMeta(lua_State* L);
  static void RegisterAssetMetaTag(lua_State* L);
  static void RegisterAssetManager(lua_State* L);
  static void RegisterAssetHolder(lua_State* L);
  static void RegisterAssetStock(lua_State* L);
  static void RegisterAssetLoader(lua_State* L);
  static void RegisterSingleAssetLoader(lua_State* L);
  static void RegisterMultiAssetLoader(lua_State* L);
};

// All of the above, in the global module; the script host calls it once per start
// from its binding list.
void RegisterAssetClasses(lua_State* L);

}  // namespace orlith
