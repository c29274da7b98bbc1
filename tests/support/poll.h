// tests/support/poll.h
#pragma once
// The one bounded wait of the tests, for what only real I/O moves on (sockets, worker
// threads, child processes): step, check, pause, give up after a wall-time bound.
// Anything our own clock drives is stepped instead, never polled.

#include <chrono>
#include <functional>
#include <thread>

namespace orlith::test {

struct Poll {
  double seconds = 5;  // wall time before giving up
  // Between rounds, so the threads doing the I/O get the CPU; zero only yields.
  std::chrono::microseconds pause{1000};
};

// Runs `step` (when given) and then checks `done`, round after round, until `done`
// holds (true) or `poll.seconds` have passed (false). `step` runs at least once, so
// a frame loop always moves on; test `done` first where that must not happen.
[[nodiscard]] inline bool PollUntil(const std::function<bool()>& done, const std::function<void()>& step = nullptr,
                                    Poll poll = {}) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(poll.seconds);
  for (;;) {
    if (step) step();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (poll.pause.count() > 0) {
      std::this_thread::sleep_for(poll.pause);
    } else {
      std::this_thread::yield();
    }
  }
}

}  // namespace orlith::test
