// core/thread_manager.h
#pragma once
// ThreadManager: the threading model. Game logic, scripts and engine objects live
// on the main thread; work leaves it only for the shared thread pool or for threads
// that libraries own, and comes back through the hand-offs here:
//
//   ThreadManager::RunOnMainThread(d, args)       blocks until the main thread ran d
//                                                 (at most TASK_WAIT_TICKS, 15 s)
//   ThreadManager::RunOnMainThreadAsync(d, args)  queues d, returns its Task at once
//   ThreadManager::Run(d, args) / Call(f, ...)    runs on the shared pool
//   ThreadManager::AddMainThreadUpdate(cb)        cb on the main thread every frame
//
// Everything is class-wide and static, so it works before the module exists; queued
// calls run in the module component's per-frame update (the drain), all of them, in
// the order queued; calls queued by a running call wait for the next frame. The
// queue takes no lock: appending is one atomic exchange, so a producer is never held
// up by another or by the drain, and the drain never waits; an idle drain is one
// read. On the
// main thread (once the module has recorded it) the hand-offs run inline, so the main
// thread never waits on its own queue. Before the module exists no thread is the
// main thread, and a blocking hand-off from any thread waits out its time-out.
//
// Callbacks are dynamically typed (Delegate): called with a list of values matched
// to their parameters by position, they give one value (none for no result). The
// typed families (Call, CallOnMainThread, CallOnMainThreadAsync) pack the arguments
// and convert the result back. A failure in a callback, on either side, is logged as
// an exception and yields no result; it never escapes a thread. Any thread may call
// everything here; waits read the monotonic clock of platform/engine/ticks.h.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/callback.h"
#include "core/core_module.h"
#include "core/detail/mpsc_queue.h"
#include "platform/engine/ticks.h"
#include "platform/engine/value.h"

namespace orlith {

class ThreadManager final : public CoreModule<ThreadManager> {
  ENGINE_SCRIPT(ThreadManager, CoreModule<ThreadManager>)

 public:
  // The longest wait of a blocking hand-off, in 100-ns ticks (15 s).
  static constexpr int64_t TASK_WAIT_TICKS = 150000000;
  // The pause between two looks of a blocking hand-off at its task, in ms.
  static constexpr int THREAD_WAIT_SLEEP = 10;

  using Args = std::vector<engine::Value>;
  using Delegate = std::function<engine::Value(std::span<const engine::Value> args)>;

  // One call handed to another thread. Pending until its Do finishes, then done for
  // good; it never times out. The result is read once done.
  class Task : private detail::QueueNode {
   public:
    Task(Delegate d, Args args);

    float process() const { return isDone() ? 1.0f : 0.0f; }
    bool isDone() const { return done_.load(std::memory_order_acquire); }
    bool isTimeOut() const { return false; }
    std::string processMsg() const { return {}; }
    // The callback's result; none until done, and for a callback without a result
    // or one that failed.
    engine::Value returnObject() const { return isDone() ? mReturnObject : engine::Value(); }

    // Runs the callback on the calling thread (once: a done task does nothing). A
    // failure is logged and leaves no result; nothing is raised.
    void Do();
    // Claims a pending task so that it never runs: false when it ran or is running.
    bool Withdraw() { return !claimed_.exchange(true, std::memory_order_acq_rel); }

   private:
    friend class ThreadManager;
    Delegate mDelegate;
    Args mArgs;
    engine::Value mReturnObject;
    std::atomic<bool> claimed_{false};
    std::atomic<bool> done_{false};
    // Cuts a blocking hand-off's pause short once the task is done.
    engine::Waker waker_;
    // The queue's count while the task is in the main-thread queue.
    std::shared_ptr<Task> queuedSelf_;
  };
  using TaskPtr = std::shared_ptr<Task>;

  // ---- queries
  static bool onMainThread();

  // ---- the shared pool
  // Queues work(state) on the pool; false when the pool refused it.
  static bool Run(std::function<void(const engine::Value&)> work, engine::Value state = {});
  // Queues a pending task's Do on the pool; nothing for a null or done task.
  static void Run(const TaskPtr& task);
  static TaskPtr Run(Delegate d, Args args);
  // The pool's entry point for tasks.
  static void WaitCallback(const TaskPtr& task);

  // ---- the main thread
  // Appends a task to the main-thread queue.
  static TaskPtr AddTask(Delegate d, Args args);
  // Runs d on the main thread and gives its result: inline on the main thread, else
  // through the queue, waiting at most TASK_WAIT_TICKS; none when d is none, failed
  // or the wait ran out (the call still runs at a later drain, its result dropped).
  static engine::Value RunOnMainThread(Delegate d, Args args);
  // The same, except that a wait that runs out withdraws the call, so it never runs
  // later (for a call that works on the waiter's own data): none then; when the main
  // thread took the call first, the wait goes on until it ends.
  static engine::Value RunOnMainThreadOrWithdraw(Delegate d, Args args);
  // Queues d for the main thread and returns its task; on the main thread runs it at
  // once and returns it done. None when d is none.
  static TaskPtr RunOnMainThreadAsync(Delegate d, Args args);

