/*
 * Describes the canvas emitter to the engine's reflection and fixes the rules its emitter base
 * runs under. The class has two bases, but its declared engine parent is the graphic alone, so the
 * inherited emitter settings are listed here by hand next to the class's own members. Fields bind
 * a name straight to a member, while properties go through a getter and, where one is given, a
 * setter. The constructor passes default-built Rules to the emitter base before any of the class's
 * own members are initialised.
 */
#include "ui/graphics/ui_particle.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/reflection.h"

namespace orlith {

using engine::Ref;

ENGINE_DEFINE_TYPE(UIParticle, "Orlith.UIParticle", "Orlith.UI")

ENGINE_REFLECT(UIParticle) {
  using engine::Visibility;
  // Shorthand for the entries below that are registered as private; those that omit it take the
  // default visibility of Field. The name strings are plain text that the compiler does not
  // compare with the members, so renaming a member leaves its registered name as it was.
  constexpr Visibility kPrivate = Visibility::Private;
  // The texture, the mesh and the relative transform are registered as fields only, whereas the
  // flip also has a property further down.
  r.Field("mTex", &UIParticle::mTex, kPrivate);
  r.Field("mFlip", &UIParticle::mFlip, kPrivate);
  r.Field("mMesh", &UIParticle::mMesh, kPrivate);
  r.Field("facing", &UIParticle::facing);
  r.Field("isStretched", &UIParticle::isStretched);
  r.Field("lengthScale", &UIParticle::lengthScale);
  r.Field("speedScale", &UIParticle::speedScale);
  r.Field("mDuration", &UIParticle::mDuration, kPrivate);
  r.Field("loop", &UIParticle::loop);
  r.Field("ignoreTimeScale", &UIParticle::ignoreTimeScale);
  r.Field("mStartDelay", &UIParticle::mStartDelay, kPrivate);
  // The five start values from here to the colour have no property below, so reflection reaches
  // them only as private fields.
  r.Field("mStartLifeTime", &UIParticle::mStartLifeTime, kPrivate);
  r.Field("mStartSpeed", &UIParticle::mStartSpeed, kPrivate);
  r.Field("mStartSize", &UIParticle::mStartSize, kPrivate);
  r.Field("mStartRotation", &UIParticle::mStartRotation, kPrivate);
  r.Field("mStartColor", &UIParticle::mStartColor, kPrivate);
  // The registered name repeats the member's unusual spelling, while the matching property is
  // called gravityModifier. Code that looks entries up by name must use the right one for each.
  r.Field("mgGravityModifier", &UIParticle::mgGravityModifier, kPrivate);
  r.Field("mInheritVelocity", &UIParticle::mInheritVelocity, kPrivate);
  r.Field("mRelative", &UIParticle::mRelative, kPrivate);
  r.Field("mPlayOnAwake", &UIParticle::mPlayOnAwake, kPrivate);
  r.Field("mAutoDestroy", &UIParticle::mAutoDestroy, kPrivate);
  r.Field("mMaxParticles", &UIParticle::mMaxParticles, kPrivate);
  r.Field("mEnableEmit", &UIParticle::mEnableEmit, kPrivate);
  // The flag, the constant rate and the other rate are separate entries, all registered whatever
  // the flag holds, because registration describes the type and not one instance.
  r.Field("isEmitCurveRate", &UIParticle::isEmitCurveRate);
  r.Field("mEmitRateConst", &UIParticle::mEmitRateConst, kPrivate);
  r.Field("mEmitRate", &UIParticle::mEmitRate, kPrivate);
  r.Field("mBurstsTime", &UIParticle::mBurstsTime, kPrivate);
  r.Field("mBurstsParticles", &UIParticle::mBurstsParticles, kPrivate);
  r.Field("hasShape", &UIParticle::hasShape);
  r.Field("mShape", &UIParticle::mShape, kPrivate);
  r.Field("hasVelocityByLife", &UIParticle::hasVelocityByLife);
  r.Field("mVelocityByLife", &UIParticle::mVelocityByLife, kPrivate);
  r.Field("mOrbitalByLife", &UIParticle::mOrbitalByLife, kPrivate);
  r.Field("hasLimitVelocityByLife", &UIParticle::hasLimitVelocityByLife);
  r.Field("mLimitVelocityByLife", &UIParticle::mLimitVelocityByLife, kPrivate);
  r.Field("mLimitVelocityDampen", &UIParticle::mLimitVelocityDampen, kPrivate);
  r.Field("hasForceByLife", &UIParticle::hasForceByLife);
  r.Field("forceRandomize", &UIParticle::forceRandomize);
  r.Field("mForceByLife", &UIParticle::mForceByLife, kPrivate);
  r.Field("hasColorByLife", &UIParticle::hasColorByLife);
  r.Field("mColorByLife", &UIParticle::mColorByLife, kPrivate);
  r.Field("hasSizeByLife", &UIParticle::hasSizeByLife);
  r.Field("mSizeByLife", &UIParticle::mSizeByLife, kPrivate);
  r.Field("hasRotationByLife", &UIParticle::hasRotationByLife);
  r.Field("mRotationByLife", &UIParticle::mRotationByLife, kPrivate);
  r.Field("hasFrameAnimation", &UIParticle::hasFrameAnimation);
  r.Field("mTilesX", &UIParticle::mTilesX, kPrivate);
  r.Field("mTilesY", &UIParticle::mTilesY, kPrivate);
  r.Field("mCycles", &UIParticle::mCycles, kPrivate);
  r.Field("mFrameOverLifeTime", &UIParticle::mFrameOverLifeTime, kPrivate);
  r.Field("hasSwirl", &UIParticle::hasSwirl);
  // The swirl settings are bound directly and have no property, so a write through these entries
  // runs no setter and marks nothing dirty.
  r.Field("swirlCenter", &UIParticle::swirlCenter);
  r.Field("swirlAxis", &UIParticle::swirlAxis);
  r.Field("swirlRadius", &UIParticle::swirlRadius);
  r.Field("swirlAngularSpeed", &UIParticle::swirlAngularSpeed);
  r.Field("swirlSuckSpeed", &UIParticle::swirlSuckSpeed);
  r.Field("swirlDampen", &UIParticle::swirlDampen);
  // From here on the names are properties, some over members already registered as fields. Writing
  // enableEmission calls its setter, while writing the field mEnableEmit changes the member
  // without it.
  r.Property("duration", &UIParticle::duration, &UIParticle::set_duration);
  r.Property("startDelay", &UIParticle::startDelay, &UIParticle::set_startDelay);
  r.Property("gravityModifier", &UIParticle::gravityModifier, &UIParticle::set_gravityModifier);
  r.Property("inheritVelocity", &UIParticle::inheritVelocity, &UIParticle::set_inheritVelocity);
  r.Property("playOnAwake", &UIParticle::playOnAwake, &UIParticle::set_playOnAwake);
  r.Property("autoDestroy", &UIParticle::autoDestroy, &UIParticle::set_autoDestroy);
  r.Property("enableEmission", &UIParticle::enableEmission, &UIParticle::set_enableEmission);
  r.Property("maxParticles", &UIParticle::maxParticles, &UIParticle::set_maxParticles);
  r.Property("emissionRateConst", &UIParticle::emissionRateConst, &UIParticle::set_emissionRateConst);
  r.Property("limitVelocityDampen", &UIParticle::limitVelocityDampen, &UIParticle::set_limitVelocityDampen);
  r.Property("tilesX", &UIParticle::tilesX, &UIParticle::set_tilesX);
  r.Property("tilesY", &UIParticle::tilesY, &UIParticle::set_tilesY);
  r.Property("cycles", &UIParticle::cycles, &UIParticle::set_cycles);
  r.Property("flip", &UIParticle::flip, &UIParticle::set_flip);
  // The last five entries give no setter and are read-only through reflection. They report running
  // state, which is changed by calls such as Play, Pause, Stop and Clear.
  r.Property("particleCount", &UIParticle::particleCount);
  r.Property("time", &UIParticle::time);
  r.Property("isPaused", &UIParticle::isPaused);
  r.Property("isPlaying", &UIParticle::isPlaying);
  r.Property("isStopped", &UIParticle::isStopped);
}

// The canvas emitter's own forms: separate shape draws, no backlog at rate 0,
// bursts re-armed at the start of a step.
UIParticle::UIParticle() : particle::Emitter(Rules{}) {}

}  // namespace orlith
