#include "platform/engine/ticks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace engine {
namespace {

// A waiter sleeping in long steps must come back as soon as it is woken, and a wake
// that comes before the sleep must not be lost (the waiter would pause a whole step).
TEST(WakerTest, AWakeCutsARealSleepShortAndIsKeptUntilTheNextSleep) {
  Waker waker;
  waker.Wake();
  auto start = std::chrono::steady_clock::now();
  SleepMsOrWake(waker, 60'000);  // taken at once: the wake came first
  std::thread sleeper([&] { SleepMsOrWake(waker, 60'000); });
  waker.Wake();
  sleeper.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST(WakerTest, OnAManualClockTheSleepMovesTheClock) {
  ManualTicks clock(0, 0);
  SetTickSource(&clock);
  Waker waker;
  SleepMsOrWake(waker, 10);
  EXPECT_EQ(MonotonicTicks(), 10 * kTicksPerMillisecond);
  SetTickSource(nullptr);
}

}  // namespace
}  // namespace engine
