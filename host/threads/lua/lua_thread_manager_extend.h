// host/threads/lua/lua_thread_manager_extend.h
#pragma once
// LuaThreadManagerExtend: the script table "ThreadManager". Run(f, ...) runs f as a
// coroutine of the calling state on a pool thread (with a pause time first, the
// host's per-frame component stays off until it passes or the run ends); RunM calls
// a function on the main thread and gives its results; Sleep; isMain.
//
// Runs start in the next main-thread update, which also releases finished runs and
// closes idle worker states. A run holds its universe's lock (universe_lock.h) from
// start to end and gives it up only while it blocks (RunM's wait, Sleep), so the
// main thread waits at its next entry into that universe until the run ends or
// blocks. Engine objects are out of reach inside a run: use RunM.

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/engine/object.h"
#include "platform/script/lua.h"
#include "platform/script/state_handle.h"

namespace orlith {

class LuaThreadManagerExtend {
 public:
  // One run of a Lua function.
  class LuaTD : public engine::Object {
    ENGINE_OBJECT(LuaTD, engine::Object)

   public:
    enum Status : int32_t { kNew = 0, kRunning = 1, kFinished = 2, kReleased = 3 };
    LuaTD() = default;
    LuaTD(lua_State* thread, int ref, float stopMainDt, script::StateHandle state)
        : mLT(thread), mRef(ref), mStopMainDt(stopMainDt), state_(std::move(state)) {}

    bool isDone() const { return mStatus.load() >= kFinished; }
    // The pause end lies after the real time since start-up.
    bool isMainEnabled() const;
    int32_t status() const { return mStatus.load(); }
    // The state is being disposed: a RunM wait of this run ends with an error.
    bool abandoned() const { return abandoned_.load(); }

   private:
    friend class LuaThreadManagerExtend;
    lua_State* mLT = nullptr;
    int mRef = 0;
    float mStopMainDt = 0;
    std::atomic<float> mStopMainTime{0};
    std::atomic<int32_t> mStatus{kNew};
    script::StateHandle state_;        // the state of the coroutine's universe
    std::atomic<bool> abandoned_{false};  // the state is going: a RunM wait ends
  };

  // Registers "ThreadManager" and "LuaTD", then subscribes Update once.
  static void Register(lua_State* L);
  // The per-frame step (main thread).
  static void Update();
  // The live records (a copy), for tests and the host.
  static std::vector<engine::Ref<LuaTD>> Records();
  // Forgets every record without touching their states (tests, after the state went).
  static void ResetForTests();
  // Waits for the runs in L's universe to end (its state is being disposed); a run
  // waiting in RunM gets a Lua error at once.
  static void WaitForRuns(lua_State* L);

 private:
  static bool Step(LuaTD& td);
  static void LuaRun(const engine::Ref<LuaTD>& td);
};

}  // namespace orlith
