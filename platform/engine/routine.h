// platform/engine/routine.h
#pragma once
// Routines: work spread over frames, written as C++20 coroutines.
//
//   Routine Blink(Light* light) {
//     for (;;) {
//       light->Toggle();
//       co_await WaitForSeconds(0.5f);
//     }
//   }
//   behaviour->StartCoroutine(Blink(light));
//
// A routine runs on a host Behaviour (StartCoroutine): it runs at once up to its
// first wait, then the Player resumes it when the wait ends (see player.h for where
// in the frame). It stops when it returns, when it is stopped, when its host is
// destroyed, or when the host's scene object is deactivated; a stopped routine's
// frame is freed at once (or, when it stops itself, at its next wait). A wait never
// ends in the frame in which it began, except the end-of-frame and fixed-step waits,
// which end at the next such point. Main thread only.

#include <concepts>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

class Behaviour;
class Routine;
class RoutineHandle;

namespace detail {
struct RoutineState;
struct RoutinePromise;
struct NestedAwaiter;
}  // namespace detail

// What a routine waits for. The named types below are the usual spellings.
struct Wait {
  enum class Kind : uint8_t {
    NextFrame,        // the next frame's routine pass
    Seconds,          // scaled time (stops while the time scale is 0)
    SecondsRealtime,  // real time, whatever the time scale
    EndOfFrame,       // the end-of-frame point of this frame
    FixedUpdate,      // after the next fixed step
    Until,            // until the predicate is true (checked once per frame)
    While,            // while the predicate is true
    Routine,          // until a started routine has ended
  };

  Kind kind = Kind::NextFrame;
  double seconds = 0;
  std::function<bool()> predicate;
  std::shared_ptr<detail::RoutineState> other;

  static Wait Frame() { return {}; }
  static Wait Seconds(float s) { Wait w; w.kind = Kind::Seconds; w.seconds = s; return w; }
  static Wait Realtime(float s) { Wait w; w.kind = Kind::SecondsRealtime; w.seconds = s; return w; }
  static Wait EndOfFrame() { Wait w; w.kind = Kind::EndOfFrame; return w; }
  static Wait FixedUpdate() { Wait w; w.kind = Kind::FixedUpdate; return w; }
  static Wait Until(std::function<bool()> p) { Wait w; w.kind = Kind::Until; w.predicate = std::move(p); return w; }
  static Wait While(std::function<bool()> p) { Wait w; w.kind = Kind::While; w.predicate = std::move(p); return w; }
  static Wait For(const RoutineHandle& handle);
};

struct NextFrame : Wait {};
struct WaitForSeconds : Wait {
  explicit WaitForSeconds(float s) : Wait(Wait::Seconds(s)) {}
};
struct WaitForSecondsRealtime : Wait {
  explicit WaitForSecondsRealtime(float s) : Wait(Wait::Realtime(s)) {}
};
struct WaitForEndOfFrame : Wait {
  WaitForEndOfFrame() : Wait(Wait::EndOfFrame()) {}
};
struct WaitForFixedUpdate : Wait {
  WaitForFixedUpdate() : Wait(Wait::FixedUpdate()) {}
};
struct WaitUntil : Wait {
  explicit WaitUntil(std::function<bool()> p) : Wait(Wait::Until(std::move(p))) {}
};
struct WaitWhile : Wait {
  explicit WaitWhile(std::function<bool()> p) : Wait(Wait::While(std::move(p))) {}
};

// Anything that reports completion through isDone(), held by value or by handle
// (asset loads, web requests, tasks): awaiting it waits until it is done.
template <class T>
concept AwaitableOperation = requires(const T& op) {
  { op->isDone() } -> std::convertible_to<bool>;
} || requires(const T& op) {
  { op.isDone() } -> std::convertible_to<bool>;
};

// The coroutine type. A Routine that was never started owns its (suspended) frame
// and frees it when dropped. Awaiting a Routine runs it as part of the awaiting one:
// stopping the outer routine stops the inner one too.
class [[nodiscard]] Routine {
 public:
  using promise_type = detail::RoutinePromise;

