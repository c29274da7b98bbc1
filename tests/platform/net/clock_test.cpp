#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <vector>

#include "platform/net/clock.h"
#include "platform/net/detail/clock_timer.h"
#include "platform/net/io_thread.h"
#include "tests/platform/net/net_test_util.h"

namespace net {
namespace {

using std::chrono::milliseconds;
using detail::ClockTimer;

// Runs `task` on the I/O thread and waits for it. What an Advance posted there runs
// first, so once this returns every timer it made due has fired.
void OnIo(IoThread& io, const std::function<void()>& task) {
  std::promise<void> done;
  io.Post([&] {
    task();
    done.set_value();
  });
  done.get_future().wait();
}

TEST(ClockTimer, FiresOnceWhenTheManualClockReachesItsDeadline) {
  IoThread io;
  auto clock = std::make_shared<ManualClock>();
  std::unique_ptr<ClockTimer> timer;
  std::vector<std::string> fired;
  OnIo(io, [&] { timer = std::make_unique<ClockTimer>(io.Context().get_executor(), clock); });
  auto arm = [&](milliseconds delay, std::string name) {
    OnIo(io, [&, delay, name] { timer->After(delay, [&fired, name] { fired.push_back(name); }); });
  };
  auto advance = [&](milliseconds by) {
    clock->Advance(by);
    OnIo(io, [] {});
  };
  using Fired = std::vector<std::string>;

  arm(milliseconds(1000), "a");
  advance(milliseconds(999));
  EXPECT_EQ(fired, Fired{});
  advance(milliseconds(1));
  EXPECT_EQ(fired, Fired{"a"});
  advance(milliseconds(5000));
  EXPECT_EQ(fired, Fired{"a"});  // one shot

  // A later After replaces the wait; a cancelled one never runs.
  arm(milliseconds(100), "b");
  arm(milliseconds(300), "c");
  advance(milliseconds(200));
  EXPECT_EQ(fired, Fired{"a"});
  advance(milliseconds(100));
  EXPECT_EQ(fired, (Fired{"a", "c"}));
  arm(milliseconds(100), "d");
  OnIo(io, [&] { timer->Cancel(); });
  advance(milliseconds(1000));
  EXPECT_EQ(fired, (Fired{"a", "c"}));

  // Due at once, it still runs later, from the context, never inside After.
  size_t during = 0;
  OnIo(io, [&] {
    timer->After(milliseconds(0), [&] { fired.push_back("e"); });
    during = fired.size();
  });
  EXPECT_EQ(during, 2u);
  EXPECT_TRUE(WaitFor([&] {
    size_t n = 0;
    OnIo(io, [&] { n = fired.size(); });
    return n == 3;
  }));
  EXPECT_EQ(fired, (Fired{"a", "c", "e"}));
  OnIo(io, [&] { timer.reset(); });
}

TEST(ClockTimer, GoesByTheSteadyClockByDefault) {
  IoThread io;
  std::unique_ptr<ClockTimer> timer;
  std::atomic<bool> fired{false};
  OnIo(io, [&] {
    timer = std::make_unique<ClockTimer>(io.Context().get_executor(), SteadyClock());
    timer->After(milliseconds(1), [&] { fired = true; });
  });
  EXPECT_TRUE(WaitFor([&] { return fired.load(); }));
  OnIo(io, [&] { timer.reset(); });
}

}  // namespace
}  // namespace net
