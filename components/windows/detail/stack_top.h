// components/windows/detail/stack_top.h
#pragma once
// Sets a Lua stack back to the height it had when the guard was made, on every way
// out of the scope (the throw included).

#include "platform/script/lua.h"

namespace orlith::detail {

struct StackTop {
  explicit StackTop(lua_State* state) : L(state), top(lua_gettop(state)) {}
  StackTop(const StackTop&) = delete;
  StackTop& operator=(const StackTop&) = delete;
  ~StackTop() { lua_settop(L, top); }
  lua_State* L;
  int top;
};

}  // namespace orlith::detail
