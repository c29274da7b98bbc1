// ui/graphics/ui_particle_sim.cpp

#include "ui/graphics/ui_particle_sim.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "core/math_ex.h"
#include "platform/engine/math/quaternion.h"

namespace orlith::particle {
namespace {

using engine::Vector3;

constexpr float kNormalizeMin = 0.00001f;

// The three entries of a by-life module as one step reads them; an entry the
// stored array lacks reads Const 0.
struct ThreeReader {
  FloatReader x, y, z;

  explicit ThreeReader(std::vector<VarFloat>& module) {
    FloatReader* axes[] = {&x, &y, &z};
    for (size_t i = 0; i < 3 && i < module.size(); ++i) *axes[i] = module[i].Read();
  }
  Vector3 Evaluate(float time, engine::Xorshift128& rng) const {
    return {x.Evaluate(time, rng), y.Evaluate(time, rng), z.Evaluate(time, rng)};
  }
  Vector3 EvaluateRandom(float time, engine::SystemRandom& own) const {
    return {x.EvaluateRandom(time, own), y.EvaluateRandom(time, own), z.EvaluateRandom(time, own)};
  }
};

// The place of x within a cycle of `duration` seconds.
float InCycle(float x, float duration) { return MathEx::FlotPart(x / duration) * duration; }

}  // namespace

int32_t RoundHalfEven(double x) {
  if (std::isnan(x)) return 0;
  const double r = std::nearbyint(x);
  if (r <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  if (r >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(r);
}

Spaces RelativeSpaces(const engine::Transform& emitter, const engine::Transform* relative) {
  if (!relative) return {emitter.localToWorldMatrix(), emitter.worldToLocalMatrix()};
  return {relative->worldToLocalMatrix() * emitter.localToWorldMatrix(),
          emitter.worldToLocalMatrix() * relative->localToWorldMatrix()};
}

int64_t EmissionCount(const EmitInput& in, EmitClock& clock) {
  int64_t k = 0;
  // Time that accrued while the rate was 0 would come out in one gush once the
  // rate returns, so it accrues only while particles are due, unless kept.
  if (in.rate > 0 || in.keepBacklog) clock.emitTime += in.t;
  if (in.rate > 0) {
    k = RoundHalfEven(static_cast<double>(in.rate * clock.emitTime));
    clock.emitTime -= static_cast<float>(k) / in.rate;
  }
  const int32_t len = static_cast<int32_t>(in.burstsTime.size());
  if (len >= 1) {
    const float phase = InCycle(in.elapsed, in.duration);
    const bool allFired = clock.burstIndex >= len;
    if (!allFired) {
      const size_t i = static_cast<size_t>(std::max(clock.burstIndex, 0));
      if (in.burstsTime[i] <= phase) {
        if (i < in.burstsParticles.size()) k += in.burstsParticles[i];
        clock.burstIndex = static_cast<int32_t>(i) + 1;
      }
    }
    const bool reArm = in.reArmAfterFiring ? clock.burstIndex >= len : allFired;
    if (reArm && phase > InCycle(in.elapsed + in.t, in.duration)) clock.burstIndex = 0;
  }
  return k;
}

Particle Birth(BirthSources& src, float s, float t, engine::Xorshift128& rng) {
  Particle p;
  const float life = src.lifetime.Evaluate(s, rng);
  p.mLifetime = std::max(life, 0.0f);
  p.mStartLifetime = std::max(life, 0.05f);
  p.mRandomSeed = rng.Range(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  p.mRotation = src.rotation.Evaluate(s, rng);
  p.mSize = src.size.Evaluate(s, rng);
  p.color = src.color.Evaluate(s, rng);
  p.animatedColor = engine::Color(1, 1, 1, 1);
  if (src.shape) {
    src.shape->Emit(p, rng, src.sharedShapeDraw);
  } else {
    p.position = Vector3();
    p.velocity = EmitShape::GetRandomDirection(rng);
  }
  p.velocity = p.velocity * src.speed.Evaluate(s, rng);
  // A zero step (time scale 0, or an emit before the first frame) has no movement
  // to spread over it.
  if (t > 0) p.velocity += src.move * src.inheritVelocity / t;
  p.mAngularVelocity = 0;
  p.axisOfRotation = Vector3(0, 0, -1);
  p.position = src.l2r->MultiplyPoint3x4(p.position);
  return p;
}

namespace {

// What every particle of a step reads, settled once: the sources' styles, the
// module switches, the limit's blend factor, and copies of the matrices (so the
// particles' writes cannot be taken to change them).
struct StepPlan {
  float t;
  float gravity;
  std::optional<ThreeReader> force;
  bool forceRandomize;
  std::optional<ThreeReader> velocity;
  std::optional<ThreeReader> orbital;
  std::optional<ColorReader> color;
  std::optional<FloatReader> size;
  std::optional<FloatReader> rotation;
  std::optional<FloatReader> frame;
  float cycles;
  int32_t frames;
  std::optional<SwirlSettings> swirl;
  std::optional<ThreeReader> limit;
  bool limitBlends;  // a negative step keeps the blend: 0 to a negative power is infinite
  float limitKeep;   // the part of the old blend's remainder kept this step
  engine::Matrix4x4 l2r;
  engine::Matrix4x4 r2l;

  StepPlan(UpdateSources& s, float step)
      : t(step),
        gravity(s.gravity),
        forceRandomize(s.forceRandomize),
        cycles(static_cast<float>(s.cycles)),
        frames(std::max(s.frames, 1)),
        limitBlends(step >= 0),
        limitKeep(0),
        l2r(*s.l2r),
        r2l(*s.r2l) {
    if (s.force) force.emplace(*s.force);
    if (s.velocity) {
      velocity.emplace(*s.velocity);
      orbital.emplace(*s.orbital);
    }
    if (s.color) color = s.color->Read();
    if (s.size) size = s.size->Read();
    if (s.rotation) rotation = s.rotation->Read();
    if (s.frame) frame = s.frame->Read();
    if (const SwirlSettings* w = s.swirl; w && w->radius > 0 && w->axis.sqrMagnitude() >= 9.9999994e-11f) swirl = *w;
    if (s.limit) {
      limit.emplace(*s.limit);
      if (limitBlends) limitKeep = std::pow(1 - s.limitDampen, step * 52);
    }
  }
};

void UpdateParticle(Particle& p, const StepPlan& s, engine::Xorshift128& rng, engine::SystemRandom& own) {
  const float t = s.t;
  const float ratio = p.mLifetime / p.mStartLifetime;
  const float age = ratio < 0 ? 1.0f : 1.0f - std::clamp(ratio, 0.0f, 1.0f);
  const float newLife = std::max(p.mLifetime - t, 0.0f);
  p.velocity.y -= s.gravity * t;
  rng.InitState(p.mRandomSeed);

  if (s.force) {
    const Vector3 f = s.forceRandomize ? s.force->EvaluateRandom(age, own) : s.force->Evaluate(age, rng);
    p.velocity += f * t;
  }
  if (s.velocity) {
    p.animatedVelocity = s.velocity->Evaluate(age, rng);
    p.animatedOrbital += s.orbital->Evaluate(age, rng);
  } else {
    p.animatedVelocity = Vector3();
    p.animatedOrbital = Vector3();
  }
  if (s.color) p.animatedColor = s.color->Evaluate(age, rng);
  p.mAnimatedSize = s.size ? s.size->Evaluate(age, rng) : 1.0f;
  if (s.rotation) p.mAnimatedAngularVelocity = s.rotation->Evaluate(age, rng);

  int32_t frame = 0;
  if (s.frame) {
    const float x = age * s.cycles;
    frame = RoundHalfEven(s.frame->Evaluate(MathEx::FlotPart(x), rng)) % s.frames;
    if (frame < 0) frame = 0;
  }

  if (const SwirlSettings* w = s.swirl ? &*s.swirl : nullptr) {
    const Vector3 d = s.r2l.MultiplyPoint3x4(p.position) - w->center;
    const float dist = d.magnitude();
    if (dist <= w->radius) {
      // A negative dampen at (or very near) the centre would weigh infinitely.
      float weight = std::pow(dist / w->radius, w->dampen);
      if (!std::isfinite(weight)) weight = 0;
      const Vector3 dir = dist > kNormalizeMin ? d / dist : Vector3();
      if (t > 0) {
        const float angle = (p.mStartLifetime - newLife) * w->angularSpeed * t;
        const Vector3 r = engine::Quaternion::AngleAxis(angle, w->axis) * d;
        p.animatedVelocity = (p.animatedVelocity + (r - d) / t) * weight;
      } else {
        p.animatedVelocity = p.animatedVelocity * weight;
      }
      p.velocity = (p.velocity - dir * w->suckSpeed * t) * weight;
    }
  }

  Vector3 total = p.velocity + p.animatedVelocity;
  if (s.limit) {
    if (s.limitBlends) p.dampen = 1 - (1 - p.dampen) * s.limitKeep;
    const Vector3 limit = s.limit->Evaluate(age, rng);
    total += (limit - total) * p.dampen;
  }
  p.position += s.l2r.MultiplyVector(total * t);
  p.mRotation += (p.mAngularVelocity + p.mAnimatedAngularVelocity) * t;
  p.mLifetime = newLife;
  p.mAnimatedFrame = frame;
}

}  // namespace

size_t UpdateParticles(std::span<Particle> list, UpdateSources& s, float t, engine::Xorshift128& rng,
                       engine::SystemRandom& own) {
  // Sources are settled only once some particle reads them.
  size_t i = 0;
  while (i < list.size() && list[i].mLifetime <= 0) ++i;
  if (i == list.size()) return 0;
  const StepPlan plan(s, t);
  size_t kept = 0;
  for (; i < list.size(); ++i) {
    Particle& p = list[i];
    if (p.mLifetime <= 0) continue;
    UpdateParticle(p, plan, rng, own);
    if (kept != i) list[kept] = p;
    ++kept;
  }
  return kept;
}

}  // namespace orlith::particle
