// platform/script/universe_lock.h
#pragma once
// One lock per Lua universe. A universe is shared once a run on another thread may
// enter it (a pooled coroutine of the main state); until then nothing here locks,
// so a universe only one thread uses pays one atomic read per entry.
//
//   UniverseGuard g(L);     every entry from the owning thread: locks when shared
//   UniverseHold h(L);      a run on another thread: locks always, for its length
//   BlockingSection b;      inside a run, around a blocking wait: gives the lock
//                           up (all levels) and takes it back afterwards
//
// The lock is recursive for its holder and fair (first come, first served): a main
// thread that enters Lua back to back cannot starve a run waiting to go on. A thread
// that holds no universe passes
// through BlockingSection untouched. MarkShared is set by whoever queues runs,
// before queueing, and cleared when none is left.

#include <atomic>
#include <cstdlib>
#include <cstdint>
#include <thread>

#include "platform/script/lua.h"

namespace script {

namespace detail {
// Set while the thread runs a pooled coroutine (UniverseHold): engine objects are
// out of reach there. Read inline by the layer's receiver check.
inline constinit thread_local bool tPooledRun = false;
}  // namespace detail

class UniverseMutex {
 public:
  void Lock();
  bool TryLock();
  void Unlock();
  bool HeldByMe() const { return owner_.load(std::memory_order_acquire) == std::this_thread::get_id(); }
  // Unlocks every level the caller holds and gives their count back.
  int UnlockAll();
  void Relock(int depth);

 private:
  void Acquire();
  void Release();
  // A ticket lock: the holder is the ticket being served.
  std::atomic<uint32_t> next_{0};
  std::atomic<uint32_t> serving_{0};
  std::atomic<std::thread::id> owner_{};
  int depth_ = 0;
};

// The lock of L's universe (null for a universe the layer did not open).
UniverseMutex* UniverseLockOf(lua_State* L);
void MarkShared(lua_State* L, bool shared);
bool IsShared(lua_State* L);
// True when the calling thread runs a pooled coroutine (engine objects are out of
// reach there).
bool InPooledRun();

// Debug builds check the discipline where Lua is entered: a shared universe only by
// the thread that holds its lock. Release builds compile it away.
namespace detail {
bool EnteredRightly(lua_State* L);
// Says so on stderr and aborts.
[[noreturn]] void EnteredWrongly();
}  // namespace detail
inline void AssertEntered([[maybe_unused]] lua_State* L) {
#ifndef NDEBUG
  if (!detail::EnteredRightly(L)) detail::EnteredWrongly();
#endif
}

// Locks L's universe when it is shared (or this thread holds it already) and gives
// the lock to unlock; null when nothing was locked. UniverseGuard in one call.
UniverseMutex* LockIfShared(lua_State* L);

class UniverseGuard {
 public:
  explicit UniverseGuard(lua_State* L);
  ~UniverseGuard();
  UniverseGuard(const UniverseGuard&) = delete;
  UniverseGuard& operator=(const UniverseGuard&) = delete;

 private:
  UniverseMutex* locked_ = nullptr;
};

class UniverseHold {
 public:
  explicit UniverseHold(lua_State* L);
  ~UniverseHold();
  UniverseHold(const UniverseHold&) = delete;
  UniverseHold& operator=(const UniverseHold&) = delete;

 private:
  UniverseMutex* mutex_;
  UniverseMutex* outer_;
  bool outerPooled_;
};

class BlockingSection {
 public:
  BlockingSection();
  ~BlockingSection();
  BlockingSection(const BlockingSection&) = delete;
  BlockingSection& operator=(const BlockingSection&) = delete;

 private:
  UniverseMutex* mutex_;
  int depth_ = 0;
};

}  // namespace script
