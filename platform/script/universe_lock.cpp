/*
 * Keeps threads from running in the same Lua universe at once, using a ticket lock that its holder
 * may take again. UniverseGuard locks when the universe is shared or already held by the thread,
 * UniverseHold locks regardless of sharing, and BlockingSection gives up the lock that the current
 * UniverseHold recorded in tHeld. The lock and the shared flag live in the universe's StateData,
 * so a state without that data passes through unlocked.
 */
#include "platform/script/universe_lock.h"

#include <cstdio>

#include "platform/script/detail/state_data.h"

namespace script {

namespace {
// The universe the calling thread's run holds, for BlockingSection.
thread_local UniverseMutex* tHeld = nullptr;
}  // namespace

void UniverseMutex::Acquire() {
  // Taking a ticket fixes the caller's place in the queue. The loop tests for equality, so the
  // counters may wrap around.
  const uint32_t mine = next_.fetch_add(1, std::memory_order_acq_rel);
  for (uint32_t now = serving_.load(std::memory_order_acquire); now != mine;
       now = serving_.load(std::memory_order_acquire)) {
    serving_.wait(now, std::memory_order_acquire);
  }
}

void UniverseMutex::Release() {
  serving_.fetch_add(1, std::memory_order_acq_rel);
  // Waiters with different tickets sleep on the same atomic; waking just one could pick a thread
  // whose turn has not come.
  serving_.notify_all();
}

void UniverseMutex::Lock() {
  if (HeldByMe()) {
    ++depth_;
    return;
  }
  Acquire();
  owner_.store(std::this_thread::get_id(), std::memory_order_release);
  depth_ = 1;
}

bool UniverseMutex::TryLock() {
  if (HeldByMe()) {
    ++depth_;
    return true;
  }
  // The lock is free when the next ticket is the one being served. With both at 7, the exchange
  // moves next_ to 8 and the caller holds ticket 7; a holder or waiter makes it fail.
  uint32_t free = serving_.load(std::memory_order_acquire);
  if (!next_.compare_exchange_strong(free, free + 1, std::memory_order_acq_rel)) return false;
  owner_.store(std::this_thread::get_id(), std::memory_order_release);
  depth_ = 1;
  return true;
}

void UniverseMutex::Unlock() {
  if (--depth_ > 0) return;
  // Cleared before Release: afterwards this store could wipe out the id of the next holder.
  owner_.store(std::thread::id(), std::memory_order_release);
  Release();
}

int UniverseMutex::UnlockAll() {
  if (!HeldByMe()) return 0;
  int depth = depth_;
  depth_ = 0;
  owner_.store(std::thread::id(), std::memory_order_release);
  Release();
  return depth;
}

void UniverseMutex::Relock(int depth) {
  // Zero comes from an UnlockAll that held nothing. Otherwise the caller queues again, behind
  // those already waiting.
  if (depth <= 0) return;
  Acquire();
  owner_.store(std::this_thread::get_id(), std::memory_order_release);
  depth_ = depth;
}

UniverseMutex* UniverseLockOf(lua_State* L) {
  detail::StateData* d = L ? detail::TryData(L) : nullptr;
  return d ? &d->universeLock : nullptr;
}

void MarkShared(lua_State* L, bool shared) {
  if (detail::StateData* d = L ? detail::TryData(L) : nullptr) d->shared.store(shared, std::memory_order_seq_cst);
}

bool IsShared(lua_State* L) {
  detail::StateData* d = L ? detail::TryData(L) : nullptr;
  return d && d->shared.load(std::memory_order_seq_cst);
}

bool InPooledRun() { return detail::tPooledRun; }

bool detail::EnteredRightly(lua_State* L) {
  detail::StateData* d = L ? detail::TryData(L) : nullptr;
  return !d || !d->shared.load(std::memory_order_seq_cst) || d->universeLock.HeldByMe();
}

void detail::EnteredWrongly() {
  static constexpr char kText[] = "a shared Lua universe was entered without its lock\n";
  std::fwrite(kText, 1, sizeof kText - 1, stderr);
  std::abort();
}

UniverseMutex* LockIfShared(lua_State* L) {
  detail::StateData* d = L ? detail::TryData(L) : nullptr;
  if (!d) return nullptr;
  // A run holds its universe already; the owner takes it while runs may exist.
  if (d->shared.load(std::memory_order_seq_cst) || d->universeLock.HeldByMe()) {
    d->universeLock.Lock();
    return &d->universeLock;
  }
  return nullptr;
}

UniverseGuard::UniverseGuard(lua_State* L) : locked_(LockIfShared(L)) {}

UniverseGuard::~UniverseGuard() {
  if (locked_) locked_->Unlock();
}

UniverseHold::UniverseHold(lua_State* L) : mutex_(UniverseLockOf(L)), outer_(tHeld), outerPooled_(detail::tPooledRun) {
  if (mutex_) mutex_->Lock();
  tHeld = mutex_;
  detail::tPooledRun = true;
}

UniverseHold::~UniverseHold() {
  if (mutex_) mutex_->Unlock();
  tHeld = outer_;
  detail::tPooledRun = outerPooled_;
}

BlockingSection::BlockingSection() : mutex_(tHeld) {
  if (mutex_) depth_ = mutex_->UnlockAll();
}

BlockingSection::~BlockingSection() {
  if (mutex_) mutex_->Relock(depth_);
}

}  // namespace script
