// host/lua/lua_str.h
#pragma once
// LuaStr: the script table "STR": UTF-16 lengths, BOM removal, similarity, the
// invisible-character test, UTF-8 and Base64 conversions, emoji filtering, encoding
// objects (Engine.Encoding), a Chinese-text test and "\u" decoding. Functions of the
// W kind log a C++ failure as a warning and give no value; E functions raise it.
// Forms and choices are in docs/script-tables.md. Main thread only.

#include "platform/script/lua.h"

namespace orlith {

struct LuaStr {
  static void Register(lua_State* L);
};

}  // namespace orlith
