/*
 * Runs submitted work on a fixed set of threads that share one queue, guarded by mutex_. Submit
 * adds an item and wakes one worker; Loop takes items from the front until the pool is stopping
 * and the queue is empty.
 */
#include "platform/engine/thread_pool.h"

#include <algorithm>

#include "platform/engine/log.h"

namespace engine {

ThreadPool::ThreadPool(int threads) {
  int n = threads > 0 ? threads : DefaultSize();
  workers_.reserve(n);
  for (int i = 0; i < n; ++i) workers_.emplace_back([this] { Loop(); });
}

ThreadPool::~ThreadPool() { Shutdown(); }

int ThreadPool::DefaultSize() {
  // hardware_concurrency may return 0 when the count is unknown; the result is then 2.
  return std::max(2, static_cast<int>(std::thread::hardware_concurrency()));
}

ThreadPool& ThreadPool::Shared() {
  static ThreadPool pool;
  return pool;
}

bool ThreadPool::Submit(Work work) {
  if (!work) return false;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    queue_.push_back(std::move(work));
  }
  wake_.notify_one();
  return true;
}

bool ThreadPool::IsShutDown() const {
  std::lock_guard lock(mutex_);
  return stopping_;
}

void ThreadPool::Shutdown() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  auto self = std::this_thread::get_id();
  bool onWorker = std::any_of(workers_.begin(), workers_.end(),
                              [self](const std::thread& t) { return t.get_id() == self; });
  // A thread cannot join itself, so a call from a worker ends here.
  if (onWorker) return;
  std::lock_guard joining(joinMutex_);  // two callers must not join one thread
  for (std::thread& t : workers_) {
    if (t.joinable()) t.join();
  }
}

void ThreadPool::Loop() {
  for (;;) {
    Work work;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping and drained
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    // Runs with the lock released, so other workers can take items and this one may call Submit.
    try {
      work();
    } catch (const std::exception& e) {
      Log::Exception(e);
    } catch (...) {
      Log::Exception("unknown exception in a thread pool work item");
    }
  }
}

}  // namespace engine
