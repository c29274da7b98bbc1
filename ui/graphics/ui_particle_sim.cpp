// ui/graphics/ui_particle_sim.cpp

#include "ui/graphics/ui_particle_sim.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/math_ex.h"
#include "platform/engine/math/quaternion.h"

namespace orlith::particle {
namespace {

using engine::Vector3;

constexpr float kNormalizeMin = 0.00001f;

// Entry i of a module, 0 when the stored array is shorter.
template <class Eval>
float EntryOr0(std::vector<VarFloat>& module, size_t i, Eval&& eval) {
  return i < module.size() ? eval(module[i]) : 0.0f;
}

template <class Eval>
Vector3 Three(std::vector<VarFloat>& module, Eval&& eval) {
  return {EntryOr0(module, 0, eval), EntryOr0(module, 1, eval), EntryOr0(module, 2, eval)};
}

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

bool UpdateParticle(Particle& p, UpdateSources& s, float t, engine::Xorshift128& rng, engine::SystemRandom& own) {
  if (p.mLifetime <= 0) return false;
  const float ratio = p.mLifetime / p.mStartLifetime;
  const float age = ratio < 0 ? 1.0f : 1.0f - std::clamp(ratio, 0.0f, 1.0f);
  const float newLife = std::max(p.mLifetime - t, 0.0f);
  p.velocity.y -= s.gravity * t;
  rng.InitState(p.mRandomSeed);
  auto evaluate = [&](VarFloat& v) { return v.Evaluate(age, rng); };

  if (s.force) {
    const Vector3 f = s.forceRandomize ? Three(*s.force, [&](VarFloat& v) { return v.EvaluateRandom(age, own); })
                                       : Three(*s.force, evaluate);
    p.velocity += f * t;
  }
  if (s.velocity) {
    p.animatedVelocity = Three(*s.velocity, evaluate);
    p.animatedOrbital += Three(*s.orbital, evaluate);
  } else {
    p.animatedVelocity = Vector3();
    p.animatedOrbital = Vector3();
  }
  if (s.color) p.animatedColor = s.color->Evaluate(age, rng);
  p.mAnimatedSize = s.size ? s.size->Evaluate(age, rng) : 1.0f;
  if (s.rotation) p.mAnimatedAngularVelocity = s.rotation->Evaluate(age, rng);

  int32_t frame = 0;
  if (s.frame) {
    const float x = age * static_cast<float>(s.cycles);
    frame = RoundHalfEven(s.frame->Evaluate(MathEx::FlotPart(x), rng)) % std::max(s.frames, 1);
    if (frame < 0) frame = 0;
  }

  if (const SwirlSettings* w = s.swirl; w && w->radius > 0 && w->axis.sqrMagnitude() >= 9.9999994e-11f) {
    const Vector3 d = s.r2l->MultiplyPoint3x4(p.position) - w->center;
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
    // A negative step keeps the blend: 0 to a negative power is infinite.
    if (t >= 0) p.dampen = 1 - (1 - p.dampen) * std::pow(1 - s.limitDampen, t * 52);
    const Vector3 limit = Three(*s.limit, evaluate);
    total += (limit - total) * p.dampen;
  }
  p.position += s.l2r->MultiplyVector(total * t);
  p.mRotation += (p.mAngularVelocity + p.mAnimatedAngularVelocity) * t;
  p.mLifetime = newLife;
  p.mAnimatedFrame = frame;
  return true;
}

}  // namespace orlith::particle
