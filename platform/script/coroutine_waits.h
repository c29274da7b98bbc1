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
// Only a coroutine made by coroutine.start may wait; a wait anywhere else is a Lua
// error. The host resumes a coroutine only when it starts it and when a wait it
// scheduled ends while the coroutine is still parked in that wait: a script that
// resumes a waiting coroutine itself (coroutine.resume, which this replaces with a
// form that keeps track) ends that wait early, and the host then leaves it alone.
// A started coroutine that is left parked in a plain coroutine.yield is the script's
// to resume; one never resumed logs one warning when it is collected (or the state
// closes).
//
// The coroutine is kept alive by a registry reference while it waits; an error in
// it after a wait is logged with its traceback. When the host is destroyed its
// routines stop and the waiting coroutines are released without resuming. Main
// thread only.

#include "platform/engine/behaviour.h"
#include "platform/script/lua.h"

namespace script {

void RegisterCoroutineWaits(lua_State* L, engine::Ref<engine::Behaviour> host);

}  // namespace script
