// platform/engine/ticks.h
#pragma once
// Clocks in ticks of 100 ns, and sleeping in milliseconds. Any thread.
//
// Wall ticks count from 0001-01-01 00:00 of the local time zone (the usual
// date-time tick count); monotonic ticks count from an arbitrary start and never go
// back. Tests of time-outs install a ManualTicks source: its clocks move only when
// told to, and a sleep moves them instead of waiting, so nothing in a test sleeps.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace engine {

// An early wake-up for a waiter that sleeps in steps: SleepMsOrWake returns at the
// end of its step or as soon as Wake is called, whichever comes first. A wake that
// comes while nobody sleeps is kept for the next sleep, so none is lost. A real
// sleep first watches for the wake for a few microseconds: a hand-off answered at
// once then costs no trip through the kernel.
class Waker {
 public:
  void Wake();
  // For tick sources: waits at most ms for a wake, and takes it.
  void WaitMs(int ms);

 private:
  std::mutex mutex_;
  std::condition_variable woken_;
  std::atomic<bool> pending_{false};
};

inline constexpr int64_t kTicksPerMillisecond = 10'000;
inline constexpr int64_t kTicksPerSecond = 10'000'000;

class TickSource {
 public:
  virtual ~TickSource() = default;
  virtual int64_t WallTicks() = 0;
  virtual int64_t MonotonicTicks() = 0;
  virtual void SleepMs(int ms) = 0;
  // A sleep that a Waker may cut short; a source whose sleep does not wait (a manual
  // clock) just sleeps.
  virtual void SleepMsOrWake(Waker& waker, int ms) { SleepMs(ms); }
};

// The real clocks and sleep.
TickSource& RealTicks();

// Replaces the clock of every caller; nullptr brings back the real one. The source
// must outlive its use; swap it only while no other thread reads the clock.
void SetTickSource(TickSource* source);

int64_t WallTicks();
int64_t MonotonicTicks();
// Sleeps the calling thread; 0 or less returns at once.
void SleepMs(int ms);
// Sleeps at most ms, less when waker is woken (see Waker).
void SleepMsOrWake(Waker& waker, int ms);

// A clock for tests: both readings start where given and move by Advance, and by
// SleepMs (which returns at once). Thread safe.
class ManualTicks final : public TickSource {
 public:
  explicit ManualTicks(int64_t wallStart = 638'000'000'000'000'000, int64_t monotonicStart = 0)
      : wall_(wallStart), monotonic_(monotonicStart) {}
  int64_t WallTicks() override { return wall_.load(std::memory_order_acquire); }
  int64_t MonotonicTicks() override { return monotonic_.load(std::memory_order_acquire); }
  void SleepMs(int ms) override {
    if (ms > 0) Advance(ms * kTicksPerMillisecond);
  }
  void Advance(int64_t ticks) {
    wall_.fetch_add(ticks, std::memory_order_acq_rel);
    monotonic_.fetch_add(ticks, std::memory_order_acq_rel);
  }

 private:
  std::atomic<int64_t> wall_;
  std::atomic<int64_t> monotonic_;
};

// Installs a source for one scope.
class ScopedTickSource {
 public:
  explicit ScopedTickSource(TickSource& source) { SetTickSource(&source); }
  ~ScopedTickSource() { SetTickSource(nullptr); }
  ScopedTickSource(const ScopedTickSource&) = delete;
  ScopedTickSource& operator=(const ScopedTickSource&) = delete;
};

}  // namespace engine
