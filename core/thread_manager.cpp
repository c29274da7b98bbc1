#include "core/thread_manager.h"

#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "core/detail/block_pool.h"
#include "core/detail/mpsc_queue.h"
#include "platform/engine/log.h"
#include "platform/engine/thread_pool.h"
#include "platform/engine/ticks.h"

namespace orlith {

ENGINE_DEFINE_TYPE(ThreadManager, "Orlith.ThreadManager", "Orlith.Core")

namespace {

using Subscribers = std::shared_ptr<const Callback<void()>>;

struct Shared {
  std::atomic<std::thread::id> mainThread{};
  // The main-thread queue. Appending is one atomic exchange, so producers never wait
  // for each other or for the drain; the drain never waits for them.
  detail::MpscQueue queue;
  std::atomic<bool> draining{false};
  // Copied on write under the mutex; the frame's pass walks a snapshot, so a
  // subscriber may come or go while it runs.
  std::mutex updatesMutex;
  Subscribers updates;
};

Shared& S() {
  static Shared* shared = new Shared();  // never destroyed: pool threads may run at exit
  return *shared;
}

void LogFailure(const char* where) {
  try {
    throw;
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
  } catch (...) {
    engine::Log::Exception(std::string("unknown exception in ") + where);
  }
}

// Tasks come from a pool: producers make them, the main thread frees them.
ThreadManager::TaskPtr NewTask(ThreadManager::Delegate d, ThreadManager::Args args) {
  return std::allocate_shared<ThreadManager::Task>(detail::PoolAllocator<ThreadManager::Task>(), std::move(d),
                                                   std::move(args));
}

}  // namespace

// ---------------------------------------------------------------------------
// Task

ThreadManager::Task::Task(Delegate d, Args args) : mDelegate(std::move(d)), mArgs(std::move(args)) {
  if (!mDelegate) {
    mArgs.clear();
    claimed_.store(true, std::memory_order_relaxed);
    done_.store(true, std::memory_order_release);
  }
}

void ThreadManager::Task::Do() {
  if (claimed_.exchange(true, std::memory_order_acq_rel)) return;  // ran, or running elsewhere
  try {
    engine::Value result = mDelegate(mArgs);
    mReturnObject = std::move(result);
  } catch (...) {
    LogFailure("a task");
  }
  mDelegate = nullptr;
  Args().swap(mArgs);
  // Published last: a thread that sees the task done reads its final result.
  done_.store(true, std::memory_order_release);
  waker_.Wake();
}

// ---------------------------------------------------------------------------
// Queries and the pool

bool ThreadManager::onMainThread() {
  return S().mainThread.load(std::memory_order_acquire) == std::this_thread::get_id();
}

bool ThreadManager::Run(std::function<void(const engine::Value&)> work, engine::Value state) {
  if (!work) return false;
  return engine::ThreadPool::Shared().Submit(
      [work = std::move(work), state = std::move(state)] { work(state); });
}

void ThreadManager::Run(const TaskPtr& task) {
  if (!task || task->isDone()) return;
  if (!engine::ThreadPool::Shared().Submit([task] { WaitCallback(task); })) {
    engine::Log::Error("ThreadManager.Run: the thread pool refused the task; it will not run");
  }
}

ThreadManager::TaskPtr ThreadManager::Run(Delegate d, Args args) {
  TaskPtr task = NewTask(std::move(d), std::move(args));
  Run(task);
  return task;
}

void ThreadManager::WaitCallback(const TaskPtr& task) {
  if (task) task->Do();
}

// ---------------------------------------------------------------------------
// The main-thread queue

ThreadManager::TaskPtr ThreadManager::AddTask(Delegate d, Args args) {
  TaskPtr task = NewTask(std::move(d), std::move(args));
  task->queuedSelf_ = task;  // the queue's own count, dropped by the drain
  S().queue.Push(task.get());
  return task;
}

engine::Value ThreadManager::RunOnMainThread(Delegate d, Args args) {
  if (!d) return {};
  try {
    if (onMainThread()) return d(args);
    TaskPtr task = AddTask(std::move(d), std::move(args));
    const int64_t deadline = engine::MonotonicTicks() + TASK_WAIT_TICKS;
    while (!task->isDone()) {
      if (engine::MonotonicTicks() >= deadline) break;  // gives up waiting; the task stays queued
      engine::SleepMsOrWake(task->waker_, THREAD_WAIT_SLEEP);
    }
    return task->returnObject();
  } catch (...) {
    LogFailure("RunOnMainThread");
    return {};
  }
}

engine::Value ThreadManager::RunOnMainThreadOrWithdraw(Delegate d, Args args) {
  if (!d) return {};
  try {
    if (onMainThread()) return d(args);
    TaskPtr task = AddTask(std::move(d), std::move(args));
    // The task wakes the waiter when it ends; THREAD_WAIT_SLEEP is the longest pause.
    const int64_t deadline = engine::MonotonicTicks() + TASK_WAIT_TICKS;
    while (!task->isDone()) {
      if (engine::MonotonicTicks() >= deadline) {
        // Claimed here, the drain skips it; claimed by the drain, it is running now.
        if (task->Withdraw()) {
          engine::Log::Error("RunOnMainThread: the main thread did not take the call in time; it was withdrawn");
          return {};
        }
        while (!task->isDone()) std::this_thread::yield();
        break;
      }
      engine::SleepMsOrWake(task->waker_, THREAD_WAIT_SLEEP);
    }
    return task->returnObject();
  } catch (...) {
    LogFailure("RunOnMainThread");
    return {};
  }
}

ThreadManager::TaskPtr ThreadManager::RunOnMainThreadAsync(Delegate d, Args args) {
  if (!d) return nullptr;
  try {
    if (!onMainThread()) return AddTask(std::move(d), std::move(args));
    TaskPtr task = NewTask(std::move(d), std::move(args));
    task->Do();
    return task;
  } catch (...) {
    LogFailure("RunOnMainThreadAsync");
    return nullptr;
  }
}

void ThreadManager::DrainQueue() {
  Shared& s = S();
  if (s.queue.Empty()) return;                    // idle: one read
  if (s.draining.exchange(true, std::memory_order_acquire)) return;  // one consumer at a time
  // The snapshot: tasks queued after the newest one now, by these tasks too, wait
  // for the next drain.
  if (detail::QueueNode* newest = s.queue.Newest()) {
    for (;;) {
      detail::QueueNode* node = s.queue.Pop();
      if (!node) break;  // a producer is still linking: the rest next frame
      TaskPtr task = std::move(static_cast<Task*>(node)->queuedSelf_);
      // Do logs its own failures; keep the drain going whatever happens.
      try {
        task->Do();
      } catch (...) {
        LogFailure("the main-thread drain");
      }
      if (node == newest) break;
    }
  }
  s.draining.store(false, std::memory_order_release);
}

// ---------------------------------------------------------------------------
// Per-frame subscribers

void ThreadManager::AddMainThreadUpdate(const Callback<void()>& cb) {
  if (!cb) return;
  Shared& s = S();
  std::lock_guard lock(s.updatesMutex);
  s.updates = std::make_shared<const Callback<void()>>(
      Callback<void()>::Combine(s.updates ? *s.updates : Callback<void()>(), cb));
}

void ThreadManager::RemoveMainThreadUpdate(const Callback<void()>& cb) {
  if (!cb) return;
  Shared& s = S();
  std::lock_guard lock(s.updatesMutex);
  if (!s.updates) return;
  Callback<void()> rest = Callback<void()>::Remove(*s.updates, cb);
  if (rest == *s.updates) return;
  s.updates = rest ? std::make_shared<const Callback<void()>>(std::move(rest)) : nullptr;
}

// ---------------------------------------------------------------------------
// The module component

void ThreadManager::Awake() {
  S().mainThread.store(std::this_thread::get_id(), std::memory_order_release);
  CoreModule::Awake();
}

void ThreadManager::Update() {
  DrainQueue();
  Subscribers snapshot;
  {
    Shared& s = S();
    std::lock_guard lock(s.updatesMutex);
    snapshot = s.updates;
  }
  if (!snapshot) return;
  // A throw leaves here and ends this frame's pass; the engine logs it.
  for (const CallbackBase& part : snapshot->Parts()) {
    if (part.TargetDestroyed()) continue;
    part.Invoke<void>();
  }
}

void ThreadManager::Reset() {
  Shared& s = S();
  s.mainThread.store(std::thread::id(), std::memory_order_release);
  while (detail::QueueNode* node = s.queue.Pop()) static_cast<Task*>(node)->queuedSelf_.reset();
  std::lock_guard lock(s.updatesMutex);
  s.updates = nullptr;
}

void ThreadManager::ThrowArgument(size_t index, const engine::Value& got, std::string_view want) {
  throw InvalidCastError("invalid cast: argument " + std::to_string(index) + " is a " +
                         std::string(engine::ToString(got.code())) + ", the callback takes " + std::string(want));
}

void ThreadManager::ThrowCount(size_t got, size_t want) {
  throw std::invalid_argument("the callback takes " + std::to_string(want) + " arguments, " + std::to_string(got) +
                              " given");
}

}  // namespace orlith