  // ---- typed families: f is a function, lambda or std::function with 0 to 4
  // parameters; the arguments are converted to its parameter types.
  template <class F, class... A>
  static TaskPtr Call(F&& f, A&&... args) {
    auto fn = std::function{std::forward<F>(f)};
    return Run(Dynamic(fn), Pack(fn, std::forward<A>(args)...));
  }
  // The result as f's result type: its default when the call failed or the wait ran
  // out; InvalidCastError in the calling thread for a value of another type.
  template <class F, class... A>
  static auto CallOnMainThread(F&& f, A&&... args) {
    auto fn = std::function{std::forward<F>(f)};
    using R = typename decltype(fn)::result_type;
    engine::Value v = RunOnMainThread(Dynamic(fn), Pack(fn, std::forward<A>(args)...));
    if constexpr (!std::is_void_v<R>) return ResultAs<R>(v);
  }
  template <class F, class... A>
  static TaskPtr CallOnMainThreadAsync(F&& f, A&&... args) {
    auto fn = std::function{std::forward<F>(f)};
    return RunOnMainThreadAsync(Dynamic(fn), Pack(fn, std::forward<A>(args)...));
  }

  // A typed function as a Delegate: the argument count must match and each value
  // must convert to its parameter (InvalidCastError otherwise).
  template <class R, class... P>
  static Delegate Dynamic(std::function<R(P...)> f);

  // A value as R: R's default for none, InvalidCastError for another type.
  template <class R>
  static R ResultAs(const engine::Value& v);

  // ---- per-frame subscribers, called on the main thread after the drain. Safe from
  // any thread; the change is made without a lock. A subscriber that throws ends that
  // frame's subscriber pass; one whose target was destroyed is skipped.
  static void AddMainThreadUpdate(const Callback<void()>& cb);
  static void RemoveMainThreadUpdate(const Callback<void()>& cb);

  // Runs the queued tasks as the per-frame update does (main thread).
  static void DrainQueue();

  // Forgets the main thread, the queue and the subscribers, as at start-up. For a
  // fresh run and tests; no other thread may be using the class meanwhile.
  static void Reset();

 protected:
  void Awake() override;
  void Update() override;

 private:
  template <class R, class... P, class... A>
  static Args Pack(const std::function<R(P...)>&, A&&... args) {
    static_assert(sizeof...(P) <= 4, "at most four arguments");
    static_assert(sizeof...(A) == sizeof...(P), "one argument per parameter");
    return Args{engine::Value(static_cast<std::decay_t<P>>(std::forward<A>(args)))...};
  }
  template <class R, class... P, size_t... I>
  static engine::Value CallWith(const std::function<R(P...)>& f, std::span<const engine::Value> args,
                                std::index_sequence<I...>);
  static void ThrowArgument(size_t index, const engine::Value& got, std::string_view want);
  static void ThrowCount(size_t got, size_t want);
};

template <class R>
R ThreadManager::ResultAs(const engine::Value& v) {
  if constexpr (std::is_same_v<R, engine::Value>) {
    return v;
  } else {
    if (v.IsNone()) return R{};
    std::optional<R> r = v.template To<R>();
    if (!r) {
      throw InvalidCastError("invalid cast: a " + std::string(engine::ToString(v.code())) + " result read as " +
                             std::string(engine::detail::PointerTypeName<R>()));
    }
    return *r;
  }
}

template <class R, class... P, size_t... I>
engine::Value ThreadManager::CallWith(const std::function<R(P...)>& f, std::span<const engine::Value> args,
                                      std::index_sequence<I...>) {
  [[maybe_unused]] auto read = [&]<size_t K, class T>() -> std::decay_t<T> {
    std::optional<std::decay_t<T>> v = args[K].template To<std::decay_t<T>>();
    if (!v) ThrowArgument(K, args[K], engine::detail::PointerTypeName<std::decay_t<T>>());
    return std::move(*v);
  };
  std::tuple<std::decay_t<P>...> values{read.template operator()<I, P>()...};
  if constexpr (std::is_void_v<R>) {
    std::apply(f, std::move(values));
    return {};
  } else {
    return engine::Value(std::apply(f, std::move(values)));
  }
}

template <class R, class... P>
ThreadManager::Delegate ThreadManager::Dynamic(std::function<R(P...)> f) {
  if (!f) return nullptr;
  return [f = std::move(f)](std::span<const engine::Value> args) -> engine::Value {
    if (args.size() != sizeof...(P)) ThrowCount(args.size(), sizeof...(P));
    return CallWith(f, args, std::index_sequence_for<P...>());
  };
}

}  // namespace orlith
