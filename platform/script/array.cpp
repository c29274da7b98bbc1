#include "platform/script/array.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>
#include <string>

#include "platform/script/detail/boxes.h"
#include "platform/script/detail/classes.h"
#include "platform/script/guard.h"

namespace script {

using detail::ArrayBox;

namespace {

// The element operations of a view whose lease has ended.
[[noreturn]] void ExpiredError(lua_State* L) { RaiseError(L, "the array is no longer valid"); }
void ExpiredGet(lua_State* L, const ArrayBox&, size_t) { ExpiredError(L); }
void ExpiredSet(lua_State* L, ArrayBox&, size_t, int) { ExpiredError(L); }
std::string ExpiredName(lua_State*) { return "expired"; }
constexpr detail::ArrayOps kExpiredOps = {ExpiredGet, ExpiredSet, nullptr, ExpiredName};

ArrayBox& CheckBox(lua_State* L, int index) {
  ArrayBox* box = detail::ToArrayBox(L, index);
  if (!box) TypeError(L, index, "Array");
  if (box->ops == &kExpiredOps) ExpiredError(L);
  return *box;
}

std::string NumberText(double n) {
  if (std::isnan(n)) return "nan";
  char text[32];
  std::snprintf(text, sizeof text, "%.14g", n);
  return text;
}

// The element index a number key stands for; raises unless it is a whole number in
// 0 .. size-1.
size_t ElementIndex(lua_State* L, const ArrayBox& box, double key) {
  if (!(key >= 0 && key < static_cast<double>(box.size))) {  // NaN fails here too
    RaiseError(L, "array index " + NumberText(key) + " is out of range for length " + std::to_string(box.size));
  }
  if (key != std::floor(key)) RaiseError(L, "array index " + NumberText(key) + " is not a whole number");
  return static_cast<size_t>(key);
}

// __index: numbers are elements; other keys go to the class chain (upvalue 1).
int ArrayIndex(lua_State* L) {
  if (lua_type(L, 2) == LUA_TNUMBER) {
    ArrayBox& box = CheckBox(L, 1);
    box.ops->get(L, box, ElementIndex(L, box, lua_tonumber(L, 2)));
    return 1;
  }
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, 2, 1);
  return 1;
}

int ArrayNewIndex(lua_State* L) {
  if (lua_type(L, 2) == LUA_TNUMBER) {
    ArrayBox& box = CheckBox(L, 1);
    size_t i = ElementIndex(L, box, lua_tonumber(L, 2));
    if (box.readOnly) RaiseError(L, "the array is read-only");
    box.ops->set(L, box, i, 3);
    return 0;
  }
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, 3, 0);
  return 0;
}

int ArrayLen(lua_State* L) {
  lua_pushnumber(L, static_cast<double>(CheckBox(L, 1).size));
  return 1;
}

int ArrayGetLength(lua_State* L) {
  lua_pushnumber(L, static_cast<double>(CheckBox(L, 1).size));
  return 1;
}

int ArrayToString(lua_State* L) {
  ArrayBox& box = CheckBox(L, 1);
  std::string text = box.ops->elementName(L) + "[" + std::to_string(box.size) + "]";
  lua_pushlstring(L, text.data(), text.size());
  return 1;
}

int ArrayCollect(lua_State* L) {
  // Only the metatable's own __gc reaches here, so the userdata is a box.
  static_cast<ArrayBox*>(lua_touserdata(L, 1))->~ArrayBox();
  return 0;
}

// The iterator of Items: (array, i) -> i + 1, element, until the end.
int ArrayNext(lua_State* L) {
  ArrayBox& box = CheckBox(L, 1);
  double next = lua_tonumber(L, 2) + 1;
  if (!(next >= 0 && next < static_cast<double>(box.size))) return 0;
  lua_pushnumber(L, next);
  box.ops->get(L, box, static_cast<size_t>(next));
  return 2;
}

// a:Items(): for i, v in a:Items() do ... end, i from 0.
int ArrayItems(lua_State* L) {
  CheckBox(L, 1);
  lua_pushcfunction(L, Guarded<ArrayNext>);
  lua_pushvalue(L, 1);
  lua_pushnumber(L, -1);
  return 3;
}

void SetMetaField(lua_State* L, int meta, const char* name, lua_CFunction f) {
  lua_pushcfunction(L, f);
  lua_setfield(L, meta, name);
}

}  // namespace

