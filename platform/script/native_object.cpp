#include "platform/script/native_object.h"

#include <new>
#include <string>
#include <utility>

#include "platform/script/detail/state_data.h"
#include "platform/script/guard.h"

namespace script {

namespace {

using detail::NativeBox;

// The metatable of native boxes, one per state, kept in the registry under this key.
char kNativeMetaKey;

bool Live(const NativeBox& box) { return box.object && (!box.tracked || !box.alive.expired()); }

int NativeCollect(lua_State* L) {
  static_cast<NativeBox*>(lua_touserdata(L, 1))->~NativeBox();
  return 0;
}

int NativeToString(lua_State* L) {
  NativeBox* box = detail::ToNativeBox(L, 1);
  if (!box || !Live(*box)) {
    lua_pushliteral(L, "null");
  } else {
    lua_pushlstring(L, box->name.data(), box->name.size());
  }
  return 1;
}

void PushNativeMeta(lua_State* L) {
  lua_pushlightuserdata(L, &kNativeMetaKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (!lua_isnil(L, -1)) return;
  lua_pop(L, 1);
  lua_createtable(L, 0, 2);
  lua_pushcfunction(L, NativeCollect);
  lua_setfield(L, -2, "__gc");
  lua_pushcfunction(L, Guarded<NativeToString>);
  lua_setfield(L, -2, "__tostring");
  lua_pushlightuserdata(L, &kNativeMetaKey);
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

}  // namespace

void detail::PushNativeBox(lua_State* L, NativeBox box) {
  void* memory = lua_newuserdata(L, sizeof(NativeBox));
  new (memory) NativeBox(std::move(box));
  PushNativeMeta(L);
  lua_setmetatable(L, -2);
}

NativeBox* detail::ToNativeBox(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return nullptr;
  PushNativeMeta(L);
  bool ours = lua_rawequal(L, -1, -2);
  lua_pop(L, 2);
  return ours ? static_cast<NativeBox*>(lua_touserdata(L, index)) : nullptr;
}

void* detail::ToNativeObject(lua_State* L, int index, const std::type_info& type) {
  NativeBox* box = ToNativeBox(L, index);
  if (!box || *box->type != type || !Live(*box)) return nullptr;
  return box->object;
}

}  // namespace script
