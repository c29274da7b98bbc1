/*
 * Wraps each data object or data array in a full userdata that holds one std::shared_ptr. PushBox
 * builds the handle and attaches the metatable PushMeta keeps in the registry; ToBox recognises a
 * userdata by that same metatable and copies the handle out. Collect, run as __gc, gives up the
 * userdata's share.
 */
#include "session/lua/data_object_lua.h"

#include <new>
#include <string>

#include "platform/script/checks.h"
#include "platform/script/guard.h"

namespace orlith::data_object_lua {

namespace {

// Registry keys of the two metatables: the addresses are unique per process.
char kObjectMeta;
char kArrayMeta;

template <class T>
int Collect(lua_State* L) {
  auto* box = static_cast<std::shared_ptr<T>*>(lua_touserdata(L, 1));
  // Ends only this handle's share; the memory of the userdata belongs to Lua.
  if (box) box->~shared_ptr<T>();
  return 0;
}

template <class T>
int ToText(lua_State* L) {
  auto* box = static_cast<std::shared_ptr<T>*>(lua_touserdata(L, 1));
  if (box && *box) {
    script::PushString(L, (*box)->Dump());
  } else {
    lua_pushliteral(L, "null");
  }
  return 1;
}

// Pushes the metatable of key, making it on first use in this state.
template <class T>
void PushMeta(lua_State* L, char* key) {
  lua_pushlightuserdata(L, key);
  lua_rawget(L, LUA_REGISTRYINDEX);
  // Both ways out leave exactly one new value on the stack, the metatable.
  if (lua_istable(L, -1)) return;
  lua_settop(L, -2);
  lua_createtable(L, 0, 3);
  lua_pushcfunction(L, Collect<T>);
  lua_setfield(L, -2, "__gc");
  script::PushGuarded(L, ToText<T>);
  lua_setfield(L, -2, "__tostring");
  script::PushString(L, T::kTypeName);
  lua_setfield(L, -2, "__name");
  lua_pushlightuserdata(L, key);
  // A second copy is pushed because lua_rawset pops the key and the value; the first stays for the
  // caller.
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

// The metatable comes from PushMeta for `key`, or by registry reference `metaRef`
// when that is above 0.
template <class T>
void PushBox(lua_State* L, std::shared_ptr<T> value, char* key, int metaRef = 0) {
  if (!value) {
    lua_pushnil(L);
    return;
  }
  void* memory = lua_newuserdata(L, sizeof(std::shared_ptr<T>));
  // The handle is constructed before the metatable is set, so __gc can not run on raw memory.
  new (memory) std::shared_ptr<T>(std::move(value));
  if (metaRef > 0) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, metaRef);
  } else {
    PushMeta<T>(L, key);
  }
  lua_setmetatable(L, -2);
}

template <class T>
std::shared_ptr<T> ToBox(lua_State* L, int index, char* key) {
  if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return nullptr;
  lua_pushlightuserdata(L, key);
  lua_rawget(L, LUA_REGISTRYINDEX);
  const bool ours = lua_rawequal(L, -1, -2) != 0;
  // Removes both metatables, which also makes a negative index point at the userdata again.
  lua_settop(L, -3);
  if (!ours) return nullptr;
  // Returns a copy, so the object stays alive even if Lua collects the userdata.
  return *static_cast<std::shared_ptr<T>*>(lua_touserdata(L, index));
}

}  // namespace

void PushDataObject(lua_State* L, net::DataObjectPtr object) { PushBox(L, std::move(object), &kObjectMeta); }
void PushDataArray(lua_State* L, net::DataArrayPtr array) { PushBox(L, std::move(array), &kArrayMeta); }

int RefObjectMeta(lua_State* L) {
  PushMeta<net::DataObject>(L, &kObjectMeta);
  // luaL_ref pops the table. It also stays under its address key, so releasing the reference does
  // not remove it.
  return luaL_ref(L, LUA_REGISTRYINDEX);
}

void PushDataObject(lua_State* L, net::DataObjectPtr object, int metaRef) {
  PushBox(L, std::move(object), &kObjectMeta, metaRef);
}

net::DataObjectPtr ToDataObject(lua_State* L, int index) {
  return ToBox<net::DataObject>(L, index, &kObjectMeta);
}
net::DataArrayPtr ToDataArray(lua_State* L, int index) { return ToBox<net::DataArray>(L, index, &kArrayMeta); }

net::DataObjectPtr CheckDataObject(lua_State* L, int index) {
  if (lua_isnoneornil(L, index)) return nullptr;
  if (auto object = ToDataObject(L, index)) return object;
  script::TypeError(L, index, net::DataObject::kTypeName);
}

}  // namespace orlith::data_object_lua
