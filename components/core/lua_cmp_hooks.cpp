#include "components/core/lua_cmp_hooks.h"

#include "platform/script/checks.h"

namespace orlith {

namespace {
// The registry key of the hook table: this object's address.
const char kHooksKey = 0;

// Pushes the hook table; false (nothing pushed) when there is none yet.
bool PushHooks(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&kHooksKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1)) return true;
  lua_settop(L, -2);
  return false;
}
}  // namespace

bool PushLuaCmpHook(lua_State* L, LuaCmpHook hook) {
  if (!PushHooks(L)) return false;
  lua_rawgeti(L, -1, static_cast<int>(hook));
  lua_remove(L, -2);
  if (lua_isfunction(L, -1)) return true;
  lua_settop(L, -2);
  return false;
}

bool HasLuaCmpHook(lua_State* L, LuaCmpHook hook) {
  if (!PushLuaCmpHook(L, hook)) return false;
  lua_settop(L, -2);
  return true;
}

void SetLuaCmpHook(lua_State* L, LuaCmpHook hook, int index) {
  index = script::AbsIndex(L, index);
  if (!PushHooks(L)) {
    lua_pushlightuserdata(L, const_cast<char*>(&kHooksKey));
    lua_createtable(L, 4, 0);
    lua_pushvalue(L, -1);
    lua_insert(L, -3);  // hooks, key, hooks
    lua_rawset(L, LUA_REGISTRYINDEX);
  }
  lua_isfunction(L, index) ? lua_pushvalue(L, index) : lua_pushnil(L);
  lua_rawseti(L, -2, static_cast<int>(hook));
  lua_settop(L, -2);
}

}  // namespace orlith
