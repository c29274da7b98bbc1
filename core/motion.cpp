#include "core/motion.h"

#include <cmath>

#include "core/ui_math.h"
#include "platform/engine/log.h"
#include "platform/engine/math/quaternion.h"
#include "platform/engine/reflection.h"
#include "platform/engine/time.h"

namespace orlith {

ENGINE_DEFINE_TYPE(SpringValue, "Orlith.SpringValue", "Orlith.Core")
ENGINE_REFLECT(SpringValue) {
  r.Field("from", &SpringValue::from);
  r.Field("to", &SpringValue::to);
  r.Field("strength", &SpringValue::strength);
  r.Field("ignoreTimeScale", &SpringValue::ignoreTimeScale);
}

ENGINE_DEFINE_TYPE(LockEulerAngles, "Orlith.LockEulerAngles", "Orlith.Core")
ENGINE_REFLECT(LockEulerAngles) { r.Field("eulerAngles", &LockEulerAngles::eulerAngles); }

engine::Ref<SpringValue> SpringValue::Begin(engine::GameObject* go, float start, float target, float strength,
                                            Handler onUpdate, Handler onFinished) {
  if (!go || go->destroyed()) {
    engine::Log::Warning("SpringValue.Begin: the scene object is missing");
    return {};
  }
  engine::Ref<SpringValue> spring = go->GetComponent<SpringValue>();
  if (!spring || !spring->enabled()) {
    if (!spring) spring = go->AddComponent<SpringValue>();
    if (!spring) return {};
    spring->from = start;
  }
  spring->value = start;
  spring->to = target;
  spring->strength = strength;
  spring->onUpdate = std::move(onUpdate);
  spring->onFinished = std::move(onFinished);
  if (!spring->enabled()) {
    spring->mThreshold = 0;
    spring->set_enabled(true);
  }
  return spring;
}

void SpringValue::Start() { value = from; }

void SpringValue::Update() {
  float dt = ignoreTimeScale ? engine::Time::unscaledDeltaTime() : engine::Time::deltaTime();
  // Handlers run from copies: a Begin from inside one replaces the fields.
  const bool arrived = SpringArrivalStep(value, to, strength, dt, mThreshold, [this] {
    if (onUpdate) {
      Handler call = onUpdate;
      call(this);
    }
  });
  if (!arrived) return;
  // Off before the handler, so a Begin from inside it starts a new run.
  set_enabled(false);
  if (onFinished) {
    Handler call = onFinished;
    call(this);
  }
}

void LockEulerAngles::Start() { mTrans = transform(); }

void LockEulerAngles::LateUpdate() {
  if (mTrans) mTrans->set_rotation(engine::Quaternion::Euler(eulerAngles));
}

}  // namespace orlith
