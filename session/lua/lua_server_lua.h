// session/lua/lua_server_lua.h
#pragma once
// The script class "LuaServer": configure, start and stop the session, send requests
// and function calls, bind the session table, read and tune the session's settings,
// and convert between Lua tables, JSON text and data objects. Argument and receiver
// faults raise Lua errors with the class's own messages (docs/session.md).
//
// The host registers it at its place in the binding list; Install fills that slot.
// Main thread, at start-up.

#include "platform/script/lua.h"

namespace orlith {

struct LuaServerLua {
  // Registers the class in the open module.
  static void Register(lua_State* L);
  // Fills the binding list's "LuaServer" slot with Register.
  static void Install();
};

}  // namespace orlith
