// ui/effects/active_anima.cpp
#include "ui/effects/active_anima.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/engine/reflection.h"
#include "platform/engine/time.h"

namespace orlith {

ENGINE_DEFINE_TYPE(ActiveAnima, "Orlith.ActiveAnima", "Orlith.UI")
ENGINE_DEFINE_TYPE(Whirling, "Orlith.Whirling", "Orlith.UI")

ENGINE_REFLECT(ActiveAnima) {
  r.Field("initVelocity", &ActiveAnima::initVelocity);
  r.Field("playOnAwake", &ActiveAnima::playOnAwake);
  r.Field("springFactor", &ActiveAnima::springFactor);
  r.Field("dampFactor", &ActiveAnima::dampFactor);
  r.Field("loop", &ActiveAnima::loop);
}

ENGINE_REFLECT(Whirling) {
  r.Field("axis", &Whirling::axis);
  r.Field("angularVelocity", &Whirling::angularVelocity);
  r.Field("time", &Whirling::time);
  r.Field("delay", &Whirling::delay);
  r.Field("playOnAwake", &Whirling::playOnAwake);
  r.Field("ignoreTimeScale", &Whirling::ignoreTimeScale);
}

namespace {
constexpr float kAtRest = 9.9999994e-11f;  // squared length below which a vector is zero
constexpr float kSnap = 3;                 // speed and pull below which the kick ends
// Longest step, in seconds, the spring is integrated with; a single very long frame would
// otherwise overshoot and throw the object far off.
constexpr float kMaxStep = 0.04f;
}  // namespace

// ---------------------------------------------------------------------------
// ActiveAnima

void ActiveAnima::Awake() { mTrans = engine::Ref<engine::Transform>(transform()); }

void ActiveAnima::Start() {
  if (!playOnAwake) {
    set_enabled(false);
    return;
  }
  if (!begun_) SetInitValue();
}

engine::Ref<ActiveAnima> ActiveAnima::Begin(engine::GameObject* target, engine::Vector3 kick, Style style, float loop,
                                            float springFactor, float dampFactor) {
  if (!target || target->destroyed()) return nullptr;
  engine::Ref<ActiveAnima> a = target->GetComponent<ActiveAnima>();
  if (a.Live()) {
    // Runs before the new style is stored, since it puts back only the property the old style
    // moved.
    a->Restore();
  } else {
    a = target->AddComponent<ActiveAnima>();
    if (!a.Live()) return nullptr;
    a->SetInitValue();
    // angles must start at the rest angle, or the first Rotate step would see a false offset and
    // pull on it.
    a->angles = a->oAngle;
  }
  a->begun_ = true;
  a->style = style;
  a->velocity = a->initVelocity = kick;
  a->dampFactor = dampFactor;
  a->loop = loop;
  a->springFactor = springFactor;
  a->set_enabled(true);
  return a;
}

void ActiveAnima::Remove(engine::GameObject* target) {
  if (!target || target->destroyed()) return;
  engine::Ref<ActiveAnima> a = target->GetComponent<ActiveAnima>();
  if (!a.Live()) return;
  // Destroying the component alone would leave the object displaced.
  a->Restore();
  engine::Destroy(a.Get());
}

bool ActiveAnima::IsPlaying(engine::GameObject* target) {
  if (!target || target->destroyed()) return false;
  engine::Ref<ActiveAnima> a = target->GetComponent<ActiveAnima>();
  if (!a.Live() || !a->enabled()) return false;
  // A looping kick counts as playing through its pauses too. A single kick plays while speed or
  // pull is at least kSnap, the same limit that ends it in Update.
  if (a->loop > 0) return true;
  return a->velocity.magnitude() >= kSnap || a->acceleration.magnitude() >= kSnap;
}

void ActiveAnima::SetInitValue() {
  engine::Transform* t = mTrans.Get();
  if (!t) return;
  oPosition = t->localPosition();
  oAngle = t->localEulerAngles();
  oScale = t->localScale();
}

void ActiveAnima::SetInitValue(engine::Vector3 eulerAngles, engine::Vector3 position, engine::Vector3 scale) {
  oAngle = eulerAngles;
  oPosition = position;
  oScale = scale;
}

// Stops the motion and writes back the one property the current style drives. Update reads the
// zeroed velocity and acceleration as being at rest, which starts the loop pause or disables the
// component.
void ActiveAnima::Restore() {
  loopTime = 0;
  velocity = acceleration = engine::Vector3{};
  angles = oAngle;
  engine::Transform* t = mTrans.Get();
  if (!t) return;
  switch (style) {
    case Style::Rotate: t->set_localEulerAngles(oAngle); break;
    case Style::Move: t->set_localPosition(oPosition); break;
    case Style::Scale: t->set_localScale(oScale); break;
  }
}

void ActiveAnima::Update() {
  engine::Transform* t = mTrans.Get();
  if (!t) return;
  // At rest, a loop counts its pause and then kicks again with initVelocity, while a single kick
  // disables the component. With loop 2, the kick returns in the first frame that finds loopTime
  // above 2.
  if (velocity.sqrMagnitude() < kAtRest && acceleration.sqrMagnitude() < kAtRest) {
    if (loop > 0) {
      if (loopTime > loop) {
        loopTime = 0;
        velocity = initVelocity;
      } else {
        loopTime += engine::Time::deltaTime();
      }
    } else {
      set_enabled(false);
    }
    return;
  }
  const float dt = std::clamp(engine::Time::deltaTime(), 0.0f, kMaxStep);
  switch (style) {
    case Style::Rotate:
      // The offset comes from angles, summed here step by step, not from the transform's Euler
      // angles: a turn of -10 degrees read back as 350 would look like a huge pull.
      acceleration = -(angles - oAngle) * springFactor;
      velocity += acceleration * dt;
      t->set_localEulerAngles(t->localEulerAngles() + velocity * dt);
      angles += velocity * dt;
      break;
    case Style::Move: {
      const engine::Vector3 p = t->localPosition();
      acceleration = -(p - oPosition) * springFactor;
      velocity += acceleration * dt;
      t->set_localPosition(p + velocity * dt);
      break;
    }
    case Style::Scale: {
      const engine::Vector3 s = t->localScale();
      acceleration = -(s - oScale) * springFactor;
      velocity += acceleration * dt;
      t->set_localScale(s + velocity * dt);
      break;
    }
    default:
      // An unknown style has nothing to move, so the kick is dropped and the next frame takes the
      // at-rest branch.
      Restore();
      return;
  }
  // dampFactor is the share of speed kept per 1/200 second, so the decay does not hang on the
  // frame rate: at 0.99, a 0.02 s frame keeps 0.99^4, about 0.96.
  velocity *= std::pow(dampFactor, dt * 200);
  // Both must be small: speed alone is near zero at the far end of a swing, and pull alone is near
  // zero while passing the rest point.
  if (velocity.magnitude() < kSnap && acceleration.magnitude() < kSnap) Restore();
}

void ActiveAnima::ReleaseHeld() {
  mTrans = nullptr;
  engine::ScriptBehaviour::ReleaseHeld();
}

// ---------------------------------------------------------------------------
// Whirling

void Whirling::ReleaseHeld() {
  mTrans = nullptr;
  engine::ScriptBehaviour::ReleaseHeld();
}

void Whirling::Awake() {
  mTrans = engine::Ref<engine::Transform>(transform());
  playTime = 0;
  play = playOnAwake;
}

engine::Ref<Whirling> Whirling::Begin(engine::GameObject* target, engine::Vector3 axis, float angularVelocity,
                                      float time, float delay) {
  if (!target || target->destroyed()) throw std::invalid_argument("Whirling.Begin: the target is nil or destroyed");
  engine::Ref<Whirling> w = target->GetComponent<Whirling>();
  if (!w.Live()) w = target->AddComponent<Whirling>();
  if (!w.Live()) throw std::runtime_error("Whirling.Begin: the component could not be added to " + target->name());
  w->Set(axis, angularVelocity, time, delay);
  w->playTime = 0;
  w->play = true;
  return w;
}

void Whirling::Set(engine::Vector3 a, float v, float t, float d) {
  axis = a;
  angularVelocity = v;
  time = t;
  delay = d;
}

void Whirling::Play(float t, float d) {
  time = t;
  delay = d;
  Play();
}

void Whirling::Play() {
  playTime = 0;
  play = true;
}

// playTime includes the delay: with delay 1 and time 2 the object turns while playTime is from 1
// up to 3. A time of 0 or less sets no end. The clock advances after the test, so without a delay
// the first frame already turns.
void Whirling::Update() {
  if (!play) return;
  engine::Transform* t = mTrans.Get();
  const float dt = ignoreTimeScale ? engine::Time::unscaledDeltaTime() : engine::Time::deltaTime();
  if (t && playTime >= delay && (time <= 0 || playTime - delay < time)) {
    t->Rotate(axis, angularVelocity * dt, engine::Space::Self);
  }
  playTime += dt;
}

}  // namespace orlith