void detail::SetUpArrayClass(lua_State* L, ClassInfo& cls) {
  int top = lua_gettop(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.metaRef);
  int meta = lua_gettop(L);
  // Element access first; names fall through to the class chain.
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.linkRef);
  int chain = lua_gettop(L);
  lua_getfield(L, chain, "index");
  lua_pushcclosure(L, Guarded<ArrayIndex>, 1);
  lua_setfield(L, meta, "__index");
  lua_getfield(L, chain, "newindex");
  lua_pushcclosure(L, Guarded<ArrayNewIndex>, 1);
  lua_setfield(L, meta, "__newindex");
  SetMetaField(L, meta, "__len", Guarded<ArrayLen>);
  SetMetaField(L, meta, "__tostring", Guarded<ArrayToString>);
  SetMetaField(L, meta, "__gc", ArrayCollect);
  // Arrays compare by identity (the object rule would make all arrays equal).
  lua_pushnil(L);
  lua_setfield(L, meta, "__eq");

  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.gettersRef);
  lua_pushcfunction(L, Guarded<ArrayGetLength>);
  lua_setfield(L, -2, "length");
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.tableRef);
  lua_pushcfunction(L, Guarded<ArrayItems>);
  lua_setfield(L, -2, "Items");
  lua_settop(L, top);
}

void detail::PushArrayBox(lua_State* L, ArrayBox box) {
  StateData& d = Data(L);
  ClassInfo* cls = ArrayClass(L, d);
  void* memory = lua_newuserdata(L, sizeof(ArrayBox));
  new (memory) ArrayBox(std::move(box));
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metaRef);
  lua_setmetatable(L, -2);
}

namespace {

// The registry key of the weak table of views (one per universe).
const char kViewCacheKey = 0;

// Pushes the weak-valued table of views, made on first use. Its values go when Lua
// collects them (before their finalizer frees the owner), so a key never names a
// view whose elements are gone.
void PushViewCache(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&kViewCacheKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  lua_newtable(L);
  lua_createtable(L, 0, 1);
  lua_pushliteral(L, "v");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  lua_pushlightuserdata(L, const_cast<char*>(&kViewCacheKey));
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

// What makes two views the same array, as the bytes of a Lua string key.
void PushViewKey(lua_State* L, const ArrayBox& box) {
  const void* owner = box.owner.get();
  // A located array is its holder, whatever storage and length it has now.
  const void* where = box.locate ? box.holder : box.data;
  const size_t size = box.locate ? 0 : box.size;
  char key[sizeof owner + sizeof box.ops + sizeof where + sizeof size + 1];
  char* at = key;
  for (auto [p, n] : {std::pair<const void*, size_t>{&owner, sizeof owner}, {&box.ops, sizeof box.ops},
                      {&where, sizeof where}, {&size, sizeof size}}) {
    std::memcpy(at, p, n);
    at += n;
  }
  *at = box.readOnly ? 1 : 0;
  lua_pushlstring(L, key, sizeof key);
}

}  // namespace

void detail::PushArrayView(lua_State* L, ArrayBox box) {
  PushViewCache(L);
  const int cache = lua_gettop(L);
  PushViewKey(L, box);
  lua_pushvalue(L, -1);
  lua_rawget(L, cache);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    PushArrayBox(L, std::move(box));
    lua_pushvalue(L, cache + 1);
    lua_pushvalue(L, -2);
    lua_rawset(L, cache);  // cache[key] = the new array
  }
  lua_replace(L, cache);
  lua_settop(L, cache);
}

ArrayBox* detail::ToArrayBox(lua_State* L, int index) {
  auto* box = static_cast<ArrayBox*>(ToBoxWithMeta(L, index, Data(L).arrayMetaPtr));
  if (box && box->locate) box->locate(*box);
  return box;
}

size_t ArrayLength(lua_State* L, int index) {
  ArrayBox* box = detail::ToArrayBox(L, index);
  return box ? box->size : 0;
}

void ArrayLease::End() {
  lua_State* L = std::exchange(L_, nullptr);
  if (!L) return;
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
  if (ArrayBox* box = detail::ToArrayBox(L, -1)) {
    box->ops = &kExpiredOps;
    box->data = nullptr;
    box->size = 0;
    box->owner.reset();
    box->locate = nullptr;
  }
  lua_pop(L, 1);
  luaL_unref(L, LUA_REGISTRYINDEX, ref_);
}

std::string detail::ValueTypeNameOf(lua_State* L, const std::type_info& type) {
  if (type == typeid(engine::Vector2)) return "Vector2";
  if (type == typeid(engine::Vector3)) return "Vector3";
  if (type == typeid(engine::Vector4)) return "Vector4";
  if (type == typeid(engine::Quaternion)) return "Quaternion";
  if (type == typeid(engine::Color)) return "Color";
  if (type == typeid(engine::Ray)) return "Ray";
  if (type == typeid(engine::Bounds)) return "Bounds";
  const ValueTypeHook* hook = FindHook(L, std::type_index(type));
  return hook ? hook->name : "value";
}

}  // namespace script
