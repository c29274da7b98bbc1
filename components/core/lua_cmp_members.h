// components/core/lua_cmp_members.h
#pragma once
// The bound functions behind the asset and data members of the script class
// "LuaCmp" (registered by LuaCmp::Register). Main state only.

#include "platform/script/lua.h"

namespace orlith {

struct LuaCmpMembers {
  static int GetSrf(lua_State* L);
  static int LoadAssetAsync(lua_State* L);
  static int LoadAsset(lua_State* L);
  static int GetAsset(lua_State* L);
  static int DisposeAsset(lua_State* L);
  static int GetAssetLoader(lua_State* L);
  static int GetOnAssetLoad(lua_State* L);
  static int SetOnAssetLoad(lua_State* L);
};

}  // namespace orlith
