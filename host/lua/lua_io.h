// host/lua/lua_io.h
#pragma once
// LuaIO: the script table "File": reading and writing files in the plain, packed and
// checksum forms of the file helper, copying, moving and deleting files and
// folders, listing folders and path-name helpers. Paths are used as the script
// gives them: the scripts are checked by the script host's signed manifest, and
// opening what they name is this table's job. Forms and choices are in
// docs/script-tables.md. Main thread only.

#include "platform/script/lua.h"

namespace orlith {

struct LuaIO {
  static void Register(lua_State* L);
};

}  // namespace orlith
