// The particle step with every over-life module on, in every value style, against
// stored digests of the particles' bits: a change to how the step reads its sources
// must leave every draw, its order and every particle bit for bit as they were.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "effects_fixture.h"
#include "platform/engine/math/animation_curve.h"
#include "platform/engine/math/gradient.h"
#include "platform/engine/math/random.h"
#include "ui/graphics/ui_particle_data.h"
#include "widgets/effects/particle.h"

namespace orlith::testing {
namespace {

using engine::AnimationCurve;
using engine::Color;
using particle::ValueStyle;
using particle::VarColor;
using particle::VarFloat;

VarFloat Source(ValueStyle style, float min, float max, bool curves = true) {
  VarFloat v(min);
  v.style = style;
  v.max = max;
  if (curves) {
    v.minCurve = AnimationCurve({{0, min, 0, 2}, {0.5f, max, 1, -1}, {1, min - 1, 0, 0}});
    v.maxCurve = AnimationCurve({{0, max, -1, 0}, {1, max + 2, 3, 3}});
  }
  return v;
}

// The colour keys stop at 0.7 while the alpha keys run on to 1, so colour and alpha need different
// key lookups late in a life.
engine::Gradient Ramp(Color a, Color b) {
  engine::Gradient g;
  const engine::GradientColorKey colours[] = {{a, 0}, {b, 0.7f}};
  const engine::GradientAlphaKey alphas[] = {{1, 0}, {0.25f, 1}};
  g.SetKeys(colours, alphas);
  return g;
}

// FNV-1a over every field's bytes, in order.
class Digest {
 public:
  template <class T>
  void Add(const T& value) {
    // Hashes the bits and not the value, so 0.0f and -0.0f give different digests although they
    // compare equal.
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (unsigned char b : bytes) hash_ = (hash_ ^ b) * 0x100000001b3ull;
  }
  // Overload resolution picks this over the template for a Particle. Going field by field keeps
  // padding bytes, whose content is not defined, out of the hash. The field order is part of the
  // stored digests: adding, dropping or moving a field changes them even when the step is the
  // same.
  void Add(const particle::Particle& p) {
    for (const engine::Vector3& v : {p.velocity, p.animatedVelocity, p.animatedOrbital, p.position, p.axisOfRotation}) {
      Add(v.x), Add(v.y), Add(v.z);
    }
    for (const Color& c : {p.color, p.animatedColor}) Add(c.r), Add(c.g), Add(c.b), Add(c.a);
    for (float f : {p.dampen, p.mAngularVelocity, p.mAnimatedAngularVelocity, p.mRotation, p.mSize,
                    p.mAnimatedSize, p.mLifetime, p.mStartLifetime}) {
      Add(f);
    }
    Add(p.mRandomSeed), Add(p.mAnimatedFrame);
  }
  uint64_t value() const { return hash_; }

