/*
 * Two movers that write their object's local position once a frame: ForceMove carries a velocity
 * from frame to frame, while RotateAround works from the present offset alone. ForceMove moves
 * only while isPlay is set and isDone is not, and calls moveOver as the last act of the arriving
 * frame. RotateAround needs no call to begin and ends by disabling itself. Start fetches the
 * transform for both, and Update does nothing without it.
 */
#include "game/effects/force_move.h"

#include <cmath>
#include <exception>

#include "core/engine_extend.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/particle_system.h"
#include "platform/engine/reflection.h"
#include "platform/engine/time.h"
#include "ui/graphics/ui_particle.h"

namespace orlith {

using engine::Vector3;

ENGINE_DEFINE_TYPE(ForceMove, "ForceMove", "Game")
ENGINE_DEFINE_TYPE(RotateAround, "RotateAround", "Game")

ENGINE_REFLECT(ForceMove) {
  r.Field("velocity", &ForceMove::velocity);
  r.Field("destination", &ForceMove::destination);
  r.Field("deviation", &ForceMove::deviation);
  r.Field("forceAmount", &ForceMove::forceAmount);
  r.Field("playOnAwake", &ForceMove::playOnAwake);
  r.Field("param", &ForceMove::param);
  r.Property("IsDone", &ForceMove::IsDone);
}

ENGINE_REFLECT(RotateAround) {
  r.Field("destination", &RotateAround::destination);
  r.Field("angularSpeed", &RotateAround::angularSpeed);
  r.Field("radiusSpeed", &RotateAround::radiusSpeed);
  r.Field("stopParticle", &RotateAround::stopParticle);
}

void ForceMove::Start() {
  mTrans = engine::Ref<engine::Transform>(transform());
  if (playOnAwake) isPlay = true;
}

void ForceMove::Update() {
  // Play does not clear isDone, so after an arrival the mover stays put until isDone is reset as
  // well.
  if (!isPlay || isDone || !mTrans.Live()) return;
  const float dt = engine::Time::deltaTime();
  const Vector3 offset = destination - mTrans->localPosition();  // before the move, tested after it
  // Pulls toward the target and against sideways motion. With the target along +x and the velocity
  // along +y, (2, 0) - (0, 1) gives (2, -1), so the push goes forward and also cancels some of the
  // drift.
  const Vector3 steer = (offset.normalized() * 2 - velocity.normalized()).normalized();
  velocity = velocity + steer * forceAmount * dt;
  mTrans->set_localPosition(mTrans->localPosition() + velocity * dt);
  // The back axis along the motion; a zero velocity gives no turn.
  mTrans->set_localRotation(engine::Quaternion::FromToRotation(Vector3(0, 0, -1), velocity));
  // The comparison is strict on every axis: with a deviation of 10, an offset of (9, -9, 0)
  // arrives and (10, 0, 0) does not. A deviation of 0 on one axis can't be met, not even by an
  // offset of 0.
  if (!(std::abs(offset.x) < deviation.x && std::abs(offset.y) < deviation.y && std::abs(offset.z) < deviation.z)) {
    return;
  }
  isDone = true;
  if (!moveOver) return;
  // A copy is run, so the callback may replace or clear moveOver without destroying the function
  // being executed.
  const auto run = moveOver;
  try {
    run(this);
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
  }
}

void ForceMove::ReleaseHeld() {
  moveOver = nullptr;
  param = {};
  mTrans = {};
  engine::ScriptBehaviour::ReleaseHeld();
}

void RotateAround::Start() { mTrans = engine::Ref<engine::Transform>(transform()); }

void RotateAround::Update() {
  if (!mTrans.Live()) return;
  const float dt = engine::Time::deltaTime();
  const Vector3 offset = mTrans->localPosition() - destination;
  const Vector3 inward = offset.normalized() * radiusSpeed * dt;
  // Spirals on only while the inward step is shorter than the distance left; otherwise it would
  // overshoot. With radiusSpeed 20 and a frame of 0.05 s the step is 1, so an offset of length 1
  // or less lands in this frame.
  if (offset.magnitude() > inward.magnitude()) {
    const Vector3 r = EngineExtend::RotateZ(offset, angularSpeed * dt);
    mTrans->set_localPosition(destination + r - inward);
    return;
  }
  mTrans->set_localPosition(destination);
  set_enabled(false);
  if (!stopParticle) return;
  // Engine systems first, inactive ones too, depth first; then the canvas emitters.
  for (const auto& p : EngineExtend::GetComponentsInAllChild<engine::ParticleSystem>(gameObject(), true)) {
    if (p.Live()) p->Stop(false, engine::ParticleSystemStopBehavior::StopEmitting);
  }
  for (const auto& p : EngineExtend::GetComponentsInAllChild<UIParticle>(gameObject(), true)) {
    if (p.Live()) p->Stop(true);
  }
}

void RotateAround::ReleaseHeld() {
  mTrans = {};
  engine::ScriptBehaviour::ReleaseHeld();
}

}  // namespace orlith
