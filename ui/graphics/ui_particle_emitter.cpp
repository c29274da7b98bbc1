// ui/graphics/ui_particle_emitter.cpp

#include "ui/graphics/ui_particle_emitter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/array_extend.h"
#include "core/math_ex.h"

namespace orlith::particle {
namespace {

// min(count, max - n) in the int32 range.
int32_t Limit(int64_t count, int32_t max, size_t n) {
  // Room is negative when the maximum was lowered below the living count: 120 particles with a
  // maximum of 100 give -20, and the callers' loops then run zero times. With 95 living and 10
  // asked for, the answer is 5.
  const int64_t room = static_cast<int64_t>(max) - static_cast<int64_t>(n);
  return static_cast<int32_t>(std::clamp<int64_t>(std::min(count, room), std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

Emitter::Emitter(Rules rules) : rules_(rules) { mParticles.reserve(2); }

std::vector<VarFloat>& Emitter::ThreeOf(std::vector<VarFloat>& array) {
  // The whole array is replaced, so a stored array of two loses both its entries; three or more
  // pass untouched.
  if (ArrayExtend::GetLength(&array) < 3) array = std::vector<VarFloat>(3);
  return array;
}

void Emitter::SetTiles(int32_t& field, int32_t value) {
  // Raised before the comparison, so writing 0 to a field that holds 1 counts as no change and
  // keeps the UV table.
  if (value < 2) value = 1;
  if (field == value) return;
  field = value;
  mUVLength = -1;
}

void Emitter::set_limitVelocityDampen(float value) {
  // NaN is tested first because std::clamp would hand it back unchanged.
  mLimitVelocityDampen = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

void Emitter::PlayState() {
  // A paused emitter is still playing here, so it resumes with its clocks and burst position; only
  // a stopped one starts again from zero.
  if (!mPlay) {
    mBurstIndex = 0;
    mPlay = true;
    mTime = 0;
    mEmitTime = 0;
  }
  mPause = false;
}

// Leaves the living particles in the list: Step goes on ageing them while mPlay is false, and only
// ClearState removes them at once.
void Emitter::StopState() {
  mTime = 0;
  mEmitTime = 0;
  mBurstIndex = 0;
  mPlay = false;
  mPause = false;
}

// Unlike PlayState, restarts the clocks and bursts even in the middle of a cycle. Living particles
// stay.
void Emitter::ReplayState() {
  mBurstIndex = 0;
  mPlay = true;
  mPause = false;
  mTime = 0;
  mEmitTime = 0;
}

int32_t Emitter::EmitNow(int32_t count, float t, engine::Xorshift128& rng) {
  count = Limit(count, mMaxParticles, mParticles.size());
  for (int32_t i = 0; i < count; ++i) mParticles.push_back(GenParticle(t, rng));
  return count;
}

void Emitter::UpdateMatrix(const engine::Transform& self, const engine::Transform* relative) {
  if (rules_.ownSpaceIsIdentity && relative == &self) {
    mL2R = engine::Matrix4x4::identity;
    mR2L = engine::Matrix4x4::identity;
    return;
  }
  const Spaces spaces = RelativeSpaces(self, relative);
  mL2R = spaces.l2r;
  mR2L = spaces.r2l;
}

void Emitter::CheckMove(const engine::Transform& self, const engine::Transform* relative) {
  UpdateMatrix(self, relative);
  const engine::Vector3 p = mL2R.MultiplyPoint3x4(self.localPosition());
  // The difference of two points is a direction, so MultiplyVector is used to leave the matrix's
  // translation out.
  mMove = mR2L.MultiplyVector(p - mLastPos);
  mLastPos = p;
}

void Emitter::ResetMove(const engine::Transform& self, const engine::Transform* relative) {
  UpdateMatrix(self, relative);
  mMove = engine::Vector3();
  // Recording the present position makes the next CheckMove measure from here, so a jump made
  // before this call does not count as movement.
  mLastPos = mL2R.MultiplyPoint3x4(self.localPosition());
}

void Emitter::CarryTo(const engine::Transform& self, const engine::Transform* oldRelative,
                      const engine::Transform* relative) {
  // Never computed yet: the old space first, or every position collapses.
  if (mL2R == engine::Matrix4x4::zero && mR2L == engine::Matrix4x4::zero) UpdateMatrix(self, oldRelative);
  // Must be saved before UpdateMatrix overwrites it, since the carry needs the old inverse
  // together with the new mL2R.
  const engine::Matrix4x4 oldR2L = mR2L;
  UpdateMatrix(self, relative);
  // From the old relative space through local into the new one.
  const engine::Matrix4x4 m = mL2R * oldR2L;
  // The last position is kept in relative space too; left behind, it would make the next CheckMove
  // take the change of space for movement.
  mLastPos = m.MultiplyPoint3x4(mLastPos);
  mMove = m.MultiplyVector(mMove);
  for (Particle& p : mParticles) p.position = m.MultiplyPoint3x4(p.position);
}

Particle Emitter::GenParticle(float t, engine::Xorshift128& rng) {
  BirthSources src{mStartLifeTime, mStartSpeed, mStartSize, mStartRotation, mStartColor,
                   hasShape && mShape ? &*mShape : nullptr, rules_.sharedShapeDraw, mMove, mInheritVelocity, &mL2R};
  // EmitNow may run during the start delay: mTime 0.5 with a delay of 2 is read as 0, not -1.5.
  const float s = MathEx::FlotPart(std::max(mTime - mStartDelay, 0.0f));
  return Birth(src, s, t, rng);
}

Emitter::StepResult Emitter::Step(float t, engine::Xorshift128& rng, engine::SystemRandom& own) {
  StepResult result;
  size_t n = mParticles.size();
  if (mPlay) {
    const float elapsed = mTime - mStartDelay;
    if (elapsed < 0) {
      mTime += t;  // the delay: nothing ages, nothing is reseeded
      return result;
    }
    // Past its duration a non-looping emitter stops emitting, but its particles live on. The count
    // was taken at the start of the step, so the end is reported in the step after the one that
    // removed the last particle.
    if (!loop && elapsed > mDuration) {
      if (n == 0) {
        StopState();
        result.finished = true;
      }
    } else if (mEnableEmit) {
      EmitInput in;
      // Without a rate curve the constant rate applies even when isEmitCurveRate is on.
      in.rate = isEmitCurveRate && mEmitRate ? mEmitRate->Evaluate(MathEx::FlotPart(elapsed))
                                             : static_cast<float>(mEmitRateConst);
      in.t = t;
      in.elapsed = elapsed;
      in.duration = mDuration;
      in.burstsTime = mBurstsTime;
      in.burstsParticles = mBurstsParticles;
      in.keepBacklog = rules_.keepBacklog;
      in.reArmAfterFiring = rules_.reArmAfterFiring;
      EmitClock clock{mEmitTime, mBurstIndex};
      const int32_t count = Limit(EmissionCount(in, clock), mMaxParticles, n);
      // The clock is written back whatever Limit cut from the count, so births refused by a full
      // list are dropped, not owed to a later step.
      mEmitTime = clock.emitTime;
      mBurstIndex = clock.burstIndex;
      for (int32_t i = 0; i < count; ++i) mParticles.push_back(GenParticle(t, rng));
      // Counted again so that particles born in this step are also updated in it, even when the
      // list was empty before.
      n = mParticles.size();
    }
    mTime += t;
  }
  if (n >= 1) {
    result.updated = true;
    // Declared out here because s.swirl keeps its address until UpdateParticles has run.
    SwirlSettings swirl{swirlCenter, swirlAxis, swirlRadius, swirlAngularSpeed, swirlSuckSpeed, swirlDampen};
    UpdateSources s;
    s.gravity = mgGravityModifier;
    if (hasForceByLife) s.force = &mForceByLife;
    s.forceRandomize = forceRandomize;
    if (hasVelocityByLife) {
      s.velocity = &mVelocityByLife;
      s.orbital = &mOrbitalByLife;
    }
    if (hasColorByLife && mColorByLife) s.color = &*mColorByLife;
    if (hasSizeByLife && mSizeByLife) s.size = &*mSizeByLife;
    if (hasRotationByLife && mRotationByLife) s.rotation = &*mRotationByLife;
    if (hasFrameAnimation && mFrameOverLifeTime) s.frame = &*mFrameOverLifeTime;
    s.cycles = mCycles;
    // The table length is -1 while it waits for a rebuild and may be 0, so the frame count is held
    // at 1 or more.
    s.frames = mUVLength > 1 ? mUVLength : 1;
    if (hasSwirl) s.swirl = &swirl;
    if (hasLimitVelocityByLife) s.limit = &mLimitVelocityByLife;
    s.limitDampen = mLimitVelocityDampen;
    s.l2r = &mL2R;
    s.r2l = &mR2L;
    // The returned count shortens the list from its end, so the particles to keep must stand at
    // the front by then.
    mParticles.resize(UpdateParticles(mParticles, s, t, rng, own));
  }
  // Takes one number from `own` even when there are no particles; moving or skipping it would
  // change every random sequence that follows.
  rng.InitState(own.Next());
  return result;
}

}  // namespace orlith::particle
