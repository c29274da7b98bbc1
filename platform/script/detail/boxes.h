// platform/script/detail/boxes.h
#pragma once
// Userdata boxes of one kind share one metatable per state, known by its address so
// that telling a box of the kind apart is a pointer comparison.

#include "platform/script/detail/state_data.h"

namespace script::detail {

// Pushes the kind's metatable, made on first use with __gc, __tostring and, when
// given, __name.
inline void PushBoxMeta(lua_State* L, BoxMeta& meta, lua_CFunction collect, lua_CFunction toString,
                        const char* name = nullptr) {
  if (meta.ref == LUA_NOREF) {
    lua_createtable(L, 0, 3);
    lua_pushcfunction(L, collect);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, toString);
    lua_setfield(L, -2, "__tostring");
    if (name) {
      lua_pushstring(L, name);
      lua_setfield(L, -2, "__name");
    }
    meta.ptr = lua_topointer(L, -1);
    meta.ref = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, meta.ref);
}

// The userdata at index when its metatable is the one at `meta` (null before the
// kind's first box), else null.
inline void* ToBoxWithMeta(lua_State* L, int index, const void* meta) {
  if (!meta || lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return nullptr;
  bool ours = lua_topointer(L, -1) == meta;
  lua_pop(L, 1);
  return ours ? lua_touserdata(L, index) : nullptr;
}

}  // namespace script::detail
