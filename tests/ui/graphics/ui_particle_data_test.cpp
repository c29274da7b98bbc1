// The emitter's value sources, the particle record and the own random stream.

#include "ui/graphics/ui_particle_data.h"

#include <gtest/gtest.h>

namespace orlith::particle::test {
namespace {

using engine::AnimationCurve;
using engine::Color;
using engine::Gradient;

// Checks how an emitter's number and colour sources turn a style, constants and curves into a
// value, and how the particle record and the random helpers behave at their limits. Evaluating a
// source may rewrite its style, so the tests look at the value and at the style left behind.
// Expected random values come from a second generator with the same seed, which replays the draws
// of the one under test.
struct SourceCase {
  const char* name;
  ValueStyle style;
  bool minCurve, maxCurve;
  float want;  // NaN: a draw between 2 and 6
  ValueStyle after;
};

TEST(ParticleSourceTest, StyleAndCurvesGiveValueAndStyleAfterwards) {
  // Curve reads minCurve alone, so a lone maxCurve does not help it. Two curves need both: with
  // one missing the result is the constant 2, not the 4 of the curve that is there, and the style
  // drops to Const.
  const SourceCase cases[] = {
      {"const", ValueStyle::Const, false, false, 2, ValueStyle::Const},
      {"curve", ValueStyle::Curve, true, false, 4, ValueStyle::Curve},
      {"curve missing", ValueStyle::Curve, false, true, 2, ValueStyle::Const},
      {"two constants", ValueStyle::RandomTwoConstants, false, false, NAN, ValueStyle::RandomTwoConstants},
      {"two curves", ValueStyle::RandomTwoCurves, true, true, 4, ValueStyle::RandomTwoCurves},
      {"two curves, max missing", ValueStyle::RandomTwoCurves, true, false, 2, ValueStyle::Const},
      {"two curves, min missing", ValueStyle::RandomTwoCurves, false, true, 2, ValueStyle::Const},
  };
  for (const auto& c : cases) {
    for (bool own : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (own ? " (own stream)" : " (given generator)"));
      // The source is made anew for both generators, because the first evaluation may already have
      // changed its style.
      VarFloat v(2);
      v.max = 6;
      v.style = c.style;
      if (c.minCurve) v.minCurve = AnimationCurve{{0, 4}};
      if (c.maxCurve) v.maxCurve = AnimationCurve{{0, 4}};
      engine::Xorshift128 rng(7);
      engine::SystemRandom stream(7);
      float got = own ? v.EvaluateRandom(0.5f, stream) : v.Evaluate(0.5f, rng);
      // NaN is unequal even to itself, so the marker has to be tested with isnan() before any
      // comparison.
      if (std::isnan(c.want)) {
        EXPECT_GE(got, 2);
        EXPECT_LE(got, 6);
      } else {
        EXPECT_EQ(got, c.want);
      }
      EXPECT_EQ(v.style, c.after);
    }
  }
}

TEST(ParticleSourceTest, ColourSourceLerpsAndDowngradesWithoutGradient) {
  VarColor c(Color{0, 0, 0, 0});
  c.max = Color{1, 1, 1, 1};
  c.style = ValueStyle::RandomTwoConstants;
  engine::Xorshift128 rng(3);
  engine::Xorshift128 replay(3);
  float r = replay.Range(0.0f, 1.0f);
  Color got = c.Evaluate(0, rng);
  // The ends are 0 and 1 in all four channels, so the blended colour shows the drawn weight
  // itself, and one draw serves all channels.
  EXPECT_FLOAT_EQ(got.r, r);
  EXPECT_FLOAT_EQ(got.a, r);

  // No gradient is set yet, so this falls back to the first constant and rewrites the style; the
  // next case has to set its style again.
  c.style = ValueStyle::Curve;
  EXPECT_EQ(c.Evaluate(0, rng), (Color{0, 0, 0, 0}));
  EXPECT_EQ(c.style, ValueStyle::Const);

  c.style = ValueStyle::RandomTwoCurves;
  c.minCurve = Gradient();
  c.maxCurve = Gradient();
  // A default gradient counts as present and reads white. Blending white with white gives white
  // for whatever weight is drawn.
  EXPECT_EQ(c.Evaluate(0.3f, rng), (Color{1, 1, 1, 1}));
  EXPECT_EQ(c.style, ValueStyle::RandomTwoCurves);
}

TEST(ParticleSourceTest, RandomFloatDrawsOnlyForAnOpenRange) {
  for (auto [lo, hi] : {std::pair{3.0f, 3.0f}, std::pair{5.0f, 2.0f}}) {
    engine::SystemRandom stream(11);
    EXPECT_EQ(RandomFloat(stream, lo, hi), lo);
    engine::SystemRandom fresh(11);
    // The next numbers agree only if RandomFloat() took nothing from its stream. The reversed
    // range 5 to 2 answers 5, its first bound.
    EXPECT_EQ(stream.Next(), fresh.Next()) << lo << ", " << hi << " drew";
  }
  engine::SystemRandom stream(11);
  engine::SystemRandom replay(11);
  double d = replay.NextDouble();
  EXPECT_EQ(RandomFloat(stream, 1, 3), 1 + static_cast<float>(2.0 * d));
}

TEST(ParticleSourceTest, SharedRandomStateAdvancesThroughTheAdapter) {
  engine::Random::InitState(5);
  float direct = engine::Random::Range(0.0f, 1.0f);
  float next = engine::Random::Range(0.0f, 1.0f);
  engine::Random::InitState(5);
  VarFloat v(0);
  v.max = 1;
  v.style = ValueStyle::RandomTwoConstants;
  // Seeding with 5 again rewinds the shared stream. The adapter must return its first number and
  // also store the advanced state, or the last check would see the first number again.
  EXPECT_EQ(WithSharedRandom([&](engine::Xorshift128& g) { return v.Evaluate(0, g); }), direct);
  EXPECT_EQ(engine::Random::Range(0.0f, 1.0f), next);
}

TEST(ParticleRecordTest, AccessorsClamp) {
  Particle p;
  p.set_lifetime(-1);
  EXPECT_EQ(p.lifetime(), 0);
  p.set_startLifetime(0.01f);
  // The start life has a floor of 0.05, while the life itself may reach 0.
  EXPECT_EQ(p.startLifetime(), 0.05f);
  p.set_animatedFrame(-3);
  EXPECT_EQ(p.animatedFrame(), 0);
}

TEST(ParticleRecordTest, SortParticlesNeverAnswersZero) {
  Particle near, far;
  near.position.z = 1;
  far.position.z = 0;
  // The larger z comes first. Equal depths answer -1 too, whichever particle is passed first.
  EXPECT_EQ(SortParticles(far, near), 1);
  EXPECT_EQ(SortParticles(near, far), -1);
  EXPECT_EQ(SortParticles(near, near), -1);
}

}  // namespace
}  // namespace orlith::particle::test
