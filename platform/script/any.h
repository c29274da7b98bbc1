// platform/script/any.h
#pragma once
// The generic conversion: any Lua value to a C++ value and any engine::Value to Lua,
// for code that does not know the type it moves (reflection calls, data slots,
// callback parameters).
//
// ToAny, Lua -> C++:
//   nil, no value, thread      -> none
//   boolean, number, string    -> Bool, Double, String (raw bytes)
//   light userdata             -> Pointer (untyped)
//   engine object userdata     -> Object; destroyed or unlinked -> none
//   Int64 / UInt64 box         -> Int64 / UInt64
//   type object                -> Pointer to the engine::Type
//   value-type table           -> Vector2/3/4, Quaternion, Color, Bounds; outside value
//                                 types through their hooks (Rect for code 13); value
//                                 types without an engine form stay table handles
//   native array               -> List of its elements
//   boxed engine::Value        -> that value
//   table, function            -> a handle (LuaTablePtr / LuaFunctionPtr), none in
//                                 plain stacks, which have no handles
//
// PushAny, C++ -> Lua, the reverse: none -> nil; booleans; numbers of up to 32 bits,
// Char, Single, Double, Decimal and enums -> numbers; Int64 / UInt64 -> boxes (no
// bits lost); DateTime -> an Int64 box of its ticks; String -> string; Object ->
// its userdata (nil when destroyed); math values -> value-type tables (Color32 as a
// Color); Rect -> through the installed hooks; List -> a native array of values;
// Pointer -> a type object for engine types, light userdata for untyped ones;
// Struct and typed pointers -> a box that reads back as the same value. A value with no Lua form pushes nil and logs.

#include "platform/engine/value.h"
#include "platform/script/convert.h"
#include "platform/script/reference.h"

namespace script {

// One Lua value held in C++: an engine value, or a handle of a table or function.
struct Any {
  engine::Value value;      // none for tables and functions
  LuaTablePtr table;        // set for a table without an engine form
  LuaFunctionPtr function;  // set for a function

  bool IsNone() const { return value.IsNone() && !table && !function; }
};

Any ToAny(lua_State* L, int index);
void PushAny(lua_State* L, const engine::Value& value);
void PushAny(lua_State* L, const Any& value);

// Pushes the value as a box that reads back (ToAny) as exactly that value, for
// values that must keep their type through Lua (a typed number for a reflection call).
void PushBoxed(lua_State* L, const engine::Value& value);

namespace detail {
// The value inside a boxed engine value (a pushed Struct), or null for anything else.
const engine::Value* ToValueBox(lua_State* L, int index);
}  // namespace detail

// The Lua type name of the value at index ("LUA_TNIL", "LUA_TTABLE", ...), for the
// messages that quote it; "LUA_TNIL" also for no value.
std::string_view LuaTypeName(lua_State* L, int index);

// engine::Value as an argument or result of bound functions: any Lua value that has
// an engine form; a table or a function raises "Value expected, got {found}".
template <>
struct Convert<engine::Value> {
  static void Push(lua_State* L, const engine::Value& v) { PushAny(L, v); }
  static engine::Value Check(lua_State* L, int i);
  static bool Is(lua_State* L, int i) {
    int t = lua_type(L, i);
    return t != LUA_TFUNCTION && (t != LUA_TTABLE || ValueTypeOf(L, i) != 0);
  }
};

template <>
struct Convert<Any> {
  static void Push(lua_State* L, const Any& v) { PushAny(L, v); }
  static Any Check(lua_State* L, int i) { return ToAny(L, i); }
  static bool Is(lua_State*, int) { return true; }
};

}  // namespace script
