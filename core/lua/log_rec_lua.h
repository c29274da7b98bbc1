// core/lua/log_rec_lua.h
#pragma once
// The script table "LogRec" over core/log_rec.h: Start, Stop, Clear(days),
// Exists(day) -> boolean, GetStream(day [, compress]) -> a native array of bytes (the
// whole stream) or nil, and the read/write variables recDir, keepDay and singleSize.
// A wrong argument shape raises "invalid arguments to method: LogRec.<name>"; file
// errors reach the script as Lua errors. Main state only.

#include "platform/script/lua.h"

namespace orlith {

class LogRecLua {
 public:
  // Registers the table in the global module; the script host calls it once per
  // start at its place in the binding order.
  static void Register(lua_State* L);
};

}  // namespace orlith
