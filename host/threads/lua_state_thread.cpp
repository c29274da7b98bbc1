/*
 * Keeps a pool of separate Lua states that run script chunks on pool threads. Run claims a done
 * state, or makes a new one, and queues the chunk; Start moves the state from ready to running,
 * sets it up on its first run, executes the chunk and leaves it done with a fresh deadline.
 * CheckAlive closes done states whose deadline has passed, so a state is reused while work keeps
 * coming. gListLock guards the list of states, and lock_ guards a state's claim, its closing and
 * its data slot. CheckPassData decides which Lua values may pass between states.
 */
#include "host/threads/lua_state_thread.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <typeinfo>

#include <fmt/format.h>

#include "core/thread_manager.h"
#include "host/lua_file_loader.h"
#include "host/lua_manager.h"
#include "host/threads/lua/lua_state_thread_lua.h"
#include "platform/engine/log.h"
#include "platform/engine/ticks.h"
#include "platform/script/any.h"
#include "platform/script/guard.h"
#include "platform/script/loader.h"
#include "platform/script/script_error.h"
#include "platform/script/universe_lock.h"

namespace orlith {

namespace {

// The registry of live states, in creation order. Changed on the main thread,
// searched from pool threads (GetData, SetData).
std::mutex gListLock;
// Callers hold gListLock for as long as they use the reference.
std::vector<engine::Ref<LuaStateThread>>& StateList() {
  static std::vector<engine::Ref<LuaStateThread>> list = [] {
    std::vector<engine::Ref<LuaStateThread>> v;
    v.reserve(8);
    return v;
  }();
  return list;
}

// Now plus the lifetime, saturated: a script may set a lifetime of any size
// (1e12 seconds is 10^19 ticks), and a wrapped sum would close the state at once.
int64_t DeadlineAfter(int64_t lifeTime) {
  int64_t deadline = 0;
  // The builtin reports the overflow, and the sign of the lifetime tells which end was passed. In
  // range it is a plain sum: now 100 and lifetime 50 give 150.
  if (__builtin_add_overflow(engine::MonotonicTicks(), lifeTime, &deadline)) {
    return lifeTime > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  }
  return deadline;
}

// Ends a run however it leaves Start: done, and a new deadline.
struct RunEnd {
  std::atomic<int32_t>& status;
  std::atomic<int64_t>& deadTime;
  const std::atomic<int64_t>& lifeTime;
  ~RunEnd() {
    // The deadline goes first: CheckAlive tests for done and then reads the deadline, and must not
    // pair a done state with the old, expired one.
    deadTime.store(DeadlineAfter(lifeTime.load()));
    status.store(LuaStateThread::kDone);
  }
};

}  // namespace

LuaStateThread::LuaStateThread() {
  mDeadTime.store(DeadlineAfter(mLifeTime.load()));
}

LuaStateThread::~LuaStateThread() = default;

// ---------------------------------------------------------------------------
// pool

engine::Ref<LuaStateThread> LuaStateThread::Acquire() {
  {
    std::lock_guard hold(gListLock);
    for (const auto& state : StateList()) {
      // Reset on each turn, because a failed exchange overwrites it with the status it found.
      int32_t expected = kDone;
      if (state->mStatus.compare_exchange_strong(expected, kReady)) return state;
    }
  }
  // Made without the list lock, so pool threads calling GetData or SetData are not held up
  // meanwhile.
  auto state = engine::New<LuaStateThread>();
  std::lock_guard hold(gListLock);
  StateList().push_back(state);
  return state;
}

engine::Ref<LuaStateThread> LuaStateThread::Run(std::string text) {
  engine::Ref<LuaStateThread> state = Acquire();
  // The lambda's reference keeps the state alive until the run is over, whatever becomes of the
  // caller's.
  bool queued = ThreadManager::Run(
      [state](const engine::Value& script) {
        // Nothing that leaves a worker body may end the process.
        try {
          state->Start(script);
        } catch (const script::ScriptError& e) {
          engine::Log::Error(e.what());
        } catch (const std::exception& e) {
          engine::Log::Exception(e);
        }
      },
      engine::Value(std::move(text)));
  if (!queued) {
    // The pool refused: the claim is given back so the state is not stuck ready.
    engine::Log::Error("LuaStateThread run failed");
    state->mStatus.store(kDone);
  }
  return state;
}

void LuaStateThread::CheckAlive() {
  std::vector<engine::Ref<LuaStateThread>> expired;
  {
    std::lock_guard hold(gListLock);
    if (StateList().empty()) return;
    int64_t now = engine::MonotonicTicks();
    auto& list = StateList();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      // Only done states: a ready one is claimed by Run and about to start.
      if ((*it)->status() == kDone && (*it)->deadTime() <= now) expired.push_back(*it);
    }
  }
  // Disposed after the lock is released, since Dispose takes gListLock itself to leave the list.
  for (const auto& state : expired) state->Dispose();
}

