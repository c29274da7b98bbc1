// platform/engine/ticks.h
#pragma once
// Clocks in ticks of 100 ns, and sleeping in milliseconds. Any thread.
//
// Wall ticks count from 0001-01-01 00:00 of the local time zone (the usual
// date-time tick count); monotonic ticks count from an arbitrary start and never go
// back. Tests of time-outs install a ManualTicks source: its clocks move only when
// told to, and a sleep moves them instead of waiting, so nothing in a test sleeps.

#include <atomic>
#include <cstdint>

namespace engine {

inline constexpr int64_t kTicksPerMillisecond = 10'000;
inline constexpr int64_t kTicksPerSecond = 10'000'000;

class TickSource {
 public:
  virtual ~TickSource() = default;
  virtual int64_t WallTicks() = 0;
  virtual int64_t MonotonicTicks() = 0;
  virtual void SleepMs(int ms) = 0;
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
