// ui/graphics/ui_particle_emitter.h
#pragma once
// particle::Emitter: what the canvas emitter and the toolkit's particle widget
// share: the settings with their clamps, the play state without forwarding, the
// two space matrices and the movement they track, birth and the step of the
// particles. Each emitter class derives from it beside its drawing base and says
// through Rules where the two differ (the shape's draws, the burst re-arm, the
// backlog at rate 0), and passes its own class generator. Forwarding to child
// emitters, the frame check and drawing stay with each class. Main thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/engine/math/animation_curve.h"
#include "platform/engine/math/matrix4x4.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/transform.h"
#include "ui/graphics/ui_particle_data.h"
#include "ui/graphics/ui_particle_shape.h"
#include "ui/graphics/ui_particle_sim.h"

namespace orlith::particle {

class Emitter {
 public:
  struct Rules {
    // The shape draws one U for the radial factor and the cone's height alike.
    bool sharedShapeDraw = false;
    // Emission time accrues while the rate is 0 (and comes out at once later).
    bool keepBacklog = false;
    // The bursts re-arm in the step that fires the last one when that step wraps.
    bool reArmAfterFiring = false;
    // With the emitter's own transform as the relative one, both matrices are
    // exactly the identity (else the product of the two, as rounded).
    bool ownSpaceIsIdentity = false;
  };

  // What one step did.
  struct StepResult {
    bool updated = false;   // particles were stepped: the geometry is stale
    bool finished = false;  // a non-looping cycle ended with no particle (stopped now)
  };

  explicit Emitter(Rules rules);

  // ---- settings
  // Writes below 0.1 store 0.1.
  float duration() const { return mDuration; }
  void set_duration(float value) { mDuration = value < 0.1f ? 0.1f : value; }
  // Writes below 0 store 0.
  float startDelay() const { return mStartDelay; }
  void set_startDelay(float value) { mStartDelay = value < 0 ? 0 : value; }

  VarFloat& startLifetime() { return mStartLifeTime; }
  VarFloat& startSpeed() { return mStartSpeed; }
  VarFloat& startSize() { return mStartSize; }
  VarFloat& startRotation() { return mStartRotation; }
  VarColor& startColor() { return mStartColor; }

  float gravityModifier() const { return mgGravityModifier; }
  void set_gravityModifier(float value) { mgGravityModifier = value; }
  float inheritVelocity() const { return mInheritVelocity; }
  void set_inheritVelocity(float value) { mInheritVelocity = value; }
  bool playOnAwake() const { return mPlayOnAwake; }
  void set_playOnAwake(bool value) { mPlayOnAwake = value; }
  bool autoDestroy() const { return mAutoDestroy; }
  void set_autoDestroy(bool value) { mAutoDestroy = value; }
  bool enableEmission() const { return mEnableEmit; }
  void set_enableEmission(bool value) { mEnableEmit = value; }
  // None when the emitter has no rate curve.
  const std::optional<engine::AnimationCurve>& emissionRate() const { return mEmitRate; }
  void set_emissionRate(std::optional<engine::AnimationCurve> value) { mEmitRate = std::move(value); }
  // Writes below 0 store 0.
  int32_t maxParticles() const { return mMaxParticles; }
  void set_maxParticles(int32_t value) { mMaxParticles = value < 0 ? 0 : value; }
  int32_t emissionRateConst() const { return mEmitRateConst; }
  void set_emissionRateConst(int32_t value) { mEmitRateConst = value < 0 ? 0 : value; }

  // None when the emitter was configured without one (it then emits shapeless).
  std::optional<EmitShape>& shape() { return mShape; }

  // Each first replaces a missing or short stored array with 3 empty entries.
  std::vector<VarFloat>& velocityByLife() { return ThreeOf(mVelocityByLife); }
  std::vector<VarFloat>& orbitalByLife() { return ThreeOf(mOrbitalByLife); }
  std::vector<VarFloat>& limitVelocityByLife() { return ThreeOf(mLimitVelocityByLife); }
  std::vector<VarFloat>& forceByLife() { return ThreeOf(mForceByLife); }
  // Clamped to 0..1 (NaN stores 0).
  float limitVelocityDampen() const { return mLimitVelocityDampen; }
  void set_limitVelocityDampen(float value);

  std::optional<VarColor>& colorByLife() { return mColorByLife; }
  std::optional<VarFloat>& sizeByLife() { return mSizeByLife; }
  std::optional<VarFloat>& rotationByLife() { return mRotationByLife; }
  std::optional<VarFloat>& frameOverLifeTime() { return mFrameOverLifeTime; }

  // Below 2 store 1; a change asks for a new UV table.
  int32_t tilesX() const { return mTilesX; }
  void set_tilesX(int32_t value) { SetTiles(mTilesX, value); }
  int32_t tilesY() const { return mTilesY; }
  void set_tilesY(int32_t value) { SetTiles(mTilesY, value); }
  int32_t cycles() const { return mCycles; }
  void set_cycles(int32_t value) { mCycles = value < 2 ? 1 : value; }

