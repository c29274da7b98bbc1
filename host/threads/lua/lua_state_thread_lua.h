// host/threads/lua/lua_state_thread_lua.h
#pragma once
// The script class "LuaStateThread" (worker script states, lua_state_thread.h) in
// the main state, and the four globals of every worker state: "RunOnMain",
// "RunOnMainAsync", "GetData", "SetData". The class is registered once at start-up
// from the host's list of bindings; the globals are set by a state's first run, on
// the pool thread that runs it.

#include "platform/script/lua.h"

namespace orlith {

struct LuaStateThreadLua {
  // Registers the class in the global module of L (the main state).
  static void Register(lua_State* L);
  // Sets the worker globals in a worker state.
  static void SetWorkerGlobals(lua_State* L);
};

}  // namespace orlith