std::vector<engine::Ref<LuaStateThread>> LuaStateThread::States() {
  std::lock_guard hold(gListLock);
  return StateList();
}

engine::Ref<LuaStateThread> LuaStateThread::Find(lua_State* L) {
  std::lock_guard hold(gListLock);
  auto& list = StateList();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if ((*it)->L() == L) return *it;
  }
  return {};
}

void LuaStateThread::DisposeAll() {
  for (const auto& state : States()) state->Dispose();
}

// ---------------------------------------------------------------------------
// one run

void LuaStateThread::Start(const engine::Value& luaScript) {
  const std::string* text = luaScript.String();
  // A value that is not text becomes empty text, which the other overload rejects with a
  // ScriptError once it has claimed the state.
  Start(text ? std::string_view(*text) : std::string_view());
}

void LuaStateThread::Start(std::string_view luaScript) {
  {
    // The claim and Dispose exclude each other: a claimed state stays open.
    std::lock_guard hold(lock_);
    int32_t expected = kReady;
    if (!mStatus.compare_exchange_strong(expected, kRunning)) {
      engine::Log::Error("LuaStateThread was runing or not ready");
      return;
    }
    if (status() != kRunning) {
      engine::Log::Error("LuaStateThread run failed");
      return;
    }
  }
  // Created only after the claim, so a refused call leaves another run's status and deadline
  // alone. From here on every exit, thrown or returned, leaves the state done.
  RunEnd end{mStatus, mDeadTime, mLifeTime};
  // A ready state can still be disposed before its run begins.
  if (!L_) {
    engine::Log::Error("LuaStateThread was disposed");
    return;
  }
  int32_t notStarted = 0;
  if (mIsStart.compare_exchange_strong(notStarted, 1)) {
    FirstStart();
  } else if (mIsStart.load() != 1) {
    engine::Log::Error("LuaStateThread start failed");
    return;
  }
  if (luaScript.empty()) throw script::ScriptError("invalid arguments to method: LuaStateThread.Start");

  int base = lua_gettop(L_);
  // On an empty stack the handler takes slot 1 and the chunk slot 2, so base + 1 names the
  // handler.
  script::PushTraceback(L_);
  int status = script::LoadChunk(L_, luaScript, "LuaStateThread");
  if (status == 0) status = lua_pcall(L_, 0, 0, base + 1);
  if (status == 0) {
    lua_settop(L_, base);
    // A full collection, so that an idle state does not keep the finished chunk's garbage.
    lua_gc(L_, LUA_GCCOLLECT, 0);
    return;
  }
  std::string message = script::ErrorText(L_);
  lua_settop(L_, base);
  lua_gc(L_, LUA_GCCOLLECT, 0);
  throw script::ScriptError(message, script::TakeLastNativeError(L_));
}

void LuaStateThread::FirstStart() {
  int64_t begin = engine::MonotonicTicks();
  // The libraries come first because InitPackagePath reads the package table.
  OpenLibs();
  LuaStateThreadLua::SetWorkerGlobals(L_);
  LuaManager::PushGlobl(L_);
  lua_settop(L_, 0);
  InitPackagePath();
  InitLuaPath();
  float seconds = static_cast<float>(engine::MonotonicTicks() - begin) / engine::kTicksPerSecond;
  engine::Log::Info(fmt::format("Init lua state thread cost: {}", seconds));
}

void LuaStateThread::Dispose() {
  {
    // Held over both the running test and the close, so Start cannot claim the state in between.
    std::lock_guard hold(lock_);
    if (!L_) return;
    if (isRuning()) {
      engine::Log::Error("LuaStateThread is runing can not be disposed");
      return;
    }
    if (!ThreadManager::onMainThread()) {
      engine::Log::Error("LuaStateThread.Dispose must call on main thread");
      return;
    }
    LuaStack::Close();
    mLifeTime.store(0);
    mDeadTime.store(0);
  }
  {
    // lock_ is released before this lock is taken, so Dispose never holds both.
    std::lock_guard hold(gListLock);
    auto& list = StateList();
    list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& s) { return s.Get() == this; }),
               list.end());
  }
  engine::Log::Info("LuaStateThread disposed");
}

// ---------------------------------------------------------------------------
// the data slot

engine::Value LuaStateThread::data() const {
  std::lock_guard hold(lock_);
  return mData;
}

void LuaStateThread::setData(engine::Value value) {
  // Declared before the lock and so destroyed after it: the replaced value's destructor runs with
  // lock_ free.
  engine::Value old;
  std::lock_guard hold(lock_);
  old = std::exchange(mData, std::move(value));
}

// ---------------------------------------------------------------------------
// crossing values

