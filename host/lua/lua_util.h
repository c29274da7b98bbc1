// host/lua/lua_util.h
#pragma once
// LuaUtil: the script table "CS" (time stamps, bit tests, Base64 to table, MD5, the
// byte scramble, gzip packing, enumeration conversions, destroying and testing
// engine objects) and helpers other bindings use. Forms and choices are in
// docs/script-tables.md. Main thread only, like every Lua call.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/byte_stream.h"
#include "platform/script/lua.h"

namespace orlith {

struct LuaUtil {
  // Opens "CS" in the global module and registers its functions.
  static void Register(lua_State* L);

  // A Lua string's text; none for anything else (texts always cross as Lua strings).
  static std::optional<std::string> AsString(lua_State* L, int index);
  // Up to `count` bytes (all when negative) from the stream's position; none when it
  // cannot be read ("Stream can not be read" warning) or yields nothing. The stream
  // is closed in every case, also when a read throws (the exception passes on).
  static std::optional<std::vector<uint8_t>> GetLuaByte(engine::ByteStream* stream, int64_t count);
  // "Compress" returning the Base64 text of the packed bytes; not entered in "CS".
  static int CompressToB64(lua_State* L);
};

}  // namespace orlith
