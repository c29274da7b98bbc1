// core/timer.h
#pragma once
// Timer: the one scheduler of deferred calls on the main thread.
//
//   Timer::CallLater(cb)                 once, in the next-frame pass (after every
//                                        per-frame update of this frame, or of the next
//                                        one when scheduled from within that pass)
//   Timer::Once(cb, 1.5f)                once, 1.5 s of real time from now
//   Timer::Loop(cb, 1.0f)                every second until cancelled
//   Timer::FrameOnce(cb, 2)              once, two frames from now
//   Timer::FrameLoop(cb, 2)              every second frame
//
// A pending call is named by its callback (callback.h), not by a handle: scheduling
// a pending callback again replaces its timed call (coverBefore, the default) or adds
// a second one, and is ignored while its next-frame call is pending. Arguments follow
// the callback and are kept with the call (up to three). A delay of 0 or less calls
// at once, on the caller's stack, and a failure then reaches the caller; failures of
// scheduled calls are logged and the pass goes on. A callback whose target is a
// destroyed engine object is not called: its one-shot is spent and its repeating call
// ends. At most 1024 linked timed records and 1024 pending next-frame calls; one more
// raises std::overflow_error ("Timer" or "CallLater") and changes nothing.
//
// The work runs in components on a hidden scene object ("_Timer_", kept across scene
// loads) made on first need: Looper in the per-frame update, Later after all of them.
// Both disable themselves while idle. Main thread only; callbacks may schedule and
// cancel anything, their own callback included, while a pass runs.

#include <memory>
#include <string>
#include <tuple>
#include <type_traits>

#include "core/callback.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
#include "platform/engine/routine.h"

namespace orlith {

// The host of routines started through the Timer; no behaviour of its own.
class BehaviourCoroutine final : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(BehaviourCoroutine, engine::ScriptBehaviour)
};

class Timer {
 public:
  // Calls a callback with an argument list kept beside it. Null for callbacks
  // without arguments, which are called directly.
  using Caller = void (*)(const CallbackBase& del, const void* args);
  template <class T>
  using Arg = std::type_identity_t<T>;

  // The timed-call component: runs due records in the per-frame update.
  class Looper final : public engine::ScriptBehaviour {
    ENGINE_SCRIPT(Looper, engine::ScriptBehaviour)
   protected:
    void Update() override;
  };
  // The next-frame component: runs pending calls after all per-frame updates.
  class Later final : public engine::ScriptBehaviour {
    ENGINE_SCRIPT(Later, engine::ScriptBehaviour)
   protected:
    void LateUpdate() override;
  };

  // Adds a component to the hidden object, making the object first when needed.
  template <class T>
  static engine::Ref<T> AddCmp() {
    return HiddenObject()->AddComponent<T>();
  }

  static engine::RoutineHandle StartCoroutine(engine::Routine routine);
  static void StopCoroutine(const engine::RoutineHandle& handle);
  static void StopAllCoroutines();

  // ---- next-frame calls
  static void CreateLater(Caller caller, const CallbackBase& del, std::shared_ptr<const void> args);
  static void CallLater(const Callback<void()>& f) { CreateLater(nullptr, f, nullptr); }
  template <class A1>
  static void CallLater(const Callback<void(A1)>& f, Arg<A1> a1) {
    CreateLater(&CallerOf<A1>, f, Pack<A1>(a1));
  }
  template <class A1, class A2>
  static void CallLater(const Callback<void(A1, A2)>& f, Arg<A1> a1, Arg<A2> a2) {
    CreateLater(&CallerOf<A1, A2>, f, Pack<A1, A2>(a1, a2));
  }
  template <class A1, class A2, class A3>
  static void CallLater(const Callback<void(A1, A2, A3)>& f, Arg<A1> a1, Arg<A2> a2, Arg<A3> a3) {
    CreateLater(&CallerOf<A1, A2, A3>, f, Pack<A1, A2, A3>(a1, a2, a3));
  }
  // Runs the pending next-frame call of f now, if there is one.
  static void RunLater(const CallbackBase& f);
  // Cancels the pending next-frame call of f, if there is one.
  static void ClearLater(const CallbackBase& f);

  // ---- timed calls: delay in seconds of real time, or in frames
  static void CreateLooper(bool useFrame, bool repeat, float delay, bool coverBefore, bool jump, Caller caller,
                           const CallbackBase& del, std::shared_ptr<const void> args);

  static void Once(const Callback<void()>& f, float delay, bool coverBefore = true) {
    CreateLooper(false, false, delay, coverBefore, false, nullptr, f, nullptr);
  }
  template <class A1>
  static void Once(const Callback<void(A1)>& f, Arg<A1> a1, float delay, bool coverBefore = true) {
    CreateLooper(false, false, delay, coverBefore, false, &CallerOf<A1>, f, Pack<A1>(a1));
  }
  template <class A1, class A2>
  static void Once(const Callback<void(A1, A2)>& f, Arg<A1> a1, Arg<A2> a2, float delay, bool coverBefore = true) {
    CreateLooper(false, false, delay, coverBefore, false, &CallerOf<A1, A2>, f, Pack<A1, A2>(a1, a2));
  }
  template <class A1, class A2, class A3>
  static void Once(const Callback<void(A1, A2, A3)>& f, Arg<A1> a1, Arg<A2> a2, Arg<A3> a3, float delay,
                   bool coverBefore = true) {
    CreateLooper(false, false, delay, coverBefore, false, &CallerOf<A1, A2, A3>, f, Pack<A1, A2, A3>(a1, a2, a3));
  }

