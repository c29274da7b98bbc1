// platform/script/value_types.h
#pragma once
// Value types: small engine structs that cross into Lua as tables of the layer's
// own Lua modules (run by LuaState::Start) and back as structs. A table's code
// comes from its metatable, registered by the module (ValueType.Register).
//
// Codes 1 to 12 are the layer's; 13 and up come from outside through hooks
// (InstallValueType), as the rectangle does with code 13.

#include <cstdint>
#include <string>
#include <typeindex>

#include "platform/engine/math/bounds.h"
#include "platform/engine/math/color.h"
#include "platform/engine/math/quaternion.h"
#include "platform/engine/math/ray.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/value.h"
#include "platform/script/detail/state_data.h"
#include "platform/script/lua.h"

namespace script {

namespace ValueTypeCode {
inline constexpr int None = 0;
inline constexpr int Vector3 = 1;
inline constexpr int Quaternion = 2;
inline constexpr int Vector2 = 3;
inline constexpr int Color = 4;
inline constexpr int Vector4 = 5;
inline constexpr int Ray = 6;
inline constexpr int Bounds = 7;
inline constexpr int Touch = 8;
inline constexpr int LayerMask = 9;
inline constexpr int RaycastHit = 10;
inline constexpr int Int64 = 11;
inline constexpr int UInt64 = 12;
inline constexpr int Rect = 13;
inline constexpr int Max = 31;
}  // namespace ValueTypeCode

// The code of the value at index (0 when it is no value type).
int ValueTypeOf(lua_State* L, int index);
// The name of a code for messages ("Vector3", "Rect"); empty when unknown.
std::string ValueTypeName(lua_State* L, int code);

void Push(lua_State* L, const engine::Vector2& v);
void Push(lua_State* L, const engine::Vector3& v);
void Push(lua_State* L, const engine::Vector4& v);
void Push(lua_State* L, const engine::Quaternion& q);
void Push(lua_State* L, const engine::Color& c);
void Push(lua_State* L, const engine::Ray& r);
void Push(lua_State* L, const engine::Bounds& b);
void PushLayerMask(lua_State* L, int32_t mask);

// Checked reads: the value must carry the type's code, else a type error naming it.
engine::Vector2 CheckVector2(lua_State* L, int index);
engine::Vector3 CheckVector3(lua_State* L, int index);
engine::Vector4 CheckVector4(lua_State* L, int index);
engine::Quaternion CheckQuaternion(lua_State* L, int index);
engine::Color CheckColor(lua_State* L, int index);
engine::Ray CheckRay(lua_State* L, int index);
engine::Bounds CheckBounds(lua_State* L, int index);
// A LayerMask value or a number.
int32_t CheckLayerMask(lua_State* L, int index);

// 64-bit integers, boxed (codes 11 and 12) so no precision is lost.
void PushInt64(lua_State* L, int64_t v);
void PushUInt64(lua_State* L, uint64_t v);
// A boxed 64-bit value of either sign, or a number (truncated).
int64_t CheckInt64(lua_State* L, int index);
uint64_t CheckUInt64(lua_State* L, int index);

// Hooks for an outside value type T with its own Lua representation.
template <class T>
struct ValueTypeHooks {
  void (*push)(lua_State*, const T&) = nullptr;
  T (*check)(lua_State*, int) = nullptr;        // checked read (raises on a mismatch)
  T (*to)(lua_State*, int) = nullptr;           // plain read
  bool (*isType)(lua_State*, int) = nullptr;    // the value is a T
  bool (*isNullOrType)(lua_State*, int) = nullptr;
};

namespace detail {
void InstallHook(lua_State* L, int code, ValueTypeHook hook);
const ValueTypeHook* FindHook(lua_State* L, std::type_index type);
const ValueTypeHook* FindHook(lua_State* L, int code);
}  // namespace detail

// Installs T as value type `code` (13 and up) in this state, named `name` in type
// errors. Push/Check/To/Is below then work for T, and when T is an engine value
// type (engine::Rect), the generic conversions of any.h use push and to.
template <class T>
void InstallValueType(lua_State* L, int code, std::string name, const ValueTypeHooks<T>& hooks) {
  detail::ValueTypeHook h;
  h.name = std::move(name);
  h.type = typeid(T);
  h.push = reinterpret_cast<void*>(hooks.push);
  h.check = reinterpret_cast<void*>(hooks.check);
  h.to = reinterpret_cast<void*>(hooks.to);
  h.isType = hooks.isType;
  h.isNullOrType = hooks.isNullOrType;
  if constexpr (engine::ValueConvertible<T>) {
    // The generic read (any.h) gives the plain read as an engine value.
    if (hooks.to) {
      h.toValue = [](lua_State* state, int index) {
        const detail::ValueTypeHook* self = detail::FindHook(state, typeid(T));
        return engine::Value(reinterpret_cast<T (*)(lua_State*, int)>(self->to)(state, index));
      };
    }
  }
  detail::InstallHook(L, code, std::move(h));
}

// Throws std::logic_error when T has no hooks in this state.
template <class T>
void PushValue(lua_State* L, const T& value) {
  const detail::ValueTypeHook* h = detail::FindHook(L, typeid(T));
  if (!h || !h->push) throw std::logic_error("no value type installed for this type");
  reinterpret_cast<void (*)(lua_State*, const T&)>(h->push)(L, value);
}
template <class T>
T CheckValue(lua_State* L, int index) {
  const detail::ValueTypeHook* h = detail::FindHook(L, typeid(T));
  if (!h || !h->check) throw std::logic_error("no value type installed for this type");
  return reinterpret_cast<T (*)(lua_State*, int)>(h->check)(L, index);
}
template <class T>
T ToValue(lua_State* L, int index) {
  const detail::ValueTypeHook* h = detail::FindHook(L, typeid(T));
  if (!h || !h->to) throw std::logic_error("no value type installed for this type");
  return reinterpret_cast<T (*)(lua_State*, int)>(h->to)(L, index);
}
// The type test of an installed type (false when none).
bool IsValueType(lua_State* L, int index, int code);
bool IsNullOrValueType(lua_State* L, int index, int code);

namespace detail {
// Runs the value-type modules and registers the native parts (ValueType table,
// Int64/UInt64). Part of LuaState::Start.
void OpenValueTypes(lua_State* L);
// Creates the global ValueType table (Register and the codes) if missing.
void OpenValueTypeTable(lua_State* L);
}  // namespace detail

}  // namespace script
