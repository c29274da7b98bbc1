// apps/devserver/timer_queue.h
#pragma once
// Work due at a moment on the server's clock (delayed replies, the session tick).
// Tests step the clock and call RunDue; the running server starts a thread that
// sleeps until the next moment. Any thread may add; tasks run on whichever thread
// calls RunDue, one at a time, with no lock of the queue held.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <queue>
#include <thread>
#include <vector>

namespace orlith::devserver {

class TimerQueue {
 public:
  using Clock = std::function<double()>;

  ~TimerQueue() { StopThread(); }

  void Add(double due, std::function<void()> task);
  // Runs the tasks due at `now`, earliest first (equal moments in the order added),
  // including tasks they add that are due too. Returns how many ran.
  size_t RunDue(double now);
  std::optional<double> NextDue() const;

  void StartThread(Clock clock);
  // Joins the thread; tasks not yet due are dropped.
  void StopThread();

 private:
  struct Item {
    double due;
    uint64_t order;
    std::function<void()> task;
    bool operator>(const Item& o) const { return due != o.due ? due > o.due : order > o.order; }
  };

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> items_;
  uint64_t order_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace orlith::devserver
