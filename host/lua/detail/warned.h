// host/lua/detail/warned.h
#pragma once
// The "W" form of the script tables' functions: a C++ failure becomes a warning and
// a fixed result; a Lua error (a failed check of the binding layer) unwinds on to the
// script untouched, so only C++ exceptions are caught.

#include <exception>

#include "platform/engine/log.h"
#include "platform/script/lua.h"

namespace orlith::detail {

enum class WarnedResult { NoValue, Nil, False };

template <lua_CFunction F, WarnedResult R = WarnedResult::NoValue>
int Warned(lua_State* L) {
  const int top = lua_gettop(L);
  try {
    return F(L);
  } catch (const std::exception& e) {
    engine::Log::Warning(e.what());
  }
  lua_settop(L, top);
  if constexpr (R == WarnedResult::Nil) {
    lua_pushnil(L);
    return 1;
  } else if constexpr (R == WarnedResult::False) {
    lua_pushboolean(L, false);
    return 1;
  }
  return 0;
}

}  // namespace orlith::detail
