// platform/script/convert.h
#pragma once
// Convert<T>: one set of Lua conversions per C++ type, used by the typed binder
// (bind.h), delegates and typed calls. Each has Push (onto the stack), Check (a
// checked read that raises the layer's type error) and Is (the overload test).
//
// Numbers: integers truncate toward zero; 64-bit integers push as boxed Int64 /
// UInt64 values and read from boxes or numbers. Strings are raw bytes; a string
// read also takes a number. Engine objects push by run-time class (nil when none or
// destroyed) and read with the class check (nil gives null).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/engine/object.h"
#include "platform/script/checks.h"
#include "platform/script/objects.h"
#include "platform/script/reference.h"
#include "platform/script/value_types.h"

namespace script {

// Declared but not defined, so using a type without a specialization fails to compile. Enable lets
// a specialization cover a whole family of types through enable_if.
template <class T, class Enable = void>
struct Convert;

template <>
struct Convert<bool> {
  static void Push(lua_State* L, bool v) { lua_pushboolean(L, v); }
  static bool Check(lua_State* L, int i) { return CheckBoolean(L, i); }
  static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TBOOLEAN; }
};

// Covers integers of up to four bytes, which a double holds exactly, and enums of any size. bool
// is excluded because it has its own specialization and must not be read as a number.
template <class T>
struct Convert<T, std::enable_if_t<(std::is_integral_v<T> && !std::is_same_v<T, bool> && sizeof(T) <= 4) ||
                                   std::is_enum_v<T>>> {
  static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<double>(v)); }
  static T Check(lua_State* L, int i) {
    // An enum takes only a real number, while the integer branches below also take a numeric
    // string.
    if constexpr (std::is_enum_v<T>) {
      return static_cast<T>(CheckEnum(L, i));
    } else if constexpr (std::is_unsigned_v<T> && sizeof(T) == 4) {
      // The upper half of the unsigned range doesn't fit int32_t, so CheckInteger would cut
      // 3000000000 down to 2147483647. Here it is kept, while -5 gives 0 and 5e9 gives 4294967295.
      double n = CheckNumber(L, i);
      return n <= 0 ? 0 : n >= 4294967295.0 ? 0xffffffffu : static_cast<T>(n);
    } else {
      return static_cast<T>(CheckInteger(L, i));
    }
  }
  static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TNUMBER; }
};

template <>
struct Convert<int64_t> {
  // Boxed because a double is exact only up to 2^53: 9007199254740993 pushed as a number would
  // arrive as 9007199254740992.
  static void Push(lua_State* L, int64_t v) { PushInt64(L, v); }
  static int64_t Check(lua_State* L, int i) { return CheckInt64(L, i); }
  static bool Is(lua_State* L, int i) {
    int c = ValueTypeOf(L, i);
    // Either box matches whatever its sign, and so does a plain number. As the uint64_t test
    // forwards here, overloads that differ only in signedness can't be told apart by Is.
    return lua_type(L, i) == LUA_TNUMBER || c == ValueTypeCode::Int64 || c == ValueTypeCode::UInt64;
  }
};

template <>
struct Convert<uint64_t> {
  static void Push(lua_State* L, uint64_t v) { PushUInt64(L, v); }
  static uint64_t Check(lua_State* L, int i) { return CheckUInt64(L, i); }
  static bool Is(lua_State* L, int i) { return Convert<int64_t>::Is(L, i); }
};

template <class T>
struct Convert<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<double>(v)); }
  static T Check(lua_State* L, int i) { return static_cast<T>(CheckNumber(L, i)); }
  // Narrower than Check: the string "1.5" can be read as a number but doesn't match here, so a
  // string overload can claim it.
  static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TNUMBER; }
};

// Check copies the bytes, so the result may outlive the stack slot, unlike the string_view form
// below.
template <>
struct Convert<std::string> {
  static void Push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
  static std::string Check(lua_State* L, int i) { return std::string(CheckString(L, i)); }
  static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
};

// No copy is made: the view read here points at Lua's own string and must not be stored past the
// time that string stays on the stack.
template <>
struct Convert<std::string_view> {
  static void Push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
  static std::string_view Check(lua_State* L, int i) { return CheckString(L, i); }
  static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
};

// Push only: with no Check or Is, this type can be handed to Lua but not read back. The text ends
// at its first NUL, and a null pointer becomes nil.
template <>
struct Convert<const char*> {
  static void Push(lua_State* L, const char* v) { v ? lua_pushstring(L, v) : lua_pushnil(L); }
};

// A text that may be absent: nil both ways.
template <>
struct Convert<std::optional<std::string>> {
  static void Push(lua_State* L, const std::optional<std::string>& v) {
    v ? lua_pushlstring(L, v->data(), v->size()) : lua_pushnil(L);
  }
  static std::optional<std::string> Check(lua_State* L, int i) {
    auto s = CheckStringOrNil(L, i);
    // The text is copied out of Lua's memory here, and an empty string stays distinct from none.
    return s ? std::optional<std::string>(std::string(*s)) : std::nullopt;
  }
  static bool Is(lua_State* L, int i) { return lua_isnoneornil(L, i) || lua_type(L, i) == LUA_TSTRING; }
};

