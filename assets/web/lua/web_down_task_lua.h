// assets/web/lua/web_down_task_lua.h
#pragma once
// The script class WebDownTask: the constructor New(url, path, block), Reset, and
// the properties url, path, block, processMsg (readable and writable), size (an
// Int64 value), sizekb, process, isDone (reading it advances the task one step),
// isTimeOut and error. Calls that fit no form raise "invalid arguments to method:
// WebDownTask.{member}"; New with other arguments raises "invalid arguments to ctor
// method: WebDownTask.New". A target path holding a NUL byte is refused with a
// warning (script::CheckPath): New gives nil and the path setter keeps the old
// path. The download host WebDown has no script interface.
// Main state only.

#include "platform/script/lua.h"

namespace orlith {

struct WebDownTaskLua {
  // Registers the class in the global module; the script host calls it once per
  // start from its binding list.
  static void Register(lua_State* L);
};

}  // namespace orlith
