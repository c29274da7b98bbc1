// components/effects/lua_effect.h
#pragma once
// LuaEffect: the scripts' global "EF", stateless functions that start and stop motion
// effects on scene objects: the tween package's ten tweens, the damped kick, the spin,
// clearing an object's tweens and reading its authored path. Every effect lives in a
// component on the target. Main thread only.

#include "platform/script/lua.h"

namespace orlith {

struct LuaEffect {
  // Opens "EF" (adding to what an earlier registration put there) and closes it.
  static void Register(lua_State* L);
};

}  // namespace orlith
