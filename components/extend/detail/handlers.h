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

}  // namespace orlith::cmp_extend
