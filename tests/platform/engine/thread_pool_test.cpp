/*
 * Tests the worker pool and the tick clocks. The pool tests cover failing work, draining on
 * shutdown and refusal afterwards, using promises and an atomic counter to pass results between
 * threads. The clock tests swap in a manual source for a scope, so that sleeping moves time
 * without waiting, and then compare the real clock with the system's.
 */
#include "platform/engine/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <future>
#include <stdexcept>

#include "platform/engine/log.h"
#include "platform/engine/ticks.h"

namespace engine {
namespace {

TEST(ThreadPool, HasAtLeastTwoThreads) {
  EXPECT_GE(ThreadPool::DefaultSize(), 2);
  ThreadPool pool;
  EXPECT_EQ(pool.Size(), ThreadPool::DefaultSize());
}

TEST(ThreadPool, AThrowingItemIsLoggedAndTheWorkerGoesOn) {
  LogCapture capture;
  // The console is silenced while the capture goes on collecting; the old level is put back before
  // the checks.
  Log::Level before = Log::ConsoleLevel();
  Log::SetConsoleLevel(Log::Level::Off);
  ThreadPool pool(1);  // one worker: the second item must run on the same thread
  std::promise<void> done;
  ASSERT_TRUE(pool.Submit([] { throw std::runtime_error("work failed"); }));
  // An int is not a std::exception, so the worker has to catch it separately; both throws count as
  // exceptions.
  ASSERT_TRUE(pool.Submit([] { throw 42; }));
  ASSERT_TRUE(pool.Submit([&] { done.set_value(); }));
  done.get_future().wait();
  Log::SetConsoleLevel(before);
  EXPECT_TRUE(capture.Contains(LogType::Exception, "std::runtime_error: work failed"));
  EXPECT_EQ(capture.Count(LogType::Exception), 2);
}

TEST(ThreadPool, ShutdownRunsWhatWasQueuedThenRefusesWork) {
  std::atomic<int> ran{0};
  ThreadPool pool(2);
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(pool.Submit([&] { ++ran; }));
  pool.Shutdown();
  // Shutdown returns after the queue has drained, so the counter can be read at once.
  EXPECT_EQ(ran.load(), 100);
  EXPECT_TRUE(pool.IsShutDown());
  EXPECT_FALSE(pool.Submit([&] { ++ran; }));
  pool.Shutdown();  // again: nothing
  EXPECT_EQ(ran.load(), 100);
}

TEST(ThreadPool, AWorkItemMayShutItsOwnPoolDown) {
  // Declared outside the pool's scope because the worker still uses it until the destructor has
  // joined.
  std::promise<bool> refused;
  {
    ThreadPool pool(2);
    ASSERT_TRUE(pool.Submit([&] {
      // This runs on one of the pool's own threads, and a thread cannot join itself, so Shutdown
      // must return without waiting for its caller.
      pool.Shutdown();
      refused.set_value(!pool.Submit([] {}));
    }));
    EXPECT_TRUE(refused.get_future().get());
  }  // the destructor joins
}

TEST(ThreadPool, EmptyWorkIsRefused) {
  ThreadPool pool(2);
  EXPECT_FALSE(pool.Submit(nullptr));
}

TEST(Ticks, ManualSourceMovesOnlyWhenToldAndSleepAdvancesIt) {
  ManualTicks manual(1000, 50);
  {
    ScopedTickSource scoped(manual);
    EXPECT_EQ(WallTicks(), 1000);
    EXPECT_EQ(MonotonicTicks(), 50);
    SleepMs(15);
    EXPECT_EQ(MonotonicTicks(), 50 + 15 * kTicksPerMillisecond);
    // Zero and negative sleeps leave the clock where it is.
    SleepMs(0);
    SleepMs(-5);
    EXPECT_EQ(MonotonicTicks(), 50 + 15 * kTicksPerMillisecond);
    manual.Advance(kTicksPerSecond);
    EXPECT_EQ(WallTicks(), 1000 + 15 * kTicksPerMillisecond + kTicksPerSecond);
  }
  EXPECT_GT(WallTicks(), 600'000'000'000'000'000);  // the real clock is back
}

TEST(Ticks, RealWallTicksAreLocalDateTimeTicks) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Adding tm_gmtoff makes the expected value follow local time instead of UTC. The margin of five
  // seconds below allows for the gap between the two readings.
  int64_t expected = (static_cast<int64_t>(now) + local.tm_gmtoff + 62'135'596'800LL) * kTicksPerSecond;
  int64_t got = WallTicks();
  EXPECT_LT(std::llabs(got - expected), 5 * kTicksPerSecond);
  int64_t a = MonotonicTicks();
  // Two quick readings may be equal, so the clock need only not go back.
  EXPECT_GE(MonotonicTicks(), a);
}

}  // namespace
}  // namespace engine
