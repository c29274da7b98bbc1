// game/effects/shake_position.h
#pragma once
// ShakePosition: shakes a scene object with random jolts that die down linearly
// over `time`, then puts it back at its starting world position and removes
// itself. The jolts add up from frame to frame (nothing pulls the object back
// between them). Begin starts or restarts a shake on any object; a restart
// returns to the first starting position. Main thread only.

#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/transform.h"

namespace orlith {

class ShakePosition final : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(ShakePosition, engine::ScriptBehaviour)

 public:
  engine::Vector3 amount{0, 0, 0};  // largest jolt per axis at the start
  float time = 0;                   // length of the shake, seconds
  engine::Vector3 initPos{0, 0, 0};  // world position to return to
  bool isLocal = true;              // jolt the local position, else the world one
  engine::Ref<engine::Transform> mTrans;
  float curTime = 0;

  // The target's ShakePosition (added when missing), set, Init and enabled; none
  // for a target that is not live.
  static engine::Ref<ShakePosition> Begin(const engine::Ref<engine::GameObject>& target, engine::Vector3 amount,
                                          float time, bool islocal);
  // Takes the own transform and its world position the first time; then starts
  // over from that position.
  void Init();

 protected:
  void Start() override;
  void Update() override;
  void OnDisable() override;
};

}  // namespace orlith
