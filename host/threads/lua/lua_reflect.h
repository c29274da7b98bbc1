// host/threads/lua/lua_reflect.h
#pragma once
// LuaReflect: the global table "CS", late-bound access for scripts to framework
// types that have no generated binding, through the engine's reflection registry:
// typed numbers (Byte .. Float), CreateInstance, static and instance calls, fields
// and properties. Main state, main thread.
//
// Usage faults, an unknown type and a missing target are warnings (the call gives
// nothing); reflection errors (no fitting member, a wrong value, a member that threw)
// are Lua errors with the error's message, and so is an argument with no conversion
// to its slot (named by position, member and what it is). Typed numbers are boxed
// engine values of exactly their type, so they keep it into calls; a plain Lua
// number arrives as a Double. Scene objects and components are made by their own
// makers, so CreateInstance refuses their types with a Lua error.

#include <cstdint>

#include "platform/engine/value.h"
#include "platform/script/lua.h"

namespace orlith {

struct LuaReflect {
  // Adds the functions to the table "CS" of L, making it when it does not exist.
  static void Register(lua_State* L);

  // The typed-number rule: truncated toward zero to 64 bits, then the target's low
  // bits; NaN, infinities and magnitudes of 2^63 or more give 0. Float rounds.
  static engine::Value TypedNumber(engine::TypeCode code, double number);
};

}  // namespace orlith
