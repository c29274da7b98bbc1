// components/extend/detail/handlers.h
#pragma once
// The native functions of the scene extension library, by their Lua names. Each reads
// its arguments by stack position (the receiver first) and returns its result count.

#include "platform/script/lua.h"

namespace orlith::cmp_extend {

// One object's components.
int GetCmp(lua_State* L);
int GetCmps(lua_State* L);
int AddCmp(lua_State* L);
int DesCmp(lua_State* L);
int DesCmps(lua_State* L);

// Script tables.
int GetCmpLua(lua_State* L);
int GetCmpLuas(lua_State* L);
int GetIdleLuaCmp(lua_State* L);
int GetLuaSrf(lua_State* L);

// Children and parents.
int GetCmpInChilds(lua_State* L);
int GetCmpsInChilds(lua_State* L);
int GetParentCmp(lua_State* L);
int GetParentCmps(lua_State* L);
int GetCmpInParent(lua_State* L);
int GetCmpsInParent(lua_State* L);

}  // namespace orlith::cmp_extend