// Stamps out one specialization per value type. Push is qualified with script:: because the bare
// name would find the member itself and recurse without end. Is wants the exact type code, so nil
// or a Vector2 doesn't match a Vector3 parameter.
#define SCRIPT_VALUE_CONVERT(Type, CheckFn, Code)                             \
  template <>                                                                 \
  struct Convert<Type> {                                                      \
    static void Push(lua_State* L, const Type& v) { script::Push(L, v); }     \
    static Type Check(lua_State* L, int i) { return CheckFn(L, i); }          \
    static bool Is(lua_State* L, int i) { return ValueTypeOf(L, i) == Code; } \
  };
SCRIPT_VALUE_CONVERT(engine::Vector2, CheckVector2, ValueTypeCode::Vector2)
SCRIPT_VALUE_CONVERT(engine::Vector3, CheckVector3, ValueTypeCode::Vector3)
SCRIPT_VALUE_CONVERT(engine::Vector4, CheckVector4, ValueTypeCode::Vector4)
SCRIPT_VALUE_CONVERT(engine::Quaternion, CheckQuaternion, ValueTypeCode::Quaternion)
SCRIPT_VALUE_CONVERT(engine::Color, CheckColor, ValueTypeCode::Color)
SCRIPT_VALUE_CONVERT(engine::Ray, CheckRay, ValueTypeCode::Ray)
SCRIPT_VALUE_CONVERT(engine::Bounds, CheckBounds, ValueTypeCode::Bounds)
#undef SCRIPT_VALUE_CONVERT

template <class T>
struct Convert<T*, std::enable_if_t<std::is_base_of_v<engine::Object, T>>> {
  static void Push(lua_State* L, T* v) { PushObject(L, v); }
  static T* Check(lua_State* L, int i) { return CheckObject<T>(L, i); }
  static bool Is(lua_State* L, int i) {
    // nil fits every object class, so overloads that differ only in the class of an object
    // parameter all accept it.
    if (lua_isnoneornil(L, i)) return true;
    engine::Object* o = ToRawObject(L, i);
    // The null test must come first: a value that yields no object is a mismatch here, not an
    // error. The run-time type is then compared with T's.
    return o && o->GetType().IsA(T::StaticType());
  }
};

// Goes through the same object push and class check as T*, so a parameter can change between the
// two forms without scripts seeing a difference.
template <class T>
struct Convert<engine::Ref<T>> {
  static void Push(lua_State* L, const engine::Ref<T>& v) { PushObject(L, v.Get()); }
  static engine::Ref<T> Check(lua_State* L, int i) { return engine::Ref<T>(CheckObject<T>(L, i)); }
  static bool Is(lua_State* L, int i) { return Convert<T*>::Is(L, i); }
};

template <>
struct Convert<const engine::Type*> {
  static void Push(lua_State* L, const engine::Type* v) { PushType(L, v); }
  static const engine::Type* Check(lua_State* L, int i) { return CheckType(L, i); }
  static bool Is(lua_State* L, int i) { return lua_isnoneornil(L, i) || ToType(L, i) != nullptr; }
};

// A null handle and nil stand for each other. CheckDelegate depends on this: nil gives a null
// handle and so an empty delegate.
template <>
struct Convert<LuaFunctionPtr> {
  static void Push(lua_State* L, const LuaFunctionPtr& v) { v ? v->Push(L) : lua_pushnil(L); }
  static LuaFunctionPtr Check(lua_State* L, int i) {
    if (lua_isnoneornil(L, i)) return nullptr;
    // Tested before a handle is made, so ToLuaFunction is reached only with a function in the
    // slot.
    if (lua_type(L, i) != LUA_TFUNCTION) TypeError(L, i, "function");
    return ToLuaFunction(L, i);
  }
  static bool Is(lua_State* L, int i) { return lua_isnoneornil(L, i) || lua_type(L, i) == LUA_TFUNCTION; }
};

// Delegate pushes its self table through here. A missing table still pushes nil, so the arguments
// after it keep their positions.
template <>
struct Convert<LuaTablePtr> {
  static void Push(lua_State* L, const LuaTablePtr& v) { v ? v->Push(L) : lua_pushnil(L); }
  static LuaTablePtr Check(lua_State* L, int i) {
    if (lua_isnoneornil(L, i)) return nullptr;
    if (lua_type(L, i) != LUA_TTABLE) TypeError(L, i, "table");
    return ToLuaTable(L, i);
  }
  static bool Is(lua_State* L, int i) { return lua_isnoneornil(L, i) || lua_type(L, i) == LUA_TTABLE; }
};

// Strips the reference, then the outer const, so const std::string& selects the std::string
// specialization. A const behind a pointer stays: const char* remains const char*.
template <class T>
using Plain = std::remove_cv_t<std::remove_reference_t<T>>;

// Pushes any convertible value.
template <class T>
void Push(lua_State* L, const T& v) {
  Convert<Plain<T>>::Push(L, v);
}
// nullptr has a type of its own with no Convert, so the template above couldn't push it.
inline void Push(lua_State* L, std::nullptr_t) { lua_pushnil(L); }
// Needed for string literals: the template would deduce an array such as char[4], which has no
// Convert. A non-template overload wins the tie, and the literal decays to a pointer.
inline void Push(lua_State* L, const char* v) { Convert<const char*>::Push(L, v); }

// Returns by value even when T is a reference, so the caller never gets a reference into the
// converter. Views and pointers still depend on what they point to.
template <class T>
Plain<T> Check(lua_State* L, int index) {
  return Convert<Plain<T>>::Check(L, index);
}

}  // namespace script
