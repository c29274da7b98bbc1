/*
 * Turns things around the component's own position and pulls them inward, in one class for
 * particles and in another for transforms. Both hold a work list that the scene or a caller fills,
 * and OnEnable switches the component off when there is nothing in it. The Add methods extend the
 * list and switch the component on again. Start takes the centre transform, and Update does
 * nothing until that is set. Update then reads the centre once per frame and skips whatever lies
 * beyond the range.
 */
#include "game/effects/swirl.h"

#include <algorithm>
#include <optional>

#include "core/engine_extend.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/engine/time.h"
#include "platform/toolkit/tweeners/motion_pass.h"
#include "util/convert.h"

namespace orlith {

using engine::Ref;
using engine::Vector3;

ENGINE_DEFINE_TYPE(ParticleSwirl, "ParticleSwirl", "Game")
ENGINE_DEFINE_TYPE(TranSwirl, "TranSwirl", "Game")

ENGINE_REFLECT(ParticleSwirl) {
  using S = ParticleSwirl;
  r.Field("axisOfRotation", &S::axisOfRotation);
  r.Field("range", &S::range);
  r.Field("angularSpeed", &S::angularSpeed);
  r.Field("suckSpeed", &S::suckSpeed);
  r.Field("ignoreTimeScale", &S::ignoreTimeScale);
  r.Field("partieles", &S::partieles);
  r.Field("mTrans", &S::mTrans);
}

ENGINE_REFLECT(TranSwirl) {
  using S = TranSwirl;
  r.Field("axisOfRotation", &S::axisOfRotation);
  r.Field("range", &S::range);
  r.Field("angularSpeed", &S::angularSpeed);
  r.Field("suckSpeed", &S::suckSpeed);
  r.Field("ignoreTimeScale", &S::ignoreTimeScale);
  // Only the scene's list is reflected; the timed records in `trans` are built from it by Start
  // and by AddTransform.
  r.Field("transforms", &S::transforms);
  r.Field("mTrans", &S::mTrans);
}

namespace {

float FrameDelta(bool unscaled) { return unscaled ? toolkit::RealTime::deltaTime() : engine::Time::deltaTime(); }

}  // namespace

// ---- particles

void ParticleSwirl::AddParticle(const std::vector<Ref<engine::ParticleSystem>>* ps) {
  if (!ps) return;
  if (partieles.empty()) {
    partieles = *ps;
  } else {
    using List = std::optional<std::vector<Ref<engine::ParticleSystem>>>;
    const List pieces[] = {partieles, *ps};
    partieles = zorv::util::KConvert::PieceArray<Ref<engine::ParticleSystem>>(pieces);
  }
  // Enabled after the list is filled, because OnEnable switches off a component whose list is
  // empty.
  set_enabled(true);
}

// With an empty list, falls back to the particle system on the same object. It is stored in the
// list, so a later AddParticle appends to it.
void ParticleSwirl::OnEnable() {
  if (partieles.empty()) {
    if (Ref<engine::ParticleSystem> own = GetComponent<engine::ParticleSystem>()) partieles = {own};
  }
  if (partieles.empty()) set_enabled(false);
}

void ParticleSwirl::Start() { mTrans = Ref<engine::Transform>(transform()); }

void ParticleSwirl::Update() {
  if (!mTrans) return;
  const float dt = FrameDelta(ignoreTimeScale);
  const Vector3 c = mTrans->position();
  std::vector<engine::Particle> live;
  for (const Ref<engine::ParticleSystem>& system : partieles) {
    if (!system) continue;
    live.assign(static_cast<size_t>(system->particleCount()), engine::Particle{});
    // The buffer is sized for the system's current particles, but only the `n` actually read are
    // changed and written back.
    const auto n = static_cast<size_t>(system->GetParticles(live));
    for (size_t j = 0; j < n; ++j) {
      engine::Particle& p = live[j];
      const Vector3 offset = p.position - c;
      if (offset.magnitude() > range) continue;
      // The pull goes into the velocity, not the position: with dt 0.02 and suckSpeed 5, a
      // particle loses 0.1 of outward speed per frame.
      Vector3 v = p.velocity - offset.normalized() * (dt * suckSpeed);
      // It would cross the centre within the frame.
      if (offset.magnitude() <= (v * dt).magnitude()) v = Vector3::zero;
      p.velocity = v;
      const float age = p.startLifetime - p.remainingLifetime;
      // The turn grows with age: at dt 0.02, age 2 and angularSpeed 1 the angle is 0.04, and a
      // newborn particle is not turned at all.
      p.position = c + EngineExtend::RotateAxis(offset, axisOfRotation, dt * age * angularSpeed);
    }
    system->SetParticles(std::span<const engine::Particle>(live.data(), n));
  }
}

// ---- transforms

void TranSwirl::AddTransform(const std::vector<Ref<engine::Transform>>* ts) {
  if (!ts) return;
  if (!trans) trans.emplace();
  for (const Ref<engine::Transform>& t : *ts) {
    if (!t) continue;
    const Trans record{t, 0};
    // Equality looks at the transform only, so the probe's time of 0 does not matter and a record
    // already held keeps its time.
    if (std::find(trans->begin(), trans->end(), record) == trans->end()) trans->push_back(record);
  }
  set_enabled(true);
}

void TranSwirl::RemoveTransform(const std::vector<Ref<engine::Transform>>* ts) {
  if (!ts || !trans) return;
  for (const Ref<engine::Transform>& t : *ts) {
    auto found = std::find(trans->begin(), trans->end(), Trans{t, 0});
    if (found != trans->end()) trans->erase(found);
  }
}

// The scene list counts here as well, since its transforms become records only in Start.
void TranSwirl::OnEnable() {
  if (transforms.empty() && (!trans || trans->empty())) set_enabled(false);
}

void TranSwirl::Start() {
  mTrans = Ref<engine::Transform>(transform());
  AddTransform(&transforms);
}

void TranSwirl::Update() {
  if (!mTrans || !trans) return;
  const float dt = FrameDelta(ignoreTimeScale);
  const Vector3 c = mTrans->position();
  const size_t count = trans->size();
  for (size_t i = 0; i < count; ++i) {
    Trans& record = (*trans)[i];
    if (!record.transform) continue;
    const Vector3 offset = record.transform->position() - c;
    // Out of range the time neither grows nor resets, so a transform that comes back goes on at
    // the speed it had reached.
    if (offset.magnitude() > range) continue;
    const float t = record.time + dt;
    const Vector3 r = EngineExtend::RotateAxis(offset, axisOfRotation, dt * t * angularSpeed);
    // The pull follows the offset from before the turn. With time 0.9, dt 0.1 and suckSpeed 3, t
    // is 1 and the step inward is 0.3 units.
    record.transform->set_position(c + r - offset.normalized() * (dt * t * suckSpeed));
    record.time = t;
  }
}

}  // namespace orlith
