// game/script_target.h
#pragma once
// The target of the game's script functions that act on a scene object: the first
// argument taken as an object; a live component stands for its scene object, a live
// scene object for itself, anything else (nil, other values, destroyed objects) for
// none. Main thread only.

#include "platform/engine/game_object.h"
#include "platform/script/lua.h"

namespace orlith {

engine::GameObject* ScriptTarget(lua_State* L, int index);

}  // namespace orlith