  const engine::Matrix4x4& localToRelative() const { return mL2R; }
  const engine::Matrix4x4& relativeToLocal() const { return mR2L; }

  const std::vector<Particle>& Particles() const { return mParticles; }
  int32_t particleCount() const { return static_cast<int32_t>(mParticles.size()); }
  float time() const { return mTime; }
  bool isPaused() const { return mPause; }
  bool isPlaying() const { return mPlay && !mPause; }
  bool isStopped() const { return !mPlay; }
  // -1 while the UV table waits for a rebuild.
  int32_t uvLength() const { return mUVLength; }

  // ---- play state (this emitter only)
  void PlayState();
  void PauseState() { mPause = true; }
  void StopState();
  void ReplayState();
  void ClearState() { mParticles.clear(); }
  // count cut to the room left (0 or less adds nothing); returns the cut count,
  // which children are asked for.
  int32_t EmitNow(int32_t count, float t, engine::Xorshift128& rng);

  // ---- spaces
  // Both matrices, through `relative` (null: the world).
  void UpdateMatrix(const engine::Transform& self, const engine::Transform* relative);
  // The matrices, then the movement since the last call.
  void CheckMove(const engine::Transform& self, const engine::Transform* relative);
  // At enable: the matrices, no movement.
  void ResetMove(const engine::Transform& self, const engine::Transform* relative);
  // Into the space of `relative` (new M = new l2r x old r2l), keeping what is on
  // screen where it is. Before any matrix exists the old space is computed first.
  void CarryTo(const engine::Transform& self, const engine::Transform* oldRelative,
               const engine::Transform* relative);

  // ---- the step
  // A new particle in relative space at the current time.
  Particle GenParticle(float t, engine::Xorshift128& rng);
  // One step of t seconds of this emitter, drawing from `rng` (the engine's shared
  // state) and `own` (the class generator), which it reseeds at the end.
  StepResult Step(float t, engine::Xorshift128& rng, engine::SystemRandom& own);

  // The stored state, as scene files carry it.
  float mDuration = 1;
  float mStartDelay = 0;
  VarFloat mStartLifeTime{1};
  VarFloat mStartSpeed{1};
  VarFloat mStartSize{1};
  VarFloat mStartRotation{0};
  VarColor mStartColor{engine::Color(1, 1, 1, 1)};
  float mgGravityModifier = 0;
  float mInheritVelocity = 0;
  bool mPlayOnAwake = true;
  bool mAutoDestroy = false;
  int32_t mMaxParticles = 100;
  bool mEnableEmit = true;
  int32_t mEmitRateConst = 10;
  std::optional<engine::AnimationCurve> mEmitRate;
  std::vector<float> mBurstsTime;
  std::vector<int32_t> mBurstsParticles;
  std::optional<EmitShape> mShape;
  std::vector<VarFloat> mVelocityByLife = std::vector<VarFloat>(3);
  std::vector<VarFloat> mOrbitalByLife = std::vector<VarFloat>(3);
  std::vector<VarFloat> mLimitVelocityByLife = std::vector<VarFloat>(3);
  float mLimitVelocityDampen = 1;
  std::vector<VarFloat> mForceByLife = std::vector<VarFloat>(3);
  std::optional<VarColor> mColorByLife;
  std::optional<VarFloat> mSizeByLife;
  std::optional<VarFloat> mRotationByLife;
  int32_t mTilesX = 1;
  int32_t mTilesY = 1;
  int32_t mCycles = 1;
  std::optional<VarFloat> mFrameOverLifeTime;

  // Stored only.
  bool loop = true;
  bool ignoreTimeScale = false;
  bool isEmitCurveRate = false;
  bool hasShape = true;
  bool hasVelocityByLife = false;
  bool hasLimitVelocityByLife = false;
  bool hasForceByLife = false;
  bool forceRandomize = false;
  bool hasColorByLife = false;
  bool hasSizeByLife = false;
  bool hasRotationByLife = false;
  bool hasFrameAnimation = false;
  bool hasSwirl = false;
  engine::Vector3 swirlCenter{0, 0, 0};
  engine::Vector3 swirlAxis{0, 0, 1};
  float swirlRadius = 1;
  float swirlAngularSpeed = 1;
  float swirlSuckSpeed = 1;
  float swirlDampen = 0.1f;

 protected:
  std::vector<Particle> mParticles;
  engine::Vector3 mLastPos;
  engine::Vector3 mMove;
  engine::Matrix4x4 mL2R;  // all zero until first computed
  engine::Matrix4x4 mR2L;
  int32_t mLastSimulateFrame = 0;
  float mTime = 0;
  float mEmitTime = 0;
  int32_t mBurstIndex = 0;
  bool mPlay = false;
  bool mPause = false;
  std::vector<std::array<engine::Vector2, 4>> mUV;
  int32_t mUVLength = 0;

 private:
  static std::vector<VarFloat>& ThreeOf(std::vector<VarFloat>& array);
  void SetTiles(int32_t& field, int32_t value);

  Rules rules_;
};

}  // namespace orlith::particle
