// game/lua_game_bind.h
#pragma once
// LuaGameBind: the game's own script bindings. The script host's binding step calls
// its static "Bind" by type name, through the utility library's registry, for each
// state it makes; RegisterType enters the type "LuaGameBind" (module "Game") there,
// its "Bind" taking one argument, the lua_State*. Bind registers, in the global
// module and in this order: "CS"'s functions (LuaGameUtil), "EF"'s (LuaGameEffect),
// the class "BU_Map". The two tables are reopened, never replaced: the host and the
// components fill them too. Main thread only.

#include "platform/script/lua.h"

namespace orlith {

struct LuaGameBind {
  static void Bind(lua_State* L);
  // Enters LuaGameBind into zorv::reflection's registry (once; repeating does nothing).
  static void RegisterType();

  static constexpr const char* kTypeName = "LuaGameBind";
  static constexpr const char* kModule = "Game";
};

}  // namespace orlith
