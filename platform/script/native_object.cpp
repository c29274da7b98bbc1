#include "platform/script/native_object.h"

#include <new>
#include <string>
#include <utility>

#include "platform/script/detail/boxes.h"
#include "platform/script/guard.h"

namespace script {

namespace {

using detail::NativeBox;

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

}  // namespace

void detail::PushNativeBox(lua_State* L, NativeBox box) {
  void* memory = lua_newuserdata(L, sizeof(NativeBox));
  new (memory) NativeBox(std::move(box));
  PushBoxMeta(L, Data(L).nativeMeta, NativeCollect, Guarded<NativeToString>);
  lua_setmetatable(L, -2);
}

NativeBox* detail::ToNativeBox(lua_State* L, int index) {
  return static_cast<NativeBox*>(ToBoxWithMeta(L, index, Data(L).nativeMeta.ptr));
}

void* detail::ToNativeObject(lua_State* L, int index, const std::type_info& type) {
  NativeBox* box = ToNativeBox(L, index);
  if (!box || *box->type != type || !Live(*box)) return nullptr;
  return box->object;
}

}  // namespace script