 private:
  uint64_t hash_ = 0xcbf29ce484222325ull;
};

class ParticleStepTest : public EffectsFixture {};

TEST_F(ParticleStepTest, EveryModuleInEveryStyleStepsToTheStoredParticles) {
  struct Case {
    const char* name;
    bool forceRandomize;
    bool relativeToSelf;
    size_t count;
    uint64_t digest;
  };
  const Case cases[] = {
      {"shared draws, world space", false, false, 43, 0x27ad5a300c0260ull},
      {"own-stream force, own space", true, true, 41, 0x2b6d15669a65a896ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both generators are seeded for each case and before the widget is made, so a case does not
    // depend on the one before it or on draws made during creation.
    engine::Random::InitState(7);
    NUIParticle::SeedRandom(11);
    NUIParticle* e = MakeWidget<NUIParticle>(panel->transform(), {3, -2}, 4, 4, 0, "stepped");
    e->set_mainTexture(engine::Ref<engine::Texture>(texture.Get()));
    if (c.relativeToSelf) e->set_Relative(e->transform());
    // Lives of 0.4 to 1.6 s against a 2 s run make particles die and be born while the modules
    // work. At 40 a second and a mean life of 1 s about 40 are alive at the end, close to the
    // stored counts of 43 and 41.
    e->startLifetime() = Source(ValueStyle::RandomTwoConstants, 0.4f, 1.6f, false);
    e->startSpeed() = Source(ValueStyle::RandomTwoConstants, 1, 4, false);
    e->shape().emplace();
    e->shape()->style = particle::ShapeStyle::Cone;
    e->set_emissionRateConst(40);
    e->set_gravityModifier(0.75f);

    e->hasForceByLife = true;
    e->forceRandomize = c.forceRandomize;
    // The entries are x, y and z. Mixing styles within one module makes a single step read
    // constants, one curve and two curves side by side, which fixes the order of the draws between
    // axes.
    e->mForceByLife = {Source(ValueStyle::RandomTwoConstants, -1, 1), Source(ValueStyle::Curve, 0.5f, 2),
                       Source(ValueStyle::RandomTwoCurves, -2, 1)};
    e->hasVelocityByLife = true;
    e->mVelocityByLife = {Source(ValueStyle::Curve, 1, -1), Source(ValueStyle::RandomTwoConstants, -3, 3),
                          Source(ValueStyle::Const, 0.5f, 0.5f)};
    // The z curve is missing: it turns Const for good.
    e->mOrbitalByLife = {Source(ValueStyle::Const, 10, 10), Source(ValueStyle::RandomTwoCurves, 5, 30),
                         Source(ValueStyle::Curve, 4, 4, false)};
    e->hasColorByLife = true;
    e->colorByLife() = VarColor(Color(1, 1, 1, 1));
    e->colorByLife()->style = ValueStyle::RandomTwoCurves;
    e->colorByLife()->minCurve = Ramp(Color(1, 0, 0, 1), Color(0, 1, 0, 1));
    e->colorByLife()->maxCurve = Ramp(Color(0, 0, 1, 1), Color(1, 1, 0, 0.5f));
    e->hasSizeByLife = true;
    e->sizeByLife() = Source(ValueStyle::RandomTwoConstants, 0.5f, 2);
    e->hasRotationByLife = true;
    e->rotationByLife() = Source(ValueStyle::Curve, 90, -45);
    e->hasFrameAnimation = true;
    e->frameOverLifeTime() = Source(ValueStyle::RandomTwoConstants, 0, 9);
    e->set_tilesX(4);
    e->set_tilesY(2);
    e->set_cycles(2);
    // Comes after the tile setters, because changing the sheet drops the uv table.
    e->GenUV();
    e->hasSwirl = true;
    e->swirlCenter = {1, 0, 0};
    e->swirlRadius = 400;
    e->swirlDampen = 0.5f;
    e->swirlAngularSpeed = 30;
    e->hasLimitVelocityByLife = true;
    // A short array: the missing z entry counts 0.
    e->mLimitVelocityByLife = {Source(ValueStyle::RandomTwoConstants, 1, 2), Source(ValueStyle::Curve, 3, -3)};
    e->set_limitVelocityDampen(0.3f);

    // Uneven steps, so results that depend on the step length show up. One round of four is 0.2 s,
    // and the 40 steps are ten rounds, or 2 s.
    const float steps[] = {1.0f / 30, 1.0f / 60, 0.1f, 0.05f};
    for (int i = 0; i < 40; ++i) player.Step(steps[i % 4]);
    ASSERT_GT(e->particleCount(), 20);
    EXPECT_EQ(e->mOrbitalByLife[2].style, ValueStyle::Const);

    Digest d;
    for (const particle::Particle& p : e->Particles()) d.Add(p);
    // With the shared generator's state in the digest, a step that draws one number too many fails
    // even if the particles come out the same.
    d.Add(engine::Random::state());
    EXPECT_EQ(e->Particles().size(), c.count);
    EXPECT_EQ(d.value(), c.digest) << std::hex << d.value();
    // Otherwise the next case's steps would run this emitter as well.
    engine::DestroyImmediate(e->gameObject());
  }
}

// A source is settled (a curve style without its curve turning Const) only by a
// step that reads it: one whose particles had all died leaves it as it was.
TEST_F(ParticleStepTest, OnlyAStepThatReadsASourceSettlesIt) {
  NUIParticle* e = MakeWidget<NUIParticle>(panel->transform(), {0, 0}, 4, 4, 0, "settled");
  e->set_mainTexture(engine::Ref<engine::Texture>(texture.Get()));
  e->hasShape = false;
  e->set_emissionRateConst(0);
  e->hasSizeByLife = true;
  // A curve style without its curve, the source whose settling is watched below.
  e->sizeByLife() = Source(ValueStyle::Curve, 2, 2, false);
  player.Step(0.1f);
  // A life of 0 makes the new particle die in the next step before its size is read, so the style
  // must still be Curve afterwards.
  e->startLifetime() = VarFloat(0);
  e->Emit(1, false);
  player.Step(0.1f);
  EXPECT_EQ(e->particleCount(), 0);
  EXPECT_EQ(e->sizeByLife()->style, ValueStyle::Curve);
  // A life of 5 s outlasts the 0.1 s step, so this time the size source is read and settled.
  e->startLifetime() = VarFloat(5);
  e->Emit(1, false);
  player.Step(0.1f);
  ASSERT_EQ(e->particleCount(), 1);
  EXPECT_EQ(e->sizeByLife()->style, ValueStyle::Const);
  // Both constants are 2, so the settled source has to give 2.
  EXPECT_EQ(e->Particles()[0].mAnimatedSize, 2);
}

}  // namespace
}  // namespace orlith::testing
