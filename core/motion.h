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

#include "core/callback.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/transform.h"

namespace orlith {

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
