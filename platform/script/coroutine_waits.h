// platform/script/coroutine_waits.h
#pragma once
// Waits for Lua coroutines, run as engine routines on a host behaviour:
//
//   coroutine.start(f, ...)          -- runs f as a coroutine now, up to its first wait
//   coroutine.step()                 -- wait one frame
//   coroutine.wait(seconds)          -- wait scaled seconds
//   coroutine.waitforendofframe()    -- wait for the end of the frame
//   coroutine.waitforfixedupdate()   -- wait for the next fixed step
//
// A wait outside a coroutine is a Lua error. The coroutine is kept alive by a
// registry reference while it waits; an error in it after a wait is logged with
// its traceback. When the host is destroyed its routines stop and the waiting
// coroutines are released without resuming. Main thread only.

#include "platform/engine/behaviour.h"
#include "platform/script/lua.h"

namespace script {

void RegisterCoroutineWaits(lua_State* L, engine::Ref<engine::Behaviour> host);

}  // namespace script
