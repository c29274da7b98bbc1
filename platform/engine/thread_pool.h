// platform/engine/thread_pool.h
#pragma once
// A fixed pool of worker threads: the platform's shared pool and any private one.
//
// Submit says whether the work was taken; after Shutdown it is refused. What a work
// item throws is caught on the worker and logged as an exception, so one failing
// item never takes a worker (or the process) down. Shutdown stops taking work,
// lets the queued items run, then joins the workers. Any thread may submit.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class ThreadPool {
 public:
  using Work = std::function<void()>;

  // 0 threads means DefaultSize().
  explicit ThreadPool(int threads = 0);
  ~ThreadPool();  // Shutdown()
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // The hardware's thread count, at least 2.
  static int DefaultSize();
  // The process-wide pool (DefaultSize threads), started on first use and shut
  // down at exit.
  static ThreadPool& Shared();

  [[nodiscard]] bool Submit(Work work);
  // Idempotent. Called from one of this pool's own work items it only stops taking
  // work; the destructor (or another thread's call) joins.
  void Shutdown();

  int Size() const { return static_cast<int>(workers_.size()); }
  bool IsShutDown() const;

 private:
  void Loop();

  mutable std::mutex mutex_;
  std::mutex joinMutex_;
  std::condition_variable wake_;
  std::deque<Work> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace engine
