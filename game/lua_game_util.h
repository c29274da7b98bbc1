// game/lua_game_util.h
#pragma once
// LuaGameUtil: the game's functions in the script table "CS", beside the host's:
//   CS.EnbCollider(target, enabled)  switches the 3-D, then the 2-D colliders of the
//                                    target's own scene object (not its children)
//   CS.GetOldUserRec(path)           the old user-record file as text (old_user_rec.h),
//                                    nil when it is missing, empty or damaged
// A component by declaration only: the functions are static and hold no state.
// Main thread only.

#include "platform/engine/behaviour.h"
#include "platform/script/lua.h"

namespace orlith {

class LuaGameUtil : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(LuaGameUtil, engine::ScriptBehaviour)

 public:
  LuaGameUtil() = default;

  // Reopens "CS" (made when no one has yet) in the open module and adds the functions.
  static void Register(lua_State* L);
};

}  // namespace orlith
