// game/lua_game_effect.h
#pragma once
// LuaGameEffect: the game's function in the script table "EF", beside the
// components' motion functions:
//   EF.ShowSkill(target, skill[, isWestern])  shows the skill's name on the target's
//                                             banner (EFShowSkill)
// It acts only when called with 2 or 3 arguments, on a live target with a banner;
// anything else is silent. A component by declaration only. Main thread only.

#include "platform/engine/behaviour.h"
#include "platform/script/lua.h"

namespace orlith {

class LuaGameEffect : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(LuaGameEffect, engine::ScriptBehaviour)

 public:
  LuaGameEffect() = default;

  // Reopens "EF" (made when no one has yet) in the open module and adds the function.
  static void Register(lua_State* L);
};

}  // namespace orlith
