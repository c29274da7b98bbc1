// platform/script/objects.h
#pragma once
// Engine objects as Lua values. Each object has one userdata per state (identity:
// the same object pushed twice is the same Lua value), kept in a weak cache; the
// userdata holds a count on the object, so its memory lives as long as Lua can
// reach it. A destroyed object stays a valid Lua value but reads as none: checks
// give null and pushes give nil. Objects are pushed with the metatable of the most
// derived registered class of their run-time type.
//
// Type objects: a registered engine class as a script value ("Type" userdata).

#include "platform/engine/object.h"
#include "platform/script/detail/state_data.h"
#include "platform/script/lua.h"

namespace script {

namespace detail {
// The push of a live object that its state's main-thread read did not cover.
void PushObjectSlow(lua_State* L, engine::Object* object);
}

// Pushes the object's userdata; nil for null or destroyed objects. Inline: an
// object pushed often is held by a registry reference that the object's script
// slot names for one state, read here directly when L is that state's main thread
// (see CacheEntry in detail/state_data.h); everything else goes the slow way.
inline void PushObject(lua_State* L, engine::Object* object) {
  if (!object || object->destroyed()) [[unlikely]] {
    lua_pushnil(L);
    return;
  }
  const detail::LastMain& last = detail::tLastMain;
  uint64_t word = object->scriptSlot();
  if (last.L == L && static_cast<uint32_t>(word) == last.id) [[likely]] {
    lua_rawgeti(L, LUA_REGISTRYINDEX, static_cast<int>(word >> 32));
    return;
  }
  detail::PushObjectSlow(L, object);
}
template <class T>
void PushObject(lua_State* L, const engine::Ref<T>& ref) { PushObject(L, ref.Get()); }

// The object a userdata stands for: null for anything else, for destroyed objects
// and for unlinked userdata.
engine::Object* ToObject(lua_State* L, int index);
// The same, even when destroyed (identity tests, text forms).
engine::Object* ToRawObject(lua_State* L, int index);
// True when the value is an object userdata of this layer (live or not).
bool IsObjectUserdata(lua_State* L, int index);

namespace detail {
// The box of an object userdata of this layer, or null. The metatable proves the
// userdata is ours before its memory is read as a box (only object classes are in
// classByMeta; arrays are not).
inline ObjectBox* ToBox(lua_State* L, StateData& d, int index) {
  if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return nullptr;
  const void* meta = lua_topointer(L, -1);
  lua_settop(L, -2);
  if (!d.classByMeta.Find(meta)) return nullptr;
  return static_cast<ObjectBox*>(lua_touserdata(L, index));
}
[[noreturn]] void ObjectTypeError(lua_State* L, int index, const engine::Type& type);
// "{Type} is main thread only; use ThreadManager.RunM": a receiver reached from a
// pooled run.
[[noreturn]] void OffMainError(lua_State* L, const engine::Type& type);
}  // namespace detail

// Checked read: nil and destroyed objects give null; an object of another class or
// any other value raises "{T} expected, got {found}". Inline: every bound method
// checks its receiver here.
inline engine::Object* CheckObject(lua_State* L, int index, const engine::Type& type) {
  if (detail::tPooledRun) [[unlikely]] detail::OffMainError(L, type);
  if (detail::ObjectBox* box = detail::ToBox(L, detail::Data(L), index)) [[likely]] {
    engine::Object* o = box->object;
    if (!o || o->destroyed()) return nullptr;
    if (o->GetType().IsA(type)) [[likely]] return o;
  } else if (lua_isnoneornil(L, index)) {
    return nullptr;
  }
  detail::ObjectTypeError(L, index, type);
}
template <class T>
T* CheckObject(lua_State* L, int index) {
  return static_cast<T*>(CheckObject(L, index, T::StaticType()));
}

// Detaches a userdata from its object: it reads as none from then on, and the
// next push of the object makes a new userdata.
void UnlinkObject(lua_State* L, int index);

// "__eq" of object classes: exactly two arguments; true when both stand for the
// same object, or both for none (a destroyed object equals nil).
int ObjectEquals(lua_State* L);
// "__tostring" of object classes: the object's text form, "null" for none.
int ObjectToString(lua_State* L);

// Pushes the type object of a type; nil for null.
void PushType(lua_State* L, const engine::Type* type);
// The type of a type object, or null (also for nil).
const engine::Type* ToType(lua_State* L, int index);
// Checked: a type object (nil gives null) or raises "Type expected, got {found}".
const engine::Type* CheckType(lua_State* L, int index);

// The short name of any Lua value for messages: "nil", "number", "string",
// "table", a value type's name ("Vector3"), an object's class name
// ("Transform", also when destroyed), "function", "userdata", "thread".
std::string ShortTypeName(lua_State* L, int index);

}  // namespace script