  // jumpFrame: a call that fell less than 60 periods behind is called once for each
  // elapsed period; otherwise missed periods are dropped.
  static void Loop(const Callback<void()>& f, float delay, bool coverBefore = true, bool jumpFrame = false) {
    CreateLooper(false, true, delay, coverBefore, jumpFrame, nullptr, f, nullptr);
  }
  template <class A1>
  static void Loop(const Callback<void(A1)>& f, Arg<A1> a1, float delay, bool coverBefore = true,
                   bool jumpFrame = false) {
    CreateLooper(false, true, delay, coverBefore, jumpFrame, &CallerOf<A1>, f, Pack<A1>(a1));
  }
  template <class A1, class A2>
  static void Loop(const Callback<void(A1, A2)>& f, Arg<A1> a1, Arg<A2> a2, float delay, bool coverBefore = true,
                   bool jumpFrame = false) {
    CreateLooper(false, true, delay, coverBefore, jumpFrame, &CallerOf<A1, A2>, f, Pack<A1, A2>(a1, a2));
  }
  template <class A1, class A2, class A3>
  static void Loop(const Callback<void(A1, A2, A3)>& f, Arg<A1> a1, Arg<A2> a2, Arg<A3> a3, float delay,
                   bool coverBefore = true, bool jumpFrame = false) {
    CreateLooper(false, true, delay, coverBefore, jumpFrame, &CallerOf<A1, A2, A3>, f,
                 Pack<A1, A2, A3>(a1, a2, a3));
  }

  static void FrameOnce(const Callback<void()>& f, int delay, bool coverBefore = true) {
    CreateLooper(true, false, static_cast<float>(delay), coverBefore, false, nullptr, f, nullptr);
  }
  template <class A1>
  static void FrameOnce(const Callback<void(A1)>& f, Arg<A1> a1, int delay, bool coverBefore = true) {
    CreateLooper(true, false, static_cast<float>(delay), coverBefore, false, &CallerOf<A1>, f, Pack<A1>(a1));
  }
  template <class A1, class A2>
  static void FrameOnce(const Callback<void(A1, A2)>& f, Arg<A1> a1, Arg<A2> a2, int delay, bool coverBefore = true) {
    CreateLooper(true, false, static_cast<float>(delay), coverBefore, false, &CallerOf<A1, A2>, f,
                 Pack<A1, A2>(a1, a2));
  }
  template <class A1, class A2, class A3>
  static void FrameOnce(const Callback<void(A1, A2, A3)>& f, Arg<A1> a1, Arg<A2> a2, Arg<A3> a3, int delay,
                        bool coverBefore = true) {
    CreateLooper(true, false, static_cast<float>(delay), coverBefore, false, &CallerOf<A1, A2, A3>, f,
                 Pack<A1, A2, A3>(a1, a2, a3));
  }

  static void FrameLoop(const Callback<void()>& f, int delay, bool coverBefore = true, bool jumpFrame = false) {
    CreateLooper(true, true, static_cast<float>(delay), coverBefore, jumpFrame, nullptr, f, nullptr);
  }
  template <class A1>
  static void FrameLoop(const Callback<void(A1)>& f, Arg<A1> a1, int delay, bool coverBefore = true,
                        bool jumpFrame = false) {
    CreateLooper(true, true, static_cast<float>(delay), coverBefore, jumpFrame, &CallerOf<A1>, f, Pack<A1>(a1));
  }
  template <class A1, class A2>
  static void FrameLoop(const Callback<void(A1, A2)>& f, Arg<A1> a1, Arg<A2> a2, int delay, bool coverBefore = true,
                        bool jumpFrame = false) {
    CreateLooper(true, true, static_cast<float>(delay), coverBefore, jumpFrame, &CallerOf<A1, A2>, f,
                 Pack<A1, A2>(a1, a2));
  }
  template <class A1, class A2, class A3>
  static void FrameLoop(const Callback<void(A1, A2, A3)>& f, Arg<A1> a1, Arg<A2> a2, Arg<A3> a3, int delay,
                        bool coverBefore = true, bool jumpFrame = false) {
    CreateLooper(true, true, static_cast<float>(delay), coverBefore, jumpFrame, &CallerOf<A1, A2, A3>, f,
                 Pack<A1, A2, A3>(a1, a2, a3));
  }

  // ---- control of timed calls by callback
  // Whether f has a timed call on record (the most recent one scheduled).
  static bool Contains(const CallbackBase& f);
  // Cancels f's recorded timed call; true when there was a live one.
  static bool Clear(const CallbackBase& f);
  // Cancels the timed calls whose callback has this target (compared as Target()
  // reports it); nothing when it is null. Its next-frame calls stay.
  static void ClearAll(const void* target);
  template <class T>
    requires(!std::is_void_v<T>)
  static void ClearAll(const T* target) {
    ClearAll(CallbackBase::IdentityOf(target));
  }
  // Runs f's recorded timed call now, once, which also ends a repeating one.
  static void RunTimer(const CallbackBase& f);
  // "None", or "<slot>=<description>," for each linked record, newest first.
  static std::string LooperLog();

  // Forgets every pending call and the hidden object, as at start-up. For a fresh
  // run (a new Player) and tests.
  static void Reset();

 private:
  static engine::GameObject* HiddenObject();

  template <class... A>
  static std::shared_ptr<const void> Pack(Arg<A>... args) {
    static_assert((!std::is_rvalue_reference_v<A> && ...), "callbacks keep their arguments: no rvalue parameters");
    return std::make_shared<const std::tuple<std::decay_t<A>...>>(args...);
  }
  template <class... A>
  static void CallerOf(const CallbackBase& del, const void* args) {
    if constexpr (sizeof...(A) == 0) {
      del.Invoke<void>();
    } else {
      std::apply([&del](const auto&... a) { del.Invoke<void, A...>(a...); },
                 *static_cast<const std::tuple<std::decay_t<A>...>*>(args));
    }
  }
};

}  // namespace orlith
