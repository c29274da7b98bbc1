// host/lua/web_extend.h
#pragma once
// LuaWebExtend: the script host's members of Engine.WebRequest: plain downloads,
// requests for packages, textures and audio clips, and read-only properties for
// progress, received data and the error tests of EngineExtend. Called by LuaBinder
// while the class is open, last before it closes. docs/web-requests.md describes
// them. Main thread only.

#include "platform/script/lua.h"

namespace orlith {

struct LuaWebExtend {
  static void Register(lua_State* L);
};

}  // namespace orlith
