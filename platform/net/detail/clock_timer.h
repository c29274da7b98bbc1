// platform/net/detail/clock_timer.h
#pragma once
// A one-shot timer of an I/O thread that goes by a net::Clock: its handler runs once
// the clock has reached the deadline. It sleeps on the steady timer for what is left
// and looks again whenever the clock says it moved, so a test's ManualClock::Advance
// fires it at once. I/O thread only; it must go before its I/O context does.

#include <functional>
#include <memory>

#include "platform/net/clock.h"
#include "platform/net/detail/asio.h"

namespace net::detail {

class ClockTimer {
 public:
  ClockTimer(asio::any_io_executor executor, std::shared_ptr<Clock> clock);
  ~ClockTimer();
  ClockTimer(const ClockTimer&) = delete;
  ClockTimer& operator=(const ClockTimer&) = delete;

  // Runs `handler` on the I/O thread once `delay` has passed on the clock. An earlier
  // wait is dropped without running.
  void After(Clock::Duration delay, std::function<void()> handler);
  // The waiting handler, if any, never runs.
  void Cancel();

 private:
  struct Wait;
  std::shared_ptr<Clock> clock_;
  std::shared_ptr<Wait> wait_;
  uint64_t watch_ = 0;
};

}  // namespace net::detail
