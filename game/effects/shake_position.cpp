/*
 * Shakes an object with random jolts that weaken to nothing, then puts it back and removes itself.
 * Begin sets up or reuses the component, Update adds the jolts, and OnDisable restores the resting
 * place. A live mTrans means that initPos holds that place.
 */
#include "game/effects/shake_position.h"

#include "platform/engine/math/random.h"
#include "platform/engine/reflection.h"
#include "platform/engine/time.h"

namespace orlith {

ENGINE_DEFINE_TYPE(ShakePosition, "ShakePosition", "Game")

ENGINE_REFLECT(ShakePosition) {
  using S = ShakePosition;
  r.Field("amount", &S::amount);
  r.Field("time", &S::time);
  r.Field("initPos", &S::initPos);
  r.Field("isLocal", &S::isLocal);
  r.Field("mTrans", &S::mTrans);
  r.Field("curTime", &S::curTime);
  r.Method("Init", &S::Init);
  r.StaticMethod("Begin", &S::Begin);
}

engine::Ref<ShakePosition> ShakePosition::Begin(const engine::Ref<engine::GameObject>& target,
                                                engine::Vector3 amount, float time, bool islocal) {
  if (!target.Live()) return {};
  engine::Ref<ShakePosition> shake = target->GetComponent<ShakePosition>();
  if (!shake.Live()) shake = target->AddComponent<ShakePosition>();
  if (!shake.Live()) return {};
  shake->amount = amount;
  shake->time = time;
  shake->isLocal = islocal;
  // On a shake already running this returns the object to initPos first, so a jolted position is
  // not taken for the resting place.
  shake->Init();
  shake->set_enabled(true);
  return shake;
}

void ShakePosition::Init() {
  if (!mTrans.Live()) {
    mTrans = engine::Ref<engine::Transform>(transform());
    if (!mTrans.Live()) return;
    initPos = mTrans->position();
  }
  curTime = 0;
  mTrans->set_position(initPos);
}

void ShakePosition::Start() { Init(); }

void ShakePosition::Update() {
  if (curTime < time) {
    // With amount.x 10 and time 2, at 1.5 s f is 0.25 and the jolt lies within 2.5 either way. A
    // time of 0 or less never gets here, so nothing is divided by 0.
    const float f = 1 - curTime / time;
    const float x = engine::Random::Range(-amount.x * f, amount.x * f);
    const float y = engine::Random::Range(-amount.y * f, amount.y * f);
    const float z = engine::Random::Range(-amount.z * f, amount.z * f);
    const engine::Vector3 jolt(x, y, z);
    engine::Transform* t = transform();
    if (isLocal) {
      t->set_localPosition(t->localPosition() + jolt);
    } else {
      t->set_position(t->position() + jolt);
    }
  } else {
    // Disabling runs OnDisable, which puts the object back before the component goes.
    set_enabled(false);
    engine::Destroy(this);
  }
  curTime += engine::Time::deltaTime();
}

void ShakePosition::OnDisable() {
  Init();
  // Dropped after the restore, so that the next Init reads a fresh resting place.
  mTrans = {};
}

}  // namespace orlith
