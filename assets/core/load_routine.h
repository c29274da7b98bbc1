// assets/core/load_routine.h
#pragma once
// LoadRoutine: an asset's load spread over frames, written as a C++20 coroutine and
// stepped by whoever owns it (the manager's pump calls Step once per frame), not by
// the engine's routine scheduler.
//
//   LoadRoutine Fetch(LoadContext& ctx) {
//     auto request = Start(ctx.url);
//     while (!request->isDone()) co_await NextStep{};   // ends this step
//     ...
//   }
//   LoadRoutine Outer(...) { co_await Fetch(ctx); ... }  // runs inside the caller
//
// Step resumes the innermost routine being awaited; it runs until its next
// NextStep, or on into its caller when it returns. An exception leaves the routine
// that threw, reaches its awaiting caller, and finally comes out of Step. Dropping a
// LoadRoutine destroys its frame and every nested one (their locals, such as open
// requests and files, are released). Never drop a routine from inside its own
// step: hold it by shared_ptr while stepping (Asset::Loading does). Main thread.

#include <coroutine>
#include <exception>
#include <utility>

namespace orlith {

// co_await NextStep{}: end this step; resume here at the next Step.
struct NextStep {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<>) const noexcept {}
  void await_resume() const noexcept {}
};

class [[nodiscard]] LoadRoutine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct promise_type {
    Handle parent;  // the routine awaiting this one
    Handle child;   // the routine this one awaits
    std::exception_ptr error;

    LoadRoutine get_return_object() { return LoadRoutine(Handle::from_promise(*this)); }
    // Nothing runs until the first Step (or until a caller awaits it).
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() const noexcept { return false; }
      // Back into the caller within the same step.
      std::coroutine_handle<> await_suspend(Handle h) noexcept {
        Handle parent = h.promise().parent;
        if (!parent) return std::noop_coroutine();
        parent.promise().child = nullptr;
        return parent;
      }
      void await_resume() const noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };

  LoadRoutine() = default;
  LoadRoutine(LoadRoutine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  LoadRoutine& operator=(LoadRoutine&& o) noexcept {
    if (this != &o) {
      Reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  LoadRoutine(const LoadRoutine&) = delete;
  LoadRoutine& operator=(const LoadRoutine&) = delete;
  ~LoadRoutine() { Reset(); }

  bool valid() const { return static_cast<bool>(handle_); }
  bool done() const { return !handle_ || handle_.done(); }

  // Runs one step; true while the routine has more to do. Rethrows an exception
  // that left the outermost routine.
  bool Step() {
    if (done()) return false;
    Handle h = handle_;
    while (h.promise().child) h = h.promise().child;
    h.resume();
    if (!handle_.done()) return true;
    if (handle_.promise().error) std::rethrow_exception(std::exchange(handle_.promise().error, nullptr));
    return false;
  }

  // co_await routine: runs it as part of the awaiting routine.
  auto operator co_await() && noexcept {
    struct Awaiter {
      Handle child;
      bool await_ready() const noexcept { return !child || child.done(); }
      std::coroutine_handle<> await_suspend(Handle parent) noexcept {
        parent.promise().child = child;
        child.promise().parent = parent;
        return child;
      }
      void await_resume() {
        if (child && child.promise().error) std::rethrow_exception(std::exchange(child.promise().error, nullptr));
      }
    };
    return Awaiter{handle_};
  }

 private:
  explicit LoadRoutine(Handle h) : handle_(h) {}
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

}  // namespace orlith
