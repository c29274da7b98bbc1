/*
 * Runs Lua functions as coroutines on pool threads and tracks each in a record that moves from new
 * to running, finished and released. Run only files a record; Update, on the main thread, starts
 * it through Step, and a later Update frees the coroutine after LuaRun has marked it finished. The
 * record list is changed under gLuaTdsLock, while the atomic status hands a record from one thread
 * to the other. RunM sends a call the opposite way, to the main thread, and WaitForRuns holds up a
 * state's teardown until its runs have ended.
 */
#include "host/threads/lua/lua_thread_manager_extend.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_set>

#include <fmt/format.h>

#include "core/thread_manager.h"
#include "host/lua_file_loader.h"
#include "host/lua_manager.h"
#include "host/threads/lua_state_thread.h"
#include "platform/engine/log.h"
#include "platform/engine/ticks.h"
#include "platform/engine/time.h"
#include "platform/script/any.h"
#include "platform/script/checks.h"
#include "platform/script/guard.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"
#include "platform/script/script_error.h"
#include "platform/script/stack.h"
#include "platform/script/state.h"
#include "platform/script/universe_lock.h"

namespace orlith {

using LuaTD = LuaThreadManagerExtend::LuaTD;

namespace {

// _LuaTds and _LuaTdsLock.
std::mutex gLuaTdsLock;
std::vector<engine::Ref<LuaTD>>& LuaTds() {
  static std::vector<engine::Ref<LuaTD>> list = [] {
    std::vector<engine::Ref<LuaTD>> v;
    v.reserve(8);
    return v;
  }();
  return list;
}
// The states whose teardown waits for their runs (one subscription each).
std::unordered_set<const script::LuaState*> gWatched;

// The record of the run on this thread, for RunM.
thread_local LuaTD* tRun = nullptr;

double Now() { return engine::Time::realtimeSinceStartup(); }

std::string Hex(const void* p) { return fmt::format("{:X}", reinterpret_cast<uintptr_t>(p)); }

std::string StatusText(int status) {
  std::string_view name = script::StatusName(status);
  return name.empty() ? std::to_string(status) : std::string(name);
}

// ---- the table "ThreadManager"

int Run(lua_State* L) {
  int n = lua_gettop(L);
  if (n == 0) script::RaiseError(L, "ThreadManager.Run(f, ...) arg 1 must be function, not LUA_TNIL");
  float pause = 0;
  if (lua_type(L, 1) == LUA_TNUMBER) {
    if (lua_type(L, 2) != LUA_TFUNCTION) {
      script::RaiseError(L, "ThreadManager.Run(sm, f, ...) arg 2 must be function, not " +
                                std::string(script::LuaTypeName(L, 2)));
    }
    pause = static_cast<float>(lua_tonumber(L, 1));
    // Run(0.5, f, 10) starts with n = 3; with the pause removed, f is in slot 1 and n = 2 covers f
    // and its argument.
    lua_remove(L, 1);
    --n;
  } else if (lua_type(L, 1) != LUA_TFUNCTION) {
    script::RaiseError(L, "ThreadManager.Run(f, ...) arg 1 must be function, not " +
                              std::string(script::LuaTypeName(L, 1)));
  }
  std::shared_ptr<script::LuaState> main = LuaManager::mainState();
  if (!main || !main->IsOpen()) script::RaiseError(L, "ThreadManager.Run(f, ...) LuaState is invalid");
  // Only the main state's own handle is tied to the main thread: a run's coroutine has another
  // handle, so a run may start further runs.
  if (L == main->L() && !ThreadManager::onMainThread()) {
    script::RaiseError(L, "ThreadManager.Run(f, ...) LuaState must run in MainThread");
  }
  script::LuaState* owner = script::LuaState::From(L);
  if (!owner) script::RaiseError(L, "ThreadManager.Run(f, ...) LuaState is invalid");
  lua_State* co = lua_newthread(L);
  if (!co || lua_gettop(L) != n + 1) script::RaiseError(L, "ThreadManager.Run(f, ...) create luathread failed");
  // The reference is taken here: until then nothing but its own stack would hold the
  // coroutine, and a collection before the next frame would free it.
  int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_xmove(L, co, n);
  auto td = engine::New<LuaTD>(co, ref, pause, owner->Handle());
  if (!gWatched.count(owner)) {
    gWatched.insert(owner);
    lua_State* universe = owner->L();
    // One subscription per state. The entry is erased again in the callback, so a later state at
    // the same address gets its own.
    owner->OnDestroyed().Add([universe, owner] {
      LuaThreadManagerExtend::WaitForRuns(universe);
      gWatched.erase(owner);
    });
  }
  {
    std::lock_guard hold(gLuaTdsLock);
    LuaTds().push_back(td);
  }
  script::PushObject(L, td);
  return 1;
}

// The main-thread step of RunM: calls the function on the caller's own stack.
int RunOnCaller(lua_State* L, int nargs) {
  int base = lua_gettop(L) - nargs;  // the function
  if (lua_pcall(L, nargs, LUA_MULTRET, 0) != 0) {
    std::string text = script::ErrorText(L);
    lua_settop(L, base - 1);
    throw script::ScriptError(text, script::TakeLastNativeError(L));
  }
  // With f in slot 1 and two arguments, base is 1; three results then fill slots 1 to 3 and the
  // count is 3 - 1 + 1 = 3.
  return lua_gettop(L) - base + 1;
}

int RunM(lua_State* L) {
  int n = lua_gettop(L);
  if (n == 0 || lua_type(L, 1) != LUA_TFUNCTION) {
    script::RaiseError(L, "ThreadManager.RunM(f, ...) arg 1 must be function, not " +
                              std::string(script::LuaTypeName(L, 1)));
  }
  std::shared_ptr<script::LuaState> main = LuaManager::mainState();
  if (!main || !main->IsOpen()) script::RaiseError(L, "ThreadManager.RunM(t.f, ...) LuaState can not find");
  if (ThreadManager::onMainThread()) return RunOnCaller(L, n - 1);

  // Off the main thread: the main thread runs it on this stack while this thread
  // waits with the universe given up. A wait that runs out withdraws the call, so
  // it never runs later under the caller.
  engine::Value count;
  {
    script::BlockingSection blocking;
    // tRun is copied here because it is thread-local: read inside the call, it would be the main
    // thread's. The results stay on L's stack and only their count crosses.
    count = ThreadManager::RunOnMainThreadOrWithdraw(
        [L, n, td = tRun](std::span<const engine::Value>) {
          // Tested before the guard, so a call met during teardown ends without entering Lua.
          if (td && td->abandoned()) throw std::runtime_error("the Lua state is being disposed");
          script::UniverseGuard universe(L);
          return engine::Value(static_cast<int32_t>(RunOnCaller(L, n - 1)));
        },
        {});
  }
  std::optional<int32_t> results = count.To<int32_t>();
  if (!results) script::RaiseError(L, "ThreadManager.RunM(f, ...) main thread call failed or timed out");
  return *results;
}

int Sleep(lua_State* L) {
  if (lua_gettop(L) != 1) return 0;
  int32_t ms = script::CheckInteger(L, 1);
  if (ms > 0) {
    script::BlockingSection blocking;
    engine::SleepMs(ms);
  }
  return 0;
}

int IsMain(lua_State* L) {
  lua_pushboolean(L, ThreadManager::onMainThread());
  return 1;
}

int IsDone(lua_State* L) {
  if (lua_gettop(L) != 1) {
    lua_pushboolean(L, 1);
    return 1;
  }
  auto* td = static_cast<LuaTD*>(script::ToObject(L, 1));
  if (!td || !td->IsA<LuaTD>()) script::TypeError(L, 1, "LuaTD");
  lua_pushboolean(L, td->isDone());
  return 1;
}

}  // namespace

// Zero means no pause. A run started at 10 with a pause of 2 stores 12, and the answer turns false
// once the clock reads 12.
bool LuaTD::isMainEnabled() const { return mStopMainTime.load() > Now(); }

// ---- the worker body

void LuaThreadManagerExtend::LuaRun(const engine::Ref<LuaTD>& td) {
  // Declared outside the try block, so it fires after UniverseHold has let go. Once the status
  // reads finished, Step may free the coroutine, so nothing here may touch it later.
  struct End {
    LuaTD& td;
    ~End() {
      td.mStopMainTime.store(0);
      td.mStatus.store(LuaTD::kFinished);
    }
  } end{*td};
  lua_State* co = td->mLT;
  try {
    script::UniverseHold hold(co);
    tRun = td.Get();
    const std::string handle = Hex(co);
    engine::Log::Warning("thread " + handle + " begin :" + StatusText(lua_status(co)));
    // The function lies below its arguments, hence the minus one. It is called by pcall rather
    // than resumed, so it cannot yield out of the run.
    int status = lua_pcall(co, lua_gettop(co) - 1, LUA_MULTRET, 0);
    if (status != 0) {
      engine::Log::Error("thread " + handle + " err :" + StatusText(status));
      engine::Log::Error(script::ErrorText(co));
    }
    lua_settop(co, 0);
    engine::Log::Warning("thread " + handle + " end :" + StatusText(lua_status(co)));
    // The pool thread serves other work later, and RunM there must not find this record.
    tRun = nullptr;
  } catch (const std::exception& e) {
    tRun = nullptr;
    // Nothing that leaves a worker body may end the process.
    engine::Log::Exception(e);
  }
}

// ---- the per-frame update

bool LuaThreadManagerExtend::Step(LuaTD& td) {
  switch (td.mStatus.load()) {
    case LuaTD::kNew: {
      lua_State* L = td.state_.L();
      if (!td.mLT || td.mRef == 0 || !L) {
        engine::Log::Error("ThreadManager.Run(t.f, ...) ref invalid");
        td.mStatus.store(LuaTD::kReleased);
        return true;
      }
      // Marked before queueing: from here the main thread locks its entries.
      script::MarkShared(L, true);
      // Set before queueing, because a short run can finish before ThreadManager::Run returns; a
      // later store would overwrite finished and the record would never be released.
      td.mStatus.store(LuaTD::kRunning);
      if (td.mStopMainDt > 0) td.mStopMainTime.store(static_cast<float>(Now() + td.mStopMainDt));
      // This reference keeps the record alive until the pool is through with it, even if the list
      // drops it.
      engine::Ref<LuaTD> self(&td);
      if (!ThreadManager::Run([self](const engine::Value&) { LuaRun(self); })) {
        {
          script::UniverseGuard universe(L);
          luaL_unref(L, LUA_REGISTRYINDEX, td.mRef);
        }
        td.mRef = 0;
        td.mLT = nullptr;
        td.mStopMainTime.store(0);
        td.mStatus.store(LuaTD::kReleased);
        engine::Log::Error("ThreadManager.Run(t.f, ...) the thread pool refused the run");
        return true;
      }
      return false;
    }
    case LuaTD::kRunning:
      return false;
    case LuaTD::kFinished: {
      if (lua_State* L = td.state_.L(); L && td.mRef != 0) {
        script::UniverseMutex* lock = script::UniverseLockOf(L);
        // TryLock, since another run may hold the universe for long and a frame must not wait for
        // it.
        if (lock && !lock->TryLock()) return false;  // busy: next frame
        luaL_unref(L, LUA_REGISTRYINDEX, td.mRef);
        if (lock) lock->Unlock();
      }
      td.mRef = 0;
      // Without its registry reference the coroutine can be collected, so the handle must not be
      // used again.
      td.mLT = nullptr;
      td.mStatus.store(LuaTD::kReleased);
      return true;
    }
    default:
      return true;
  }
}

void LuaThreadManagerExtend::Update() {
  try {
    std::unique_lock hold(gLuaTdsLock, std::defer_lock);
    if (!LuaTds().empty() && hold.try_lock()) {
      auto& list = LuaTds();
      std::unordered_set<lua_State*> before, kept;
      bool paused = false;
      // Backwards, so that erasing index 1 of three only shifts the entry already visited at index
      // 2.
      for (size_t i = list.size(); i-- > 0;) {
        LuaTD& td = *list[i];
        if (lua_State* L = td.state_.L()) before.insert(L);
        if (Step(td)) {
          list.erase(list.begin() + static_cast<long>(i));
          continue;
        }
        if (lua_State* L = td.state_.L()) kept.insert(L);
        if (td.isMainEnabled()) paused = true;
      }
      // A universe without runs goes back to taking no locks.
      for (lua_State* L : before) {
        // With two runs in one universe and one released, the handle is in both sets and the
        // universe stays shared.
        if (!kept.count(L)) script::MarkShared(L, false);
      }
      hold.unlock();
      // A finished run has its pause time set to zero, so the frame that drops the last record
      // still gets here and enables the component.
      if (LuaManager* host = LuaManager::Instance()) host->set_enabled(!paused);
    }
    LuaStateThread::CheckAlive();
    LuaFileLoader::RefreshSubDir();
  } catch (const std::exception& e) {
    // Never ends the subscriber pass.
    engine::Log::Exception(e);
  }
}

void LuaThreadManagerExtend::WaitForRuns(lua_State* L) {
  // Copied so the list lock is free during the wait: a run that calls ThreadManager.Run needs that
  // lock to get to its end.
  std::vector<engine::Ref<LuaTD>> mine;
  {
    std::lock_guard hold(gLuaTdsLock);
    for (const auto& td : LuaTds()) {
      if (td->state_.L() == L) mine.push_back(td);
    }
  }
  // The runs need the universe: the main thread gives it up while it waits.
  script::UniverseMutex* lock = script::UniverseLockOf(L);
  int depth = lock ? lock->UnlockAll() : 0;
  for (const auto& td : mine) {
    td->abandoned_.store(true);
    while (td->status() == LuaTD::kRunning) {
      ThreadManager::DrainQueue();  // a RunM waiting on the main thread ends here
      std::this_thread::yield();
    }
  }
  if (lock) lock->Relock(depth);
  std::lock_guard hold(gLuaTdsLock);
  auto& list = LuaTds();
  // Matches by state instead of by the copied list, so records added by a run during the wait go
  // too.
  list.erase(std::remove_if(list.begin(), list.end(), [L](const auto& td) { return td->state_.L() == L; }),
             list.end());
  for (const auto& td : mine) {
    // No luaL_unref here: the registry goes with the closing state. The released status also makes
    // isDone true for a holder of the record.
    td->mRef = 0;
    td->mLT = nullptr;
    td->mStatus.store(LuaTD::kReleased);
  }
  script::MarkShared(L, false);
}

std::vector<engine::Ref<LuaTD>> LuaThreadManagerExtend::Records() {
  std::lock_guard hold(gLuaTdsLock);
  return LuaTds();
}

void LuaThreadManagerExtend::ResetForTests() {
  std::lock_guard hold(gLuaTdsLock);
  LuaTds().clear();
  gWatched.clear();
}

void LuaThreadManagerExtend::Register(lua_State* L) {
  script::Registrar r(L);
  r.BeginModule();
  r.BeginStaticLib("ThreadManager");
  r.Function<&Run>("Run");
  r.Function<&RunM>("RunM");
  r.Function<&Sleep>("Sleep");
  r.StaticProperty("isMain", IsMain);
  r.EndStaticLib();
  r.BeginClass<LuaTD>("LuaTD");
  r.Metamethod("__eq", LuaManager::op_Equality);
  r.Metamethod("__tostring", script::ObjectToString);
  r.Property("isDone", IsDone);
  r.EndClass();
  r.EndModule();
  // Removing first keeps a single subscription when Register is called again for a new state.
  ThreadManager::RemoveMainThreadUpdate(&LuaThreadManagerExtend::Update);
  ThreadManager::AddMainThreadUpdate(&LuaThreadManagerExtend::Update);
}

}  // namespace orlith

ENGINE_DEFINE_TYPE(orlith::LuaThreadManagerExtend::LuaTD, "LuaTD", "Orlith")
