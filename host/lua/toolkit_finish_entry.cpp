/*
 * Boxes a shared callback in a userdata and gets it out again. PushFinishEntry looks the callback
 * up by address in a weak cache and makes a Box only on a miss, while ToFinishEntry knows a Box by
 * its metatable. Cache and metatable sit in the registry and are made on first use.
 */
#include "host/lua/toolkit_finish_entry.h"

#include <new>

namespace orlith {

namespace {

constexpr char kClassName[] = "Toolkit.FinishEntry";
// Registry keys: their addresses.
char kMetaKey;
char kCacheKey;

struct Box {
  toolkit::Tweener::Callback entry;
};

// Lua frees the memory itself, so only the destructor runs here; without it the box's share of the
// callback would never be given up.
int Collect(lua_State* L) {
  static_cast<Box*>(lua_touserdata(L, 1))->~Box();
  return 0;
}

int ToString(lua_State* L) {
  lua_pushstring(L, kClassName);
  return 1;
}

// Pushes registry[key], made by `make` (which pushes the new value) on first use.
void PushRegistryValue(lua_State* L, const void* key, void (*make)(lua_State*)) {
  lua_pushlightuserdata(L, const_cast<void*>(key));
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (!lua_isnil(L, -1)) return;
  lua_pop(L, 1);
  make(L);
  lua_pushlightuserdata(L, const_cast<void*>(key));
  // rawset pops the key and this copy, which leaves the original on top for the caller.
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

void MakeMeta(lua_State* L) {
  lua_createtable(L, 0, 3);
  lua_pushcfunction(L, &Collect);
  lua_setfield(L, -2, "__gc");
  lua_pushcfunction(L, &ToString);
  lua_setfield(L, -2, "__tostring");
  lua_pushstring(L, kClassName);
  lua_setfield(L, -2, "__name");
}

void MakeCache(lua_State* L) {
  lua_newtable(L);
  lua_createtable(L, 0, 1);
  // Weak values: a strong table would keep each userdata, and with it the callback, for the life
  // of the state.
  lua_pushliteral(L, "v");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
}

}  // namespace

void PushFinishEntry(lua_State* L, const toolkit::Tweener::Callback& entry) {
  if (!entry) {
    lua_pushnil(L);
    return;
  }
  PushRegistryValue(L, &kCacheKey, &MakeCache);
  // The address is a sound key because a live Box keeps its callback alive, so no other callback
  // can take that address meanwhile.
  lua_pushlightuserdata(L, const_cast<std::function<void()>*>(entry.get()));
  lua_rawget(L, -2);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    new (lua_newuserdata(L, sizeof(Box))) Box{entry};
    PushRegistryValue(L, &kMetaKey, &MakeMeta);
    // Set only after the Box is constructed, so __gc never meets raw memory.
    lua_setmetatable(L, -2);
    lua_pushlightuserdata(L, const_cast<std::function<void()>*>(entry.get()));
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
  }
  lua_remove(L, -2);  // the cache
}

toolkit::Tweener::Callback ToFinishEntry(lua_State* L, int index) {
  // The pushes below would shift a relative index, so with five values on the stack -1 becomes 5;
  // pseudo-indices stay as they are.
  if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
  if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return {};
  PushRegistryValue(L, &kMetaKey, &MakeMeta);
  const bool ours = lua_rawequal(L, -1, -2) != 0;
  lua_pop(L, 2);
  return ours ? static_cast<Box*>(lua_touserdata(L, index))->entry : toolkit::Tweener::Callback{};
}

}  // namespace orlith
