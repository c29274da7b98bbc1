// components/core/lua_cmp_hooks.h
#pragma once
// The four script hooks of the component classes (bind, dispose, container load,
// class test), set by "LuaCmp.Init". They live in the registry of the state that set
// them, so a state that closes takes them along and a new state starts with none.
// Main thread of that state.

#include "platform/script/lua.h"

namespace orlith {

enum class LuaCmpHook : int { Bind = 1, Dispose = 2, Load = 3, Is = 4 };

// Pushes the hook's function and returns true; false, with nothing pushed, when the
// state has none. Raw reads only: never raises.
bool PushLuaCmpHook(lua_State* L, LuaCmpHook hook);
bool HasLuaCmpHook(lua_State* L, LuaCmpHook hook);
// Sets the hook to the function at index, or clears it for nil.
void SetLuaCmpHook(lua_State* L, LuaCmpHook hook, int index);

}  // namespace orlith
