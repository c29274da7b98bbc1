/*
 * Keeps tasks in a heap ordered by due time and runs them through RunDue, called by a test or by
 * the thread of StartThread. The heap is shared under mutex_, and Add wakes the thread so that a
 * new earliest task shortens its sleep. StopThread joins a running thread and then empties the
 * heap.
 */
#include "apps/devserver/timer_queue.h"

#include <chrono>

#include "platform/engine/log.h"

namespace orlith::devserver {

void TimerQueue::Add(double due, std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    items_.push(Item{due, order_++, std::move(task)});
  }
  wake_.notify_one();
}

size_t TimerQueue::RunDue(double now) {
  size_t ran = 0;
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex_);
      if (items_.empty() || items_.top().due > now) return ran;
      // top() is const, so the cast lets the task be moved out; due and order, which the heap
      // compares, stay intact for pop().
      task = std::move(const_cast<Item&>(items_.top()).task);
      items_.pop();
    }
    try {
      task();
    } catch (const std::exception& e) {
      engine::Log::Exception(e);
    }
    ++ran;
  }
}

std::optional<double> TimerQueue::NextDue() const {
  std::lock_guard lock(mutex_);
  if (items_.empty()) return std::nullopt;
  return items_.top().due;
}

void TimerQueue::StartThread(Clock clock) {
  StopThread();
  stopping_ = false;
  thread_ = std::thread([this, clock = std::move(clock)] {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      if (items_.empty()) {
        wake_.wait(lock);
        continue;
      }
      double wait = items_.top().due - clock();
      if (wait > 0) {
        // A wake may be early or spurious, so the loop looks at the heap and the clock again
        // before running anything.
        wake_.wait_for(lock, std::chrono::duration<double>(wait));
        continue;
      }
      // RunDue locks mutex_ itself and the mutex is not recursive, so it has to be released first.
      lock.unlock();
      RunDue(clock());
      lock.lock();
    }
  });
}

void TimerQueue::StopThread() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
  std::lock_guard lock(mutex_);
  items_ = {};
}

}  // namespace orlith::devserver