engine::Value LuaStateThread::CheckPassData(lua_State* L, int pos) {
  switch (lua_type(L, pos)) {
    case LUA_TBOOLEAN:
      return engine::Value(lua_toboolean(L, pos) != 0);
    case LUA_TLIGHTUSERDATA:
      return engine::Value::Pointer(lua_touserdata(L, pos));
    case LUA_TNUMBER:
      return engine::Value(static_cast<double>(lua_tonumber(L, pos)));
    case LUA_TSTRING: {
      size_t len = 0;
      const char* s = lua_tolstring(L, pos, &len);
      return engine::Value(std::string(s, len));
    }
    case LUA_TUSERDATA:
      return script::ToAny(L, pos).value;
    // These belong to the state that made them, so only a warning and an empty value come out.
    case LUA_TTABLE:
    case LUA_TFUNCTION:
    case LUA_TTHREAD:
      engine::Log::Warning("can not pass luadata to LuaStateThread");
      return {};
    default:
      return {};
  }
}

engine::Value LuaStateThread::RunOnMain(std::string_view luaScript) {
  if (luaScript.empty()) return {};
  std::shared_ptr<script::LuaState> main = LuaManager::mainState();
  if (!main || !main->IsOpen()) {
    engine::Log::Warning("main state disposed");
    return {};
  }
  lua_State* L = main->L();
  // Pooled runs may share the main universe.
  script::UniverseGuard universe(L);
  // The main stack may hold a caller's values, so the height is saved and put back on return or
  // throw. The guard outlives Restore, which therefore still works under the lock.
  int top = lua_gettop(L);
  struct Restore {
    lua_State* L;
    int top;
    ~Restore() { lua_settop(L, top); }
  } restore{L, top};
  lua_getglobal(L, "dostring");
  if (!lua_isfunction(L, -1)) throw script::ScriptError("get dostring failed");
  script::PushString(L, luaScript);
  lua_pushliteral(L, "LuaStateThread");
  if (lua_pcall(L, 2, LUA_MULTRET, 0) != 0) {
    throw script::ScriptError(script::ErrorText(L), script::TakeLastNativeError(L));
  }
  // Only the first result is taken: with top 3 and results in slots 4 and 5, slot 4 is converted.
  if (lua_gettop(L) > top) return CheckPassData(L, top + 1);
  return {};
}

// ---------------------------------------------------------------------------
// search paths

void LuaStateThread::InitPackagePath() {
  lua_getglobal(L_, "package");
  if (!lua_istable(L_, -1)) {
    lua_pop(L_, 1);
    return;
  }
  lua_getfield(L_, -1, "path");
  size_t len = 0;
  const char* path = lua_tolstring(L_, -1, &len);
  std::string all = path ? std::string(path, len) : std::string();
  lua_pop(L_, 1);
  script::Loader& loader = script::Loader::Current();
  size_t from = 0;
  // From a\?.lua;;b/?.lua the loader gets a/?.lua and b/?.lua. The empty entry is skipped, and a
  // trailing semicolon just gives one more empty entry.
  while (from <= all.size()) {
    size_t cut = all.find(';', from);
    std::string entry = all.substr(from, cut == std::string::npos ? std::string::npos : cut - from);
    std::replace(entry.begin(), entry.end(), '\\', '/');
    if (!entry.empty()) loader.AddSearchPath(entry);
    if (cut == std::string::npos) break;
    from = cut + 1;
  }
  // Emptied once its entries are copied, so the search is left to the loader.
  lua_pushliteral(L_, "");
  lua_setfield(L_, -2, "path");
  lua_pop(L_, 1);
}

void LuaStateThread::InitLuaPath() {
  // Only the plain loader: the host's own loader finds scripts by key.
  script::Loader& loader = script::Loader::Current();
  // Compares the exact type, so a class derived from Loader also returns here.
  if (typeid(loader) != typeid(script::Loader)) return;
  AddSearchPath(LuaConst::luaResDir());
}

void LuaStateThread::AddSearchPath(std::string_view fullPath) {
  std::string path(fullPath);
  std::replace(path.begin(), path.end(), '\\', '/');
  // Tested after the slashes are turned, so \data passes while data/x throws.
  if (path.empty() || path.front() != '/') throw script::ScriptError(std::string(fullPath) + " is not a full path");
  script::Loader::Current().AddSearchPath(ToPackagePath(path));
}

std::string LuaStateThread::ToPackagePath(std::string_view path) {
  std::string pattern;
  pattern.reserve(256);
  pattern.assign(path);
  std::replace(pattern.begin(), pattern.end(), '\\', '/');
  // Both /a/b and /a/b/ become /a/b/?.lua, and empty text becomes ?.lua.
  if (!pattern.empty() && pattern.back() != '/') pattern += '/';
  pattern += "?.lua";
  return pattern;
}

}  // namespace orlith

ENGINE_DEFINE_TYPE(orlith::LuaStateThread, "LuaStateThread", "Orlith")
