// assets/packing/lua/pack_texture_lua.h
#pragma once
// The script class PackTexture: its operations, settings and materials as
// class-wide members. Add and Remove take a packable object: nil or a destroyed
// one gives false (Remove: nothing), any other value raises "invalid arguments to
// method: PackTexture.Add" (or ".Remove"). onPackTextureChanged takes a Lua
// function (or nil) called with the rebuild flag and reads back as that function.
// MATRIX_ZERO comes as a table with the nine fields m00..m22. Main state only.

#include "platform/script/lua.h"

namespace orlith {

struct PackTextureLua {
  static void Register(lua_State* L);
};

}  // namespace orlith