  Routine() = default;
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  // False for an empty Routine (e.g. `return {};` from a non-coroutine function).
  bool valid() const { return static_cast<bool>(handle_); }

 private:
  friend struct detail::RoutinePromise;
  friend struct detail::NestedAwaiter;
  friend class Behaviour;
  explicit Routine(std::coroutine_handle<detail::RoutinePromise> h) : handle_(h) {}
  void Reset();
  std::coroutine_handle<detail::RoutinePromise> Release() { return std::exchange(handle_, {}); }

  std::coroutine_handle<detail::RoutinePromise> handle_;
};

// A started routine. Copies refer to the same routine; an empty handle is none.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  // True while the routine has neither ended nor been stopped.
  bool running() const;
  // True once the routine has ended by a throw (logged where it was thrown).
  bool failed() const;
  explicit operator bool() const { return running(); }
  friend bool operator==(const RoutineHandle& a, const RoutineHandle& b) { return a.state_ == b.state_; }

 private:
  friend class Behaviour;
  friend struct Wait;
  friend struct detail::RoutinePromise;
  explicit RoutineHandle(std::shared_ptr<detail::RoutineState> s) : state_(std::move(s)) {}
  std::shared_ptr<detail::RoutineState> state_;
};

inline Wait Wait::For(const RoutineHandle& handle) {
  Wait w;
  w.kind = Kind::Routine;
  w.other = handle.state_;
  return w;
}

namespace detail {

// One started routine: the chain of frames from the outermost to the innermost
// suspended one, and what it waits for.
struct RoutineState {
  Behaviour* host = nullptr;  // cleared when the routine ends
  std::coroutine_handle<RoutinePromise> root;  // owned
  std::coroutine_handle<> leaf;                // the frame to resume
  Wait wait;
  double until = 0;
  int64_t mark = 0;  // frame (or fixed-step / end-of-frame pass) the wait began in
  bool running = false;
  bool done = false;
  bool stopRequested = false;
  bool failed = false;
};

struct WaitAwaiter {
  Wait wait;
  bool await_ready();
  void await_suspend(std::coroutine_handle<RoutinePromise> h);
  void await_resume() const noexcept {}
};

struct NestedAwaiter {
  Routine child;
  bool await_ready() const noexcept { return !child.valid(); }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<RoutinePromise> h);
  void await_resume() const noexcept {}
};

struct RoutinePromise {
  RoutineState* state = nullptr;
  std::coroutine_handle<> continuation;  // the awaiting routine, when nested

  Routine get_return_object() {
    return Routine(std::coroutine_handle<RoutinePromise>::from_promise(*this));
  }
  std::suspend_always initial_suspend() noexcept { return {}; }

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<RoutinePromise> h) noexcept;
    void await_resume() const noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }
  void return_void() {}
  void unhandled_exception();

  WaitAwaiter await_transform(Wait w) { return {std::move(w)}; }
  WaitAwaiter await_transform(std::nullptr_t) { return {Wait::Frame()}; }
  WaitAwaiter await_transform(const RoutineHandle& h) { return {Wait::For(h)}; }
  NestedAwaiter await_transform(Routine&& r) { return {std::move(r)}; }
  template <AwaitableOperation T>
  WaitAwaiter await_transform(const T& op) {
    if constexpr (requires { op->isDone(); }) {
      return {Wait::Until([op] { return static_cast<bool>(op->isDone()); })};
    } else {
      return {Wait::Until([op] { return static_cast<bool>(op.isDone()); })};
    }
  }
};

}  // namespace detail

inline void Routine::Reset() {
  if (handle_) std::exchange(handle_, {}).destroy();
}

inline bool RoutineHandle::running() const {
  return state_ && !state_->done && !state_->stopRequested;
}

inline bool RoutineHandle::failed() const { return state_ && state_->failed; }

}  // namespace engine
