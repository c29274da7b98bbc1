#include "platform/script/guard.h"

#include <string>
#include <utility>

#include "platform/script/detail/state_data.h"
#include "platform/script/script_error.h"

namespace script {

namespace detail {

bool PushCurrentException(lua_State* L) {
  std::exception_ptr e = std::current_exception();
  if (!e) return false;  // foreign: C++ cannot hold it, only rethrow it
  RecordNativeError(L, e);
  try {
    std::rethrow_exception(e);
  } catch (const ScriptError& error) {
    // A failed call back into Lua: keep its text (it already has the traceback).
    lua_pushlstring(L, error.what(), std::char_traits<char>::length(error.what()));
  } catch (const std::exception& error) {
    lua_pushstring(L, error.what());
  } catch (...) {
    lua_pushliteral(L, "unknown native exception");
  }
  return true;
}

int GuardClosure(lua_State* L) {
  auto f = reinterpret_cast<lua_CFunction>(lua_touserdata(L, lua_upvalueindex(1)));
  try {
    return f(L);
  } catch (...) {
    if (!PushCurrentException(L)) throw;  // a Lua error unwinding
  }
  return lua_error(L);
}

}  // namespace detail

void PushGuarded(lua_State* L, lua_CFunction f) {
  lua_pushlightuserdata(L, reinterpret_cast<void*>(f));
  lua_pushcclosure(L, detail::GuardClosure, 1);
}

void PushGuarded(lua_State* L, lua_CFunction f, void* data) {
  lua_pushlightuserdata(L, reinterpret_cast<void*>(f));
  lua_pushlightuserdata(L, data);
  lua_pushcclosure(L, detail::GuardClosure, 2);
}

void RaiseError(lua_State* L, std::string_view message) {
  lua_pushlstring(L, message.data(), message.size());
  lua_error(L);
  __builtin_unreachable();
}

void RecordNativeError(lua_State* L, std::exception_ptr e) {
  if (detail::StateData* d = detail::TryData(L)) d->lastError = std::move(e);
}

std::exception_ptr TakeLastNativeError(lua_State* L) {
  detail::StateData* d = detail::TryData(L);
  return d ? std::exchange(d->lastError, nullptr) : nullptr;
}

}  // namespace script
