// platform/net/clock.h
#pragma once
// The time a client paces itself by: connection time-outs, the reconnection's retries
// and grace window, the datagram channel's init retries. The steady clock by default;
// a test gives the client a ManualClock, whose time moves only when told to, and steps
// through those waits instead of sitting them out. Any thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace net {

class Clock {
 public:
  using Duration = std::chrono::steady_clock::duration;

  virtual ~Clock() = default;
  // Monotonic, from an arbitrary start.
  virtual Duration Now() const = 0;
  // For a clock that moves only when told to: `moved` is called, on the thread that
  // moves it, after each move, so that whoever waits on it looks again; it must not
  // call Watch or Unwatch. Returns the watcher's id. A clock that runs by itself
  // returns 0 and never calls it.
  virtual uint64_t Watch(std::function<void()> moved) { return 0; }
  // Once Unwatch returns, that watcher is not running and is never called again.
  virtual void Unwatch(uint64_t id) {}
};

// The system's steady clock, shared.
std::shared_ptr<Clock> SteadyClock();

// A clock for tests: starts at 0 and moves only by Advance. Thread safe.
class ManualClock final : public Clock {
 public:
  Duration Now() const override { return Duration(now_.load(std::memory_order_acquire)); }
  uint64_t Watch(std::function<void()> moved) override;
  void Unwatch(uint64_t id) override;
  void Advance(Duration by);

 private:
  std::atomic<Duration::rep> now_{0};
  // Held while the watchers run, so that Unwatch waits for a call in progress.
  std::mutex mutex_;
  uint64_t nextId_ = 1;
  std::map<uint64_t, std::function<void()>> watchers_;
};

}  // namespace net
