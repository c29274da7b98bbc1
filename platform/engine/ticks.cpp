/*
 * Routes the free clock and sleep functions to the installed TickSource, or to the real one while
 * none is installed. The pointer is loaded anew at each call, so a swap takes effect from the next
 * call on. Waker is the other half: its flag carries a wake from one thread to a sleeper in
 * another.
 */
#include "platform/engine/ticks.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace engine {

namespace {

// Ticks from 0001-01-01 to 1970-01-01.
constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;

class Real final : public TickSource {
 public:
  int64_t WallTicks() override {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    int64_t ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
    std::time_t seconds = static_cast<std::time_t>(ticks / kTicksPerSecond);
    std::tm local{};
    localtime_r(&seconds, &local);
    // The zone's offset from UTC is added last, which makes the count local: an offset of one hour
    // adds 3600 * 10,000,000 = 36,000,000,000 ticks.
    return kUnixEpochTicks + ticks + static_cast<int64_t>(local.tm_gmtoff) * kTicksPerSecond;
  }
  int64_t MonotonicTicks() override {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
  }
  void SleepMs(int ms) override {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  void SleepMsOrWake(Waker& waker, int ms) override { waker.WaitMs(ms); }
};

std::atomic<TickSource*> gSource{nullptr};

TickSource& Current() {
  TickSource* s = gSource.load(std::memory_order_acquire);
  return s ? *s : RealTicks();
}

}  // namespace

TickSource& RealTicks() {
  static Real real;
  return real;
}

void SetTickSource(TickSource* source) { gSource.store(source, std::memory_order_release); }

int64_t WallTicks() { return Current().WallTicks(); }
int64_t MonotonicTicks() { return Current().MonotonicTicks(); }
void SleepMs(int ms) { Current().SleepMs(ms); }
void SleepMsOrWake(Waker& waker, int ms) { Current().SleepMsOrWake(waker, ms); }

void Waker::Wake() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex so that it cannot fall between a waiter's test of the flag and its going
    // to sleep, where the notify would be missed.
    pending_.store(true, std::memory_order_release);
  }
  woken_.notify_all();
}

void Waker::WaitMs(int ms) {
  constexpr auto kWatch = std::chrono::microseconds(20);
  if (ms > 0) {
    const auto until = std::chrono::steady_clock::now() + kWatch;
    while (!pending_.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < until) {
    }
  }
  std::unique_lock lock(mutex_);
  if (ms > 0) woken_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return pending_.load(std::memory_order_acquire); });
  // Takes the wake. Several wakes before this point count as one, and an ms of 0 or less takes a
  // pending wake without waiting.
  pending_.store(false, std::memory_order_relaxed);
}

}  // namespace engine
