// assets/core/lua/asset_lua.h
#pragma once
// The script classes of the asset core: Asset (with the callback type
// Asset.AssetRequest), AssetMeta, the enum AssetMetaTag, AssetManager (a static
// class), AssetHolder and AssetStock, each with the members scripts see. Calls that
// fit no form raise "invalid arguments to method: {Class}.{member}"; native
// failures (a malformed server list included) reach the script as Lua errors.
// Main state only.

#include "platform/script/lua.h"

namespace orlith {

struct AssetLua {
  static void RegisterAsset(lua_State* L);
  static void RegisterAssetMeta(lua_State* L);
  static void RegisterAssetMetaTag(lua_State* L);
  static void RegisterAssetManager(lua_State* L);
  static void RegisterAssetHolder(lua_State* L);
  static void RegisterAssetStock(lua_State* L);
};

// All of the above, in the global module; the script host calls it once per start
// from its binding list.
void RegisterAssetClasses(lua_State* L);

}  // namespace orlith
