// core/motion.h
#pragma once
// Two small motion components that scene objects and scripts attach.
//
// SpringValue moves one float from a start towards a target with the spring step of
// UIMath::SpringLerp (one step per elapsed millisecond, at most 1000 a frame), calls
// onUpdate after each step and onFinished once on arrival, then disables itself; a
// later Begin reuses and restarts it. LockEulerAngles holds its object's world
// rotation at fixed Euler angles after every per-frame update, whatever the parents
// do. Main thread only.

#include <cmath>

#include "core/callback.h"
#include "core/ui_math.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/transform.h"

namespace orlith {

// One frame of a spring run towards `to`, shared by the spring components: the
// arrival distance is taken (a thousandth of the distance) when `threshold` is 0,
// the value takes one SpringLerp step, `afterStep` runs (it may change the value,
// the goal or the run), and within the distance the value lands on the goal.
// True on arrival. `to` is read again after `afterStep`.
template <class AfterStep>
bool SpringArrivalStep(float& value, const float& to, float strength, float dt, float& threshold,
                       AfterStep&& afterStep) {
  if (threshold == 0) threshold = std::fabs(to - value) * 0.001f;
  value = UIMath::SpringLerp(value, to, strength, dt);
  afterStep();
  if (!(threshold >= std::fabs(to - value))) return false;
  value = to;
  return true;
}

class SpringValue : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(SpringValue, engine::ScriptBehaviour)

 public:
  using Handler = Callback<void(SpringValue*)>;

  Handler onUpdate;    // after each step; may change the value
  Handler onFinished;  // once, on arrival
  float from = 0;      // taken as the value on the component's first frame
  float to = 0;
  float strength = 10;  // share of the distance per millisecond step, in thousandths
  bool ignoreTimeScale = false;

  float Value() const { return value; }

  // Starts go's spring from `start` towards `target`, adding the component when go
  // has none. A running spring jumps to the new start and keeps going; its handlers
  // are replaced. None when go is absent.
  static engine::Ref<SpringValue> Begin(engine::GameObject* go, float start, float target, float strength,
                                        Handler onUpdate, Handler onFinished);

  float value = 0;
  float mThreshold = 0;  // arrival distance; 0 until the first step computes it

 protected:
  void Start() override;
  void Update() override;
};

class LockEulerAngles : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(LockEulerAngles, engine::ScriptBehaviour)

 public:
  engine::Vector3 eulerAngles;  // degrees, world space

 protected:
  void Start() override;
  void LateUpdate() override;

 private:
  engine::Transform* mTrans = nullptr;
};

}  // namespace orlith
