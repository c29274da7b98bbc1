// platform/toolkit/tweeners/tweener.h
#pragma once
// Tweener: the base of the toolkit's tweens. It owns the timing (delay, duration,
// time scale or real time), the direction, the play style and the easing (the
// ease method first, then the animation curve), and hands each step's eased
// factor to the subclass hook OnUpdate(factor, finished).
//
// A tweener starts at time + delay of its first step after it was enabled or
// reset; it steps in the toolkit's motion pass (motion_pass.h). A once run that
// reaches its end samples the end (finished), disables itself, calls the finish
// list (one-shot entries are dropped after their call) with `current` set to
// itself, then sends `callWhenFinished` to `eventReceiver` with itself as the
// argument. A throw from any of those calls is logged and the rest still run.
// Subclasses that override OnEnable, OnDisable or Start call the base. Main
// thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math/animation_curve.h"

namespace toolkit {

class Tweener : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(Tweener, engine::ScriptBehaviour)

 public:
  // Once 0 ends at the far end; Loop 1 starts over; PingPong 2 turns at each end;
  // PingPongOnce 3 goes to the far end, back, and ends where it started.
  enum class Style : int32_t { Once = 0, Loop = 1, PingPong = 2, PingPongOnce = 3 };
  enum class Method : int32_t { Linear = 0, EaseIn = 1, EaseOut = 2, EaseInOut = 3 };
  enum class Direction : int32_t { Reverse = -1, Toggle = 0, Forward = 1 };

  // A finish-list callback; entries are told apart by the object they share.
  using Callback = std::shared_ptr<const std::function<void()>>;
  static Callback MakeCallback(std::function<void()> fn) {
    return std::make_shared<const std::function<void()>>(std::move(fn));
  }

  Style style = Style::Once;
  Method method = Method::Linear;
  // Evaluated over the eased factor; an empty curve passes the factor through.
  engine::AnimationCurve animationCurve = DefaultCurve();
  bool ignoreTimeScale = true;
  float delay = 0;
  float duration = 1;
  int32_t tweenGroup = 0;
  engine::Ref<engine::GameObject> eventReceiver;
  std::string callWhenFinished;

  // The tweener whose finish calls are running, or null.
  static Tweener* current;

  // Progress 0..1 of the run (before easing).
  float tweenFactor() const { return factor_; }
  void set_tweenFactor(float f);
  Direction direction() const { return amountPerDelta() < 0 ? Direction::Reverse : Direction::Forward; }
  // Factor change per second, signed by the direction; 1000 for a zero duration.
  float amountPerDelta() const;

  // Finish list.
  void AddOnFinished(Callback cb, bool oneShot = false);
  void SetOnFinished(Callback cb);  // clears the list first
  bool ContainsOnFinished(const Callback& cb) const;
  void RemoveOnFinished(const Callback& cb);
  void ClearOnFinished() { onFinished_.clear(); }
  size_t onFinishedCount() const { return onFinished_.size(); }

  // Eases `factor` (clamped 0..1) and runs the subclass hook.
  void Sample(float factor, bool isFinished);
  // Enables the tweener going that way from where it is.
  void Play(bool forward);
  void PlayForward() { Play(true); }
  void PlayReverse() { Play(false); }
  void Toggle();
  // Back to where a run in the current direction begins (factor 0 forward, 1
  // reverse), sampled there; the next step starts the run anew.
  void ResetToBeginning();

  // Editor conveniences the subclasses fill: copy the current value into the
  // start or end setting, or apply one of them.
  virtual void SetStartToCurrentValue() {}
  virtual void SetEndToCurrentValue() {}
  virtual void SetCurrentValueToStart() {}
  virtual void SetCurrentValueToEnd() {}

  // The first T on `go` outside any tween group (added when there is none), set to
  // play once forward from 0 over `duration` after `delay`, with an empty finish
  // list and no receiver, and enabled. Null when it cannot be added.
  template <class T>
  static T* Begin(engine::GameObject* go, float duration, float delay = 0) {
    if (!go) return nullptr;
    std::vector<engine::Ref<T>> all;
    go->GetComponents<T>(all);
    T* found = nullptr;
    for (auto& t : all) {
      if (t && t->tweenGroup == 0) {
        found = t.Get();
        break;
      }
    }
    if (!found) found = go->AddComponent<T>().Get();
    if (!found) return nullptr;
    found->PrepareRun(duration, delay);
    found->set_enabled(true);
    return found;
  }

  static engine::AnimationCurve DefaultCurve();
  // The ease methods on a factor 0..1.
  static float Ease(Method method, float f);

 protected:
  Tweener() = default;
  virtual void OnUpdate(float factor, bool isFinished) = 0;

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  struct FinishEntry {
    Callback callback;
    bool oneShot = false;
  };
  friend struct TweenerAccess;

  void PrepareRun(float duration, float delay);
  void Step();
  void Finish();
  static void StepMotion(engine::Behaviour& who);

  std::vector<FinishEntry> onFinished_;
  float factor_ = 0;
  float sign_ = 1;
  double startTime_ = 0;
  bool started_ = false;
  bool turned_ = false;  // PingPongOnce: the far end was reached
};

}  // namespace toolkit
