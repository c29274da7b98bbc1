// ui/graphics/ui_particle.h
#pragma once
// UIParticle: a particle emitter inside the canvas, a rich graphic that emits,
// simulates and draws its particles in its own vertex list, so effects sort and
// clip like any other canvas widget. Its value sources, particle record and shapes
// are the shared ones of orlith::particle. Main thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/engine/assets/mesh.h"
#include "platform/engine/math/animation_curve.h"
#include "platform/engine/math/matrix4x4.h"
#include "platform/engine/transform.h"
#include "ui/graphics/rich_graphic.h"
#include "ui/graphics/ui_particle_data.h"
#include "ui/graphics/ui_particle_shape.h"
#include "ui/graphics/ui_particle_sim.h"

namespace orlith {

class UIParticle : public RichGraphic {
  ENGINE_OBJECT(UIParticle, RichGraphic)

 public:
  using ShapeStyle = particle::ShapeStyle;
  using ValueStyle = particle::ValueStyle;
  using VarFloat = particle::VarFloat;
  using VarColor = particle::VarColor;
  using Particle = particle::Particle;
  using EmitShape = particle::EmitShape;

  UIParticle();

  // The class-wide generator of the random sources (clock-seeded on first use).
  static engine::SystemRandom& random() { return particle::OwnRandom(); }
  static float RandomFloat(float min, float max) { return particle::RandomFloat(random(), min, max); }
  // Never 0: no order for a sort.
  static int32_t SortParticles(const Particle& x, const Particle& y) { return particle::SortParticles(x, y); }

  const std::vector<Particle>& Particles() const { return mParticles; }
  int32_t particleCount() const { return static_cast<int32_t>(mParticles.size()); }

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

  engine::Transform* Relative() const { return mRelative.Live() ? mRelative.Get() : nullptr; }
  void set_Relative(engine::Transform* value);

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
  // Clamped to 0..1.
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

  float time() const { return mTime; }
  bool isPaused() const { return mPause; }
  bool isPlaying() const { return mPlay && !mPause; }
  bool isStopped() const { return !mPlay; }
  // -1 while the UV table waits for a rebuild.
  int32_t uvLength() const { return mUVLength; }

  engine::Texture* texture() const override { return mTex.Live() ? mTex.Get() : nullptr; }
  void set_texture(engine::Ref<engine::Texture> texture) override;
  // Drawn as copies of this mesh when set; writing only stores.
  engine::Mesh* mesh() const { return mMesh.Live() ? mMesh.Get() : nullptr; }
  void set_mesh(engine::Ref<engine::Mesh> value) { mMesh = std::move(value); }
  UIFlip flip() const { return mFlip; }
  void set_flip(UIFlip value);
  // Mirrors the flip left to right without marking anything; with children also
  // each child's emitter, and so on down.
  void FlipHorizontal(bool withChild);
  // Rebuilds the UV table: one row of four corners per frame (the tiles, top-left
  // first, or the whole texture), laid by the flip, in page coordinates when packed;
  // every particle's frame is clamped into it.
  void GenUV();
  void OnPackTexture(int32_t texId, const Matrix2D& m2d) override;

  // Marks the vertices dirty and asks for a new UV table.
  void MarkVerticesDirty();

  // The controls; with children each then reaches the emitter of every direct
  // child object that has one (EachChild), and so on down.
  void Play(bool withChildren);
  void Pause(bool withChildren);
  // Living particles are kept and die off.
  void Stop(bool withChildren);
  void Replay(bool withChildren);
  void Clear(bool withChildren);
  // At most the room left; count <= 0 adds nothing. The children are asked for
  // the count as limited here.
  void Emit(int32_t count, bool withChildren);
  // `action` on the emitter of each direct child object, in child order, the child
  // count read again after each.
  template <class F>
  void EachChild(F&& action) {
    engine::Transform* t = transform();
    for (int i = 0; i < t->childCount(); ++i) {
      if (UIParticle* e = t->GetChild(i)->gameObject()->GetComponent<UIParticle>().Get()) action(*e);
    }
  }
  // One step of t seconds, at most once per frame (none outside a frame).
  void Simulate(float t, bool withChildren);
  // A new particle in relative space, drawn from the engine's shared generator.
  Particle GenParticle(float t);
  // Refreshes the space matrices and measures the emitter's movement.
  void CheckMove();
  // The late-frame step of every enabled emitter: Start on the first one, then
  // CheckMove and, unless paused, Simulate of the frame's delta (unscaled with
  // ignoreTimeScale).
  void LateUpdate();

  // Stored only.
  bool facing = true;
  bool isStretched = false;
  float lengthScale = 1;
  float speedScale = 0;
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
  using RichGraphic::OnPopulateMesh;
  void OnPopulateMesh(RichVertexHelper& vh) override;
  void OnEnable() override;
  void OnDisable() override;
  void ReleaseHeld() override;

 private:
  void Start();
  Particle GenParticle(float t, engine::Xorshift128& rng);
  // The step's own part, drawing from the shared generator as `rng`.
  void Step(float t, engine::Xorshift128& rng);

  static std::vector<VarFloat>& ThreeOf(std::vector<VarFloat>& array);
  void SetTiles(int32_t& field, int32_t value);

  engine::Ref<engine::Texture> mTex;
  UIFlip mFlip = UIFlip::Nothing;
  engine::Ref<engine::Mesh> mMesh;
  float mDuration = 1;
  float mStartDelay = 0;
  VarFloat mStartLifeTime{1};
  VarFloat mStartSpeed{1};
  VarFloat mStartSize{1};
  VarFloat mStartRotation{0};
  VarColor mStartColor{engine::Color(1, 1, 1, 1)};
  float mgGravityModifier = 0;
  float mInheritVelocity = 0;
  engine::Ref<engine::Transform> mRelative;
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

  std::vector<Particle> mParticles;
  engine::Vector3 mLastPos;
  engine::Vector3 mMove;
  engine::Matrix4x4 mL2R;  // all zero until first enabled
  engine::Matrix4x4 mR2L;
  int32_t mLastSimulateFrame = 0;
  float mTime = 0;
  float mEmitTime = 0;
  int32_t mBurstIndex = 0;
  bool mPlay = false;
  bool mPause = false;
  std::vector<std::array<engine::Vector2, 4>> mUV;
  int32_t mUVLength = 0;
  bool started_ = false;
  bool vertexLimitLogged_ = false;
};

}  // namespace orlith
