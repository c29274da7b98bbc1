// host/threads/lua_state_thread.h
#pragma once
// LuaStateThread: a worker script state, a Lua universe of its own that runs script
// texts on a pool thread. States are pooled: a finished one is reused by the next Run
// (its globals kept) and closed once it has stayed idle for its lifetime. Values
// cross between universes only as plain values or object handles (CheckPassData).
//
// Threads: Run, CheckAlive, Dispose and the lifetime and data properties run on the
// main thread; a run, GetData and SetData on the pool thread that holds the state.
// The status and the first-start flag change by compare-and-swap; a state's claim
// by a run and its closing exclude each other under the state's own lock, so a run
// either runs whole or finds the state closed. The list of states has one lock.
// Times are 100-ns ticks of engine::MonotonicTicks().

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/object.h"
#include "platform/engine/value.h"
#include "platform/script/stack.h"

namespace orlith {

class LuaStateThread : public engine::Object, public script::LuaStack {
  ENGINE_OBJECT(LuaStateThread, engine::Object)

 public:
  enum Status : int32_t { kDone = 0, kRunning = 1, kReady = 2 };
  // The idle lifetime every new state starts with: 300 s.
  static constexpr int64_t _LifeTime = 3'000'000'000;

  LuaStateThread();
  ~LuaStateThread() override;

  // ---- pool
  // A done state claimed for a new run (the first in creation order), else a new
  // one; ready either way. Main thread.
  static engine::Ref<LuaStateThread> Acquire();
  // Claims a state and queues Start(text) on the pool. Main thread.
  static engine::Ref<LuaStateThread> Run(std::string text);
  // Closes the done states whose deadline has passed. Main thread, once a frame.
  static void CheckAlive();
  // The live states, in creation order (a copy).
  static std::vector<engine::Ref<LuaStateThread>> States();
  // The state whose native handle is L exactly (a coroutine of it is not), or null.
  static engine::Ref<LuaStateThread> Find(lua_State* L);
  // Disposes every state that is not running (host teardown and tests).
  static void DisposeAll();

  // ---- one run
  // Runs the text in this state on the calling thread; the state must be ready. A
  // load or run error is a ScriptError after the state is done again.
  void Start(std::string_view luaScript);
  // The pool's entry: a String value is the text, anything else no text.
  void Start(const engine::Value& luaScript);
  void Start(const char* luaScript) { Start(std::string_view(luaScript)); }
  void Start(const std::string& luaScript) { Start(std::string_view(luaScript)); }

  // Closes the state: refused while running or off the main thread (logged).
  void Dispose();
  void Close() override { Dispose(); }

  // ---- status and times
  int32_t status() const { return mStatus.load(std::memory_order_seq_cst); }
  bool isReady() const { return status() == kReady; }
  bool isRuning() const { return status() == kRunning; }
  bool isDone() const { return status() != kRunning; }
  int64_t lifeTimeTicks() const { return mLifeTime.load(); }
  void setLifeTimeTicks(int64_t ticks) { mLifeTime.store(ticks); }
  int64_t deadTime() const { return mDeadTime.load(); }

  // ---- the data slot, read and replaced whole under the state's lock
  engine::Value data() const;
  void setData(engine::Value value);

  // ---- crossing values
  // The value at pos as it may cross universes: booleans, pointers, numbers, texts
  // and objects; a table, function or coroutine gives none and a warning.
  static engine::Value CheckPassData(lua_State* L, int pos);
  // Runs text through the main state's "dostring" (main thread) and gives its first
  // result as CheckPassData takes it. ScriptError when "dostring" is missing or the
  // script fails; the main stack is back at its top on every path.
  static engine::Value RunOnMain(std::string_view luaScript);

  // ---- search paths of a new state
  void InitPackagePath();
  void InitLuaPath();
  static void AddSearchPath(std::string_view fullPath);
  static std::string ToPackagePath(std::string_view path);

 private:
  void FirstStart();
  void EndRun();

  std::atomic<int32_t> mIsStart{0};
  std::atomic<int32_t> mStatus{kReady};
  std::atomic<int64_t> mLifeTime{_LifeTime};
  std::atomic<int64_t> mDeadTime{0};
  mutable std::mutex lock_;  // the data slot, and claim against close
  engine::Value mData;
};

}  // namespace orlith
