// Animation curves (Hermite, stepped, weighted, wrap modes, key edits) and gradients.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/math/animation_curve.h"
#include "platform/engine/math/gradient.h"

namespace engine {
namespace {

// Used as a tangent it makes a segment step; used as a time it lies beyond every key.
constexpr float kInf = std::numeric_limits<float>::infinity();

// The slope is (20 - 10) / (3 - 1) = 5, so time 1.5 gives 10 + 0.5 * 5 = 12.5. Outside the keys
// the nearest end value holds.
TEST(MathCurve, LinearKeysGiveAStraightLineAndEndsHold) {
  AnimationCurve line = AnimationCurve::Linear(1.0f, 10.0f, 3.0f, 20.0f);
  struct Case { float time, value; };
  const Case cases[] = {
      {1.0f, 10.0f}, {1.5f, 12.5f}, {2.0f, 15.0f}, {2.9f, 19.5f}, {3.0f, 20.0f},
      {0.0f, 10.0f}, {-100.0f, 10.0f}, {5.0f, 20.0f}, {kInf, 20.0f},  // held ends
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    EXPECT_NEAR(line.Evaluate(c.time), c.value, 1e-4f);
  }
  // Degenerate curves: no keys give 0, a single key gives its value at any time, and a NaN time
  // gives NaN.
  EXPECT_EQ(AnimationCurve().Evaluate(0.5f), 0.0f);
  EXPECT_EQ(AnimationCurve{Keyframe(2.0f, 7.0f)}.Evaluate(-1.0f), 7.0f);
  EXPECT_TRUE(std::isnan(line.Evaluate(std::nanf(""))));
  // Both ends fall on the same time, and a curve holds one key per time, so only one is left.
  EXPECT_EQ(AnimationCurve::Linear(1, 5, 1, 9).length(), 1);
}

TEST(MathCurve, HermiteUsesTangentsScaledByKeyDistance) {
  AnimationCurve ease{Keyframe(0.0f, 0.0f), Keyframe(2.0f, 1.0f)};  // flat tangents: ease in and out
  EXPECT_NEAR(ease.Evaluate(1.0f), 0.5f, 1e-6f);
  // With flat tangents the segment is 3s^2 - 2s^3, and s = 0.25 gives 0.1875 - 0.03125 = 0.15625.
  EXPECT_NEAR(ease.Evaluate(0.5f), 0.15625f, 1e-6f);  // smooth step at a quarter
  // Tangent 1 out of a flat key over a 2-second segment: h10(s) * 2.
  AnimationCurve sloped{Keyframe(0, 0, 0, 1), Keyframe(2, 0, 0, 0)};
  EXPECT_NEAR(sloped.Evaluate(1.0f), 0.25f, 1e-6f);  // (s^3 - 2s^2 + s) * dt at s = 0.5
  AnimationCurve constant = AnimationCurve::Constant(0, 5, 3);
  EXPECT_EQ(constant.Evaluate(2.5f), 3.0f);
}

// An infinite tangent on either side of a segment is enough to hold the left key's value until the
// next key's time. Feeding infinity into the cubic would not give a usable number.
TEST(MathCurve, InfiniteTangentStepsTheSegment) {
  AnimationCurve stepped{Keyframe(0, 1, 0, kInf), Keyframe(1, 5, 0, 0), Keyframe(2, 9, -kInf, 0)};
  struct Case { float time, value; };
  const Case cases[] = {
      {0.0f, 1.0f}, {0.5f, 1.0f}, {0.999f, 1.0f},  // held by the out tangent
      {1.0f, 5.0f}, {1.5f, 5.0f},                  // held by the next key's in tangent
      {2.0f, 9.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    EXPECT_EQ(stepped.Evaluate(c.time), c.value);
  }
}

TEST(MathCurve, WeightsOfOneThirdMatchTheUnweightedCurve) {
  std::vector<Keyframe> keys = {Keyframe(0, 0, 0, 2.5f), Keyframe(1.5f, 3, -1, 4),
                                Keyframe(4, -2, 0.5f, 0)};
  AnimationCurve plain(keys);
  // The keys keep their default weights. A handle reaching one third of the way along a segment
  // describes the same cubic as the unweighted form.
  for (Keyframe& k : keys) k.weightedMode = WeightedMode::Both;
  AnimationCurve weighted(keys);
  // Times 0 to 4 cover both segments, which have different lengths, and the keys themselves.
  for (int i = 0; i <= 40; ++i) {
    float t = static_cast<float>(i) * 0.1f;
    EXPECT_NEAR(weighted.Evaluate(t), plain.Evaluate(t), 2e-5f) << t;
  }
}

TEST(MathCurve, HeavierWeightsPullTheCurveTowardsTheTangent) {
  // A rising out tangent that is weighted more reaches higher mid-segment.
  Keyframe a(0, 0, 0, 4), b(1, 0, 0, 0);
  // Only the side leaving the left key is weighted. At one third its handle ends at (0.333,
  // 1.333), at 0.9 it ends at (0.9, 3.6), which lifts the middle of the curve.
  a.weightedMode = WeightedMode::Out;
  a.outWeight = 1.0f / 3.0f;
  float third = AnimationCurve{a, b}.Evaluate(0.5f);
  a.outWeight = 0.9f;
  float heavy = AnimationCurve{a, b}.Evaluate(0.5f);
  EXPECT_GT(heavy, third);
  // The ends stay on the keys whatever the weights.
  EXPECT_EQ(AnimationCurve({a, b}).Evaluate(1.0f), 0.0f);
  EXPECT_NEAR(AnimationCurve({a, b}).Evaluate(1e-6f), 0.0f, 1e-4f);
  // Weights only count on weighted sides: In on the left key changes nothing.
  Keyframe left(0, 0, 0, 4), right(1, 0, 0, 0);
  // In concerns the segment arriving at a key, so the out weight of 0.9 set next is ignored and
  // the result equals the one-third curve.
  left.weightedMode = WeightedMode::In;
  left.outWeight = 0.9f;
  EXPECT_NEAR(AnimationCurve({left, right}).Evaluate(0.5f), third, 1e-5f);
}

// The keys span 0 to 2 and value equals time, so each result is the wrapped time itself. Loop maps
// 2.5 to 0.5 and -0.5 to 1.5; PingPong runs back, so 2.5 becomes 4 - 2.5 = 1.5. Loop at 4.0 lands
// on the start, not the end.
TEST(MathCurve, WrapModesOutsideTheKeys) {
  AnimationCurve line = AnimationCurve::Linear(0.0f, 0.0f, 2.0f, 2.0f);
  struct Case { WrapMode mode; float time, value; };
  const Case cases[] = {
      {WrapMode::Loop, 2.5f, 0.5f},
      {WrapMode::Loop, 4.0f, 0.0f},
      {WrapMode::Loop, -0.5f, 1.5f},
      {WrapMode::PingPong, 2.5f, 1.5f},
      {WrapMode::PingPong, 4.5f, 0.5f},
      {WrapMode::PingPong, -0.5f, 0.5f},
      {WrapMode::Once, 3.0f, 2.0f},
      {WrapMode::Default, 3.0f, 2.0f},
      {WrapMode::ClampForever, 3.0f, 2.0f},
      {WrapMode::ClampForever, -1.0f, 0.0f},
      {static_cast<WrapMode>(5), 3.0f, 2.0f},  // an unknown stored code holds
      {WrapMode::Loop, kInf, 2.0f},            // no place in a loop: hold the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.mode) << " at " << c.time);
    AnimationCurve curve = line;
    // The pre mode governs times before the first key and the post mode those after the last; the
    // cases use both.
    curve.set_preWrapMode(c.mode);
    curve.set_postWrapMode(c.mode);
    EXPECT_NEAR(curve.Evaluate(c.time), c.value, 1e-5f);
  }
}

// AddKey returns the index where the key landed, so time 2 slips in at 1 and pushes time 3 to 2.
// It returns -1 when the time is taken.
TEST(MathCurve, KeyEditsKeepTimeOrder) {
  AnimationCurve curve;
  EXPECT_EQ(curve.AddKey(1.0f, 10.0f), 0);
  EXPECT_EQ(curve.AddKey(3.0f, 30.0f), 1);
  EXPECT_EQ(curve.AddKey(2.0f, 20.0f), 1);
  EXPECT_EQ(curve.AddKey(2.0f, 99.0f), -1);  // duplicate time: refused, unchanged
  ASSERT_EQ(curve.length(), 3);
  EXPECT_EQ(curve[1].value, 20.0f);

  // The constructor sorts too; evaluation depends on keys being in time order.
  AnimationCurve unsorted{Keyframe(3, 0), Keyframe(1, 0), Keyframe(2, 0)};
  EXPECT_EQ(unsorted[0].time, 1.0f);
  EXPECT_EQ(unsorted[2].time, 3.0f);
}

// Colour and alpha keys have separate timelines. At 0.25 the colour is a quarter of the way to
// blue, while alpha, whose keys end at 0.5, is already halfway down.
TEST(MathGradient, BlendInterpolatesColourAndAlphaSeparately) {
  Gradient g;
  const GradientColorKey colours[] = {{Color::red, 0.0f}, {Color::blue, 1.0f}};
  const GradientAlphaKey alphas[] = {{1.0f, 0.0f}, {0.0f, 0.5f}};
  g.SetKeys(colours, alphas);
  struct Case { float time; Color expected; };
  const Case cases[] = {
      {0.0f, {1, 0, 0, 1}},
      {0.25f, {0.75f, 0, 0.25f, 0.5f}},
      {0.5f, {0.5f, 0, 0.5f, 0}},
      {0.75f, {0.25f, 0, 0.75f, 0}},  // past the last alpha key: held
      {-1.0f, {1, 0, 0, 1}},
      {2.0f, {0, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    EXPECT_TRUE(g.Evaluate(c.time) == c.expected) << g.Evaluate(c.time).ToString();
  }
  EXPECT_TRUE(Gradient().Evaluate(0.3f) == Color::white);
}

// Nothing is blended: 0.2 still takes the red key, and 0.21 has passed it and takes the green one
// at 0.6. The single alpha key applies at all times.
TEST(MathGradient, FixedTakesTheFirstKeyAtOrAfterTheTime) {
  Gradient g;
  const GradientColorKey colours[] = {{Color::green, 0.6f}, {Color::red, 0.2f}};  // unsorted
  const GradientAlphaKey alphas[] = {{0.5f, 0.5f}};
  g.SetKeys(colours, alphas);
  g.set_mode(GradientMode::Fixed);
  struct Case { float time; Color expected; };
  const Case cases[] = {
      {0.0f, {1, 0, 0, 0.5f}},
      {0.2f, {1, 0, 0, 0.5f}},
      {0.21f, {0, 1, 0, 0.5f}},
      {0.6f, {0, 1, 0, 0.5f}},
      {0.9f, {0, 1, 0, 0.5f}},  // past every key: the last one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    EXPECT_TRUE(g.Evaluate(c.time) == c.expected) << g.Evaluate(c.time).ToString();
  }
}

TEST(MathGradient, ExtraKeysAreDroppedWithAnErrorAndEmptyListsHaveDefaults) {
  // Must exist before the keys are set, to catch the error logged there.
  LogCapture log;
  std::vector<GradientColorKey> colours;
  for (int i = 0; i < 10; ++i) colours.push_back({Color::black, static_cast<float>(i) / 10.0f});
  Gradient g;
  g.set_colorKeys(colours);
  // Ten keys go in and eight stay; the error names the number given.
  EXPECT_EQ(g.colorKeys().size(), 8u);
  EXPECT_TRUE(log.Contains(LogType::Error, "10 colour keys"));
  // Empty lists replace the black keys with the default, opaque white.
  g.SetKeys({}, {});
  EXPECT_TRUE(g.Evaluate(0.5f) == Color::white);
}

}  // namespace
}  // namespace engine
