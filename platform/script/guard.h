// platform/script/guard.h
#pragma once
// Bridging errors between C++ and Lua in bound functions.
//
// LuaJIT unwinds C++ frames in both directions, so a Lua error raised inside a
// bound function runs its destructors. A C++ exception that reached a Lua pcall
// would arrive as the bare text "C++ exception", so every bound function runs
// behind Guarded<F>: an exception becomes a Lua error carrying its message, and is
// recorded as the state's last native error (the cause of a later ScriptError).
// A Lua error passing through is foreign to C++ and is rethrown untouched. It is told
// apart by its empty std::current_exception(), never by reading a C++ exception
// header: a foreign exception has none, and the bytes where one would be belong to
// whatever lies before the VM's own error object.

#include <exception>
#include <string_view>

#include "platform/script/lua.h"

namespace script {

namespace detail {
// Inside a catch block: records a C++ exception and pushes its message. False, with
// nothing pushed, for a foreign exception (a Lua error unwinding), which the caller
// rethrows.
[[nodiscard]] bool PushCurrentException(lua_State* L);
// The function kept as upvalue 1 of a Guard closure.
int GuardClosure(lua_State* L);
}  // namespace detail

// A bound function with C++ exceptions turned into Lua errors; no upvalue needed.
template <lua_CFunction F>
int Guarded(lua_State* L) {
  try {
    return F(L);
  } catch (...) {
    if (!detail::PushCurrentException(L)) throw;  // a Lua error unwinding
  }
  return lua_error(L);
}

// Pushes f wrapped like Guarded, for functions known only at run time.
void PushGuarded(lua_State* L, lua_CFunction f);
// The same with `data` as the closure's second upvalue, which f reads with
// lua_touserdata(L, lua_upvalueindex(2)): one f serves many members.
void PushGuarded(lua_State* L, lua_CFunction f, void* data);

// Raises a Lua error with the message; never returns.
[[noreturn]] void RaiseError(lua_State* L, std::string_view message);

// Records e as the state's last native error (the cause of the next ScriptError).
void RecordNativeError(lua_State* L, std::exception_ptr e);
// Takes and clears the last native error.
std::exception_ptr TakeLastNativeError(lua_State* L);

}  // namespace script
