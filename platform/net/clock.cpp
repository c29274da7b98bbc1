// platform/net/clock.cpp
#include "platform/net/clock.h"

namespace net {

namespace {

class Steady final : public Clock {
 public:
  Duration Now() const override { return std::chrono::steady_clock::now().time_since_epoch(); }
};

}  // namespace

std::shared_ptr<Clock> SteadyClock() {
  static const std::shared_ptr<Clock> clock = std::make_shared<Steady>();
  return clock;
}

uint64_t ManualClock::Watch(std::function<void()> moved) {
  std::lock_guard lock(mutex_);
  // Ids count up from 1, so none equals the 0 a self-running clock returns.
  const uint64_t id = nextId_++;
  watchers_.emplace(id, std::move(moved));
  return id;
}

void ManualClock::Unwatch(uint64_t id) {
  std::lock_guard lock(mutex_);
  // An id not in the map, 0 included, erases nothing.
  watchers_.erase(id);
}

void ManualClock::Advance(Duration by) {
  // Moved before the watchers run, so a Now() call inside one already sees the new time.
  now_.fetch_add(by.count(), std::memory_order_acq_rel);
  std::lock_guard lock(mutex_);
  for (auto& [id, moved] : watchers_) moved();
}

}  // namespace net
