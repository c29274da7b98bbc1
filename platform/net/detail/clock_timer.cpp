// platform/net/detail/clock_timer.cpp
#include "platform/net/detail/clock_timer.h"

#include <utility>

namespace net::detail {

struct ClockTimer::Wait : std::enable_shared_from_this<Wait> {
  Wait(asio::any_io_executor executor, std::shared_ptr<Clock> c) : timer(std::move(executor)), clock(std::move(c)) {}

  // Runs the handler when it is due, else sleeps again for what is left.
  void Check() {
    if (!handler) return;
    const Clock::Duration left = deadline - clock->Now();
    if (left > Clock::Duration::zero()) return Sleep(left);
    timer.cancel();
    auto due = std::exchange(handler, nullptr);
    due();
  }

  // A clock that moves only when told to wakes the wait itself, so only a wait that is
  // due already sleeps then: it still completes through the context, never inside the
  // caller of After.
  void Sleep(Clock::Duration left) {
    if (left <= Clock::Duration::zero()) {
      left = Clock::Duration::zero();
    } else if (watched) {
      return;
    }
    timer.expires_after(left);
    timer.async_wait([weak = weak_from_this(), serial = serial](error_code ec) {
      auto self = weak.lock();
      if (!ec && self && self->serial == serial) self->Check();
    });
  }

  asio::steady_timer timer;
  std::shared_ptr<Clock> clock;
  Clock::Duration deadline{};
  std::function<void()> handler;
  uint64_t serial = 0;  // the After that a sleep belongs to
  bool watched = false;  // the clock tells when it moves
};

ClockTimer::ClockTimer(asio::any_io_executor executor, std::shared_ptr<Clock> clock)
    : clock_(std::move(clock)), wait_(std::make_shared<Wait>(executor, clock_)) {
  watch_ = clock_->Watch([weak = std::weak_ptr<Wait>(wait_), executor] {
    asio::post(executor, [weak] {
      if (auto wait = weak.lock()) wait->Check();
    });
  });
  wait_->watched = watch_ != 0;
}

ClockTimer::~ClockTimer() {
  clock_->Unwatch(watch_);
  Cancel();
}

void ClockTimer::After(Clock::Duration delay, std::function<void()> handler) {
  wait_->deadline = clock_->Now() + delay;
  wait_->handler = std::move(handler);
  ++wait_->serial;
  wait_->Sleep(delay);
}

void ClockTimer::Cancel() {
  wait_->handler = nullptr;
  ++wait_->serial;
  wait_->timer.cancel();
}

}  // namespace net::detail
