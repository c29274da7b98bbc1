// ui/graphics/ui_particle_play.cpp
// UIParticle's playback: the controls, the late-frame step, birth and the relative
// space. The arithmetic of a step is ui_particle_sim.h's.

#include <algorithm>
#include <limits>

#include "core/math_ex.h"
#include "platform/engine/game_object.h"
#include "platform/engine/player.h"
#include "platform/engine/time.h"
#include "ui/graphics/ui_particle.h"

namespace orlith {

using engine::Ref;

namespace {

// The enabled emitters, stepped late in the frame (after the updates, before the
// canvas rebuild that draws them).
std::vector<Ref<UIParticle>>& Enabled() {
  static std::vector<Ref<UIParticle>> emitters;
  return emitters;
}

void LateStepAll() {
  const std::vector<Ref<UIParticle>> emitters = Enabled();  // a step may disable one
  for (const Ref<UIParticle>& e : emitters) {
    if (e.Live() && e->isActiveAndEnabled()) e->LateUpdate();
  }
}

float FrameDelta(bool unscaled) { return unscaled ? engine::Time::unscaledDeltaTime() : engine::Time::deltaTime(); }

// min(count, max - n) in the int32 range.
int32_t Limit(int64_t count, int32_t max, size_t n) {
  const int64_t room = static_cast<int64_t>(max) - static_cast<int64_t>(n);
  return static_cast<int32_t>(std::clamp<int64_t>(std::min(count, room), std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

void UIParticle::OnEnable() {
  const particle::Spaces spaces = particle::RelativeSpaces(*transform(), Relative());
  mL2R = spaces.l2r;
  mR2L = spaces.r2l;
  mMove = engine::Vector3();
  mLastPos = mL2R.MultiplyPoint3x4(transform()->localPosition());
  RichGraphic::OnEnable();
  static engine::PlayerHook hook(engine::Player::Stage::LateAfterUpdate, LateStepAll);
  hook.Ensure();
  Enabled().emplace_back(this);
}

void UIParticle::OnDisable() {
  RichGraphic::OnDisable();
  std::erase_if(Enabled(), [this](const Ref<UIParticle>& e) { return e.Raw() == this; });
}

void UIParticle::ReleaseHeld() {
  mTex = {};
  mMesh = {};
  mRelative = {};
  RichGraphic::ReleaseHeld();
}

void UIParticle::Start() {
  mUVLength = -1;
  if (mPlayOnAwake) Play(true);
}

void UIParticle::LateUpdate() {
  if (!started_) {
    // The first late step stands for Start, which runs before the first update.
    started_ = true;
    Start();
  }
  CheckMove();
  if (!mPause) Simulate(FrameDelta(ignoreTimeScale), false);
}

void UIParticle::CheckMove() {
  const particle::Spaces spaces = particle::RelativeSpaces(*transform(), Relative());
  mL2R = spaces.l2r;
  mR2L = spaces.r2l;
  const engine::Vector3 p = mL2R.MultiplyPoint3x4(transform()->localPosition());
  mMove = mR2L.MultiplyVector(p - mLastPos);
  mLastPos = p;
}

void UIParticle::set_Relative(engine::Transform* value) {
  if (mRelative.Raw() == value) return;
  engine::Transform* t = transform();
  if (mL2R == engine::Matrix4x4::zero && mR2L == engine::Matrix4x4::zero) {
    // Never enabled yet: the old space first, or every position collapses.
    const particle::Spaces old = particle::RelativeSpaces(*t, Relative());
    mL2R = old.l2r;
    mR2L = old.r2l;
  }
  mRelative = Ref<engine::Transform>(value);
  const particle::Spaces spaces = particle::RelativeSpaces(*t, value);
  // From the old relative space through local into the new one.
  const engine::Matrix4x4 m = spaces.l2r * mR2L;
  mL2R = spaces.l2r;
  mR2L = spaces.r2l;
  mLastPos = m.MultiplyPoint3x4(mLastPos);
  mMove = m.MultiplyVector(mMove);
  for (Particle& p : mParticles) p.position = m.MultiplyPoint3x4(p.position);
}

void UIParticle::Play(bool withChildren) {
  if (!mPlay) {
    mBurstIndex = 0;
    mPlay = true;
    mTime = 0;
    mEmitTime = 0;
  }
  mPause = false;
  if (withChildren) EachChild([](UIParticle& e) { e.Play(true); });
}

void UIParticle::Pause(bool withChildren) {
  mPause = true;
  if (withChildren) EachChild([](UIParticle& e) { e.Pause(true); });
}

void UIParticle::Stop(bool withChildren) {
  mTime = 0;
  mEmitTime = 0;
  mBurstIndex = 0;
  mPlay = false;
  mPause = false;
  if (withChildren) EachChild([](UIParticle& e) { e.Stop(true); });
}

void UIParticle::Replay(bool withChildren) {
  mBurstIndex = 0;
  mPlay = true;
  mPause = false;
  mTime = 0;
  mEmitTime = 0;
  if (withChildren) EachChild([](UIParticle& e) { e.Replay(true); });
}

void UIParticle::Clear(bool withChildren) {
  mParticles.clear();
  if (withChildren) EachChild([](UIParticle& e) { e.Clear(true); });
}

void UIParticle::Emit(int32_t count, bool withChildren) {
  count = Limit(count, mMaxParticles, mParticles.size());
  if (count > 0) {
    const float t = FrameDelta(ignoreTimeScale);
    particle::WithSharedRandom([&](engine::Xorshift128& rng) {
      for (int32_t i = 0; i < count; ++i) mParticles.push_back(GenParticle(t, rng));
      return 0;
    });
  }
  if (withChildren) EachChild([count](UIParticle& e) { e.Emit(count, true); });
}

UIParticle::Particle UIParticle::GenParticle(float t) {
  return particle::WithSharedRandom([&](engine::Xorshift128& rng) { return GenParticle(t, rng); });
}

UIParticle::Particle UIParticle::GenParticle(float t, engine::Xorshift128& rng) {
  particle::BirthSources src{mStartLifeTime, mStartSpeed, mStartSize, mStartRotation, mStartColor,
                             hasShape && mShape ? &*mShape : nullptr, mMove, mInheritVelocity, &mL2R};
  const float s = MathEx::FlotPart(std::max(mTime - mStartDelay, 0.0f));
  return particle::Birth(src, s, t, rng);
}

void UIParticle::Simulate(float t, bool withChildren) {
  const int32_t frame = engine::Time::frameCount();
  if (frame == mLastSimulateFrame) return;
  mLastSimulateFrame = frame;
  if (withChildren) EachChild([t](UIParticle& e) { e.Simulate(t, true); });
  particle::WithSharedRandom([&](engine::Xorshift128& rng) {
    Step(t, rng);
    return 0;
  });
}

void UIParticle::Step(float t, engine::Xorshift128& rng) {
  size_t n = mParticles.size();
  if (mPlay) {
    const float elapsed = mTime - mStartDelay;
    if (elapsed < 0) {
      mTime += t;  // the delay: nothing ages, nothing is reseeded
      return;
    }
    if (!loop && elapsed > mDuration) {
      if (n == 0) {
        Stop(false);
        if (mAutoDestroy) engine::Destroy(gameObject());
      }
    } else if (mEnableEmit) {
      particle::EmitInput in;
      in.rate = isEmitCurveRate && mEmitRate ? mEmitRate->Evaluate(MathEx::FlotPart(elapsed))
                                             : static_cast<float>(mEmitRateConst);
      in.t = t;
      in.elapsed = elapsed;
      in.duration = mDuration;
      in.burstsTime = mBurstsTime;
      in.burstsParticles = mBurstsParticles;
      particle::EmitClock clock{mEmitTime, mBurstIndex};
      const int32_t count = Limit(particle::EmissionCount(in, clock), mMaxParticles, n);
      mEmitTime = clock.emitTime;
      mBurstIndex = clock.burstIndex;
      for (int32_t i = 0; i < count; ++i) mParticles.push_back(GenParticle(t, rng));
      n = mParticles.size();
    }
    mTime += t;
  }
  if (n >= 1) {
    const int32_t frames = std::max(mUVLength, 1);
    MarkVerticesDirty();
    particle::SwirlSettings swirl{swirlCenter, swirlAxis, swirlRadius, swirlAngularSpeed, swirlSuckSpeed,
                                  swirlDampen};
    particle::UpdateSources s;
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
    s.frames = frames;
    if (hasSwirl) s.swirl = &swirl;
    if (hasLimitVelocityByLife) s.limit = &mLimitVelocityByLife;
    s.limitDampen = mLimitVelocityDampen;
    s.l2r = &mL2R;
    s.r2l = &mR2L;
    engine::SystemRandom& own = particle::OwnRandom();
    // Removal keeps the order: the next particle takes the place of one that goes.
    // An update leaves a particle that goes untouched, so it works in place.
    size_t kept = 0;
    for (size_t i = 0; i < mParticles.size(); ++i) {
      if (!particle::UpdateParticle(mParticles[i], s, t, rng, own)) continue;
      if (kept != i) mParticles[kept] = mParticles[i];
      ++kept;
    }
    mParticles.resize(kept);
  }
  rng.InitState(particle::OwnRandom().Next());
}

}  // namespace orlith
