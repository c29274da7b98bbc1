// game/effects/force_move.h
#pragma once
// Homing movers in the parent's space, on scaled frame time. ForceMove steers like a
// missile toward `destination` (no speed cap) and reports arrival once, when every
// axis of the offset taken before the frame's move is inside `deviation`; a throw
// from moveOver is logged and it has arrived all the same. RotateAround spirals in:
// it turns the offset about z while shrinking it, lands exactly, switches itself off
// and, with stopParticle, stops the particle effects at and below its object.
// Main thread only.

#include <functional>

#include "platform/engine/behaviour.h"
#include "platform/engine/transform.h"

namespace orlith {

class ForceMove : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(ForceMove, engine::ScriptBehaviour)

 public:
  engine::Vector3 velocity;
  engine::Vector3 destination;
  engine::Vector3 deviation{10, 10, 10};
  float forceAmount = 1;
  bool playOnAwake = false;
  std::function<void(ForceMove*)> moveOver;
  engine::Ref<engine::Object> param;
  engine::Ref<engine::Transform> mTrans;
  bool isPlay = false;
  bool isDone = false;

  void Play() { isPlay = true; }
  void Pause() { isPlay = false; }
  bool IsDone() const { return isDone; }

 protected:
  void Start() override;
  void Update() override;
  void ReleaseHeld() override;
};

class RotateAround : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(RotateAround, engine::ScriptBehaviour)

 public:
  engine::Vector3 destination;
  float angularSpeed = 6.2831855f;
  float radiusSpeed = 20;
  bool stopParticle = true;
  engine::Ref<engine::Transform> mTrans;

 protected:
  void Start() override;
  void Update() override;
  void ReleaseHeld() override;
};

}  // namespace orlith
