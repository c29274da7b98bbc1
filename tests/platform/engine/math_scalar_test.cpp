// Scalar rules of Mathf: rounding, NaN order, tolerant equality, angle helpers, springs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/engine/math/mathf.h"

namespace engine {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();

TEST(MathScalar, FloatToIntFamilyRoundsHalvesToEvenAndNeverOverflows) {
  // saturated: FloorToIntSaturated, which holds the floor to the int range (NaN 0).
  struct Case { float value; int32_t round, floor, ceil, trunc, saturated; };
  // Outside the int range, and for NaN, the four plain conversions all give kIntMin, even for
  // large positive input. Only the saturated form keeps to the nearer end. The largest row is 2^31
  // - 128, because floats are 128 apart there.
  const Case cases[] = {
      {0.5f, 0, 0, 1, 0, 0},
      {1.5f, 2, 1, 2, 1, 1},
      {2.5f, 2, 2, 3, 2, 2},
      {3.5f, 4, 3, 4, 3, 3},
      {-0.5f, 0, -1, 0, 0, -1},
      {-2.5f, -2, -3, -2, -2, -3},
      {-1.25f, -1, -2, -1, -1, -2},
      {2147483520.0f, 2147483520, 2147483520, 2147483520, 2147483520, 2147483520},  // largest float below 2^31
      {-2147483648.0f, kIntMin, kIntMin, kIntMin, kIntMin, kIntMin},
      {2147483648.0f, kIntMin, kIntMin, kIntMin, kIntMin, kIntMax},
      {3e9f, kIntMin, kIntMin, kIntMin, kIntMin, kIntMax},
      {-3e9f, kIntMin, kIntMin, kIntMin, kIntMin, kIntMin},
      {kNaN, kIntMin, kIntMin, kIntMin, kIntMin, 0},
      {kInf, kIntMin, kIntMin, kIntMin, kIntMin, kIntMax},
      {-kInf, kIntMin, kIntMin, kIntMin, kIntMin, kIntMin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Mathf::RoundToInt(c.value), c.round);
    EXPECT_EQ(Mathf::FloorToInt(c.value), c.floor);
    EXPECT_EQ(Mathf::CeilToInt(c.value), c.ceil);
    // FloatToInt drops the fraction towards zero, so -2.5 gives -2 where FloorToInt gives -3.
    EXPECT_EQ(Mathf::FloatToInt(c.value), c.trunc);
    EXPECT_EQ(Mathf::FloorToIntSaturated(c.value), c.saturated);
  }
  EXPECT_EQ(Mathf::Round(2.5f), 2.0f);
  // Halves go to the even neighbour on the negative side too: -3.5 gives -4, while -2.5 gives -2.
  EXPECT_EQ(Mathf::Round(-3.5f), -4.0f);
}

TEST(MathScalar, MinMaxClampFollowOperandOrderWithNaN) {
  // A NaN comparison is false, so the written order picks the result.
  EXPECT_EQ(Mathf::Min(kNaN, 1.0f), 1.0f);
  // The first operand is returned only when its comparison holds, otherwise the second. A NaN in
  // first place is therefore dropped, and one in second place comes through.
  EXPECT_TRUE(std::isnan(Mathf::Min(1.0f, kNaN)));
  EXPECT_EQ(Mathf::Max(kNaN, 1.0f), 1.0f);
  EXPECT_TRUE(std::isnan(Mathf::Max(1.0f, kNaN)));
  // NaN is neither below the minimum nor above the maximum, so it passes through unclamped.
  EXPECT_TRUE(std::isnan(Mathf::Clamp(kNaN, 0.0f, 1.0f)));
  EXPECT_TRUE(std::isnan(Mathf::Clamp01(kNaN)));
  EXPECT_EQ(Mathf::Clamp(5.0f, 0.0f, 1.0f), 1.0f);
  EXPECT_EQ(Mathf::Clamp(-5, 0, 3), 0);
  EXPECT_EQ(Mathf::Clamp01(-0.5f), 0.0f);
  EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
  // Negative zero compares equal to zero and counts as positive. NaN fails the same test and ends
  // up as -1.
  EXPECT_EQ(Mathf::Sign(-0.0f), 1.0f);
  EXPECT_EQ(Mathf::Sign(-2.0f), -1.0f);
  EXPECT_EQ(Mathf::Sign(kNaN), -1.0f);
}

TEST(MathScalar, ApproximatelyIsRelativeWithATinyFloorNearZero) {
  // The tolerance is the larger of 1e-6 times the bigger magnitude and 8 smallest floats. 1e-44 is
  // 7 of those steps and passes; 2e-44 is 14 and fails.
  struct Case { float a, b; bool equal; };
  const Case cases[] = {
      {1.0f, 1.0f + 1e-7f, true},
      {1.0f, 1.00001f, false},
      {1e6f, 1e6f + 0.5f, true},   // 1e-6 relative allows up to 1
      {1e6f, 1e6f + 2.0f, false},
      {0.0f, 1e-44f, true},        // below 8 smallest floats
      {0.0f, 2e-44f, false},
      {0.0f, 1e-30f, false},
      {-1.0f, 1.0f, false},
      {kNaN, kNaN, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
    EXPECT_EQ(Mathf::Approximately(c.a, c.b), c.equal);
  }
}

TEST(MathScalar, InterpolationAndWrapHelpers) {
  EXPECT_EQ(Mathf::Lerp(10.0f, 20.0f, 1.5f), 20.0f);
  EXPECT_EQ(Mathf::Lerp(10.0f, 20.0f, -1.0f), 10.0f);
  // 10 + (20 - 10) * 1.5 = 25, where the clamped Lerp stops at 20.
  EXPECT_EQ(Mathf::LerpUnclamped(10.0f, 20.0f, 1.5f), 25.0f);

  // Repeat wraps by the floor, so -0.5 over length 2 gives 1.5, not a negative rest. PingPong has
  // a period of twice the length: 2.5 is half a unit into the way back, giving 1.5, and t equal to
  // the length is its peak.
  struct Case { float t, length, repeat, pingPong; };
  const Case cases[] = {
      {0.5f, 2.0f, 0.5f, 0.5f},
      {2.5f, 2.0f, 0.5f, 1.5f},
      {4.5f, 2.0f, 0.5f, 0.5f},
      {-0.5f, 2.0f, 1.5f, 0.5f},
      {3.0f, 3.0f, 0.0f, 3.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_FLOAT_EQ(Mathf::Repeat(c.t, c.length), c.repeat);
    EXPECT_FLOAT_EQ(Mathf::PingPong(c.t, c.length), c.pingPong);
  }
}

TEST(MathScalar, AngleHelpersTakeTheShorterWay) {
  // The result lies above -180 and up to 180 inclusive: 10 to 350 is 340 - 360 = -20, and a half
  // turn stays +180 while 181 becomes -179.
  struct Case { float current, target, delta; };
  const Case cases[] = {
      {10.0f, 350.0f, -20.0f},
      {350.0f, 10.0f, 20.0f},
      {0.0f, 180.0f, 180.0f},
      {0.0f, 181.0f, -179.0f},
      {720.0f, 30.0f, 30.0f},
      {-90.0f, 90.0f, 180.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.current << " -> " << c.target);
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(c.current, c.target), c.delta);
  }
  EXPECT_FLOAT_EQ(Mathf::MoveTowards(0.0f, 10.0f, 3.0f), 3.0f);
  // The step is cut short at the target. It is given as a positive amount and applied in either
  // direction.
  EXPECT_FLOAT_EQ(Mathf::MoveTowards(0.0f, 2.0f, 3.0f), 2.0f);
  EXPECT_FLOAT_EQ(Mathf::MoveTowards(5.0f, 0.0f, 3.0f), 2.0f);
}

TEST(MathScalar, SmoothDampConvergesWithoutOvershoot) {
  struct Case { float smoothTime, maxSpeed, dt; };
  const Case cases[] = {
      {0.3f, Mathf::Infinity, 1.0f / 60.0f},
      {0.3f, Mathf::Infinity, 1.0f},  // a step far longer than the smoothing time
      {0.1f, 5.0f, 1.0f / 30.0f},
      {0.0f, Mathf::Infinity, 0.02f},  // floored smoothing time
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.smoothTime << " " << c.maxSpeed << " " << c.dt);
    // SmoothDamp takes velocity by reference and updates it, so the same variable has to be passed
    // on from frame to frame.
    float value = 0.0f, velocity = 0.0f, previous = 0.0f;
    for (int frame = 0; frame < 2000; ++frame) {
      value = Mathf::SmoothDamp(value, 10.0f, velocity, c.smoothTime, c.maxSpeed, c.dt);
      // There is no tolerance here: the value may reach 10 but not exceed it, even when one step
      // is longer than the smoothing time.
      ASSERT_LE(value, 10.0f);
      ASSERT_GE(value, previous);
      if (c.maxSpeed != Mathf::Infinity) {
        // At speed 5 and 30 frames a second a step may cover 5 / 30, about 0.167. The factor 1.001
        // leaves room for rounding.
        ASSERT_LE(value - previous, c.maxSpeed * c.dt * 1.001f);
      }
      previous = value;
    }
    EXPECT_NEAR(value, 10.0f, 1e-3f);
  }
  // Coming down from above does not pass the target either.
  float value = 10.0f, velocity = 0.0f;
  // 600 steps of 0.05 are 30 seconds, or 150 smoothing times, which is ample to settle within
  // 1e-3.
  for (int frame = 0; frame < 600; ++frame) {
    value = Mathf::SmoothDamp(value, -4.0f, velocity, 0.2f, Mathf::Infinity, 0.05f);
    ASSERT_GE(value, -4.0f);
  }
  EXPECT_NEAR(value, -4.0f, 1e-3f);
}

TEST(MathScalar, SmoothDampAtTheTargetWithAZeroStepKeepsAFiniteVelocity) {
  float velocity = 3.0f;
  // Already at the target with no time passing, a velocity worked out as distance over time would
  // be 0 / 0, and a NaN there would spoil later frames through the carried velocity.
  float value = Mathf::SmoothDamp(5.0f, 5.0f, velocity, 0.3f, Mathf::Infinity, 0.0f);
  EXPECT_EQ(value, 5.0f);
  EXPECT_FALSE(std::isnan(velocity));
}

TEST(MathScalar, SrgbCurvesMatchKnownValuesAndInvertEachOther) {
  EXPECT_NEAR(Mathf::GammaToLinearSpace(0.5f), 0.21404114f, 1e-6f);
  EXPECT_NEAR(Mathf::LinearToGammaSpace(0.5f), 0.73535693f, 1e-6f);
  // The sRGB curve is a straight line near black: below 0.04045 on the gamma side and 0.0031308 on
  // the linear side. Both inputs lie just under those limits.
  EXPECT_FLOAT_EQ(Mathf::GammaToLinearSpace(0.04f), 0.04f / 12.92f);  // the linear toe
  EXPECT_FLOAT_EQ(Mathf::LinearToGammaSpace(0.003f), 0.003f * 12.92f);
  EXPECT_NEAR(Mathf::GammaToLinearSpace(1.0f), 1.0f, 1e-6f);
  // Steps of 0.05 from 0 to 1: only the first falls on the linear toe, and the rest exercise the
  // power curve.
  for (int i = 0; i <= 20; ++i) {
    float v = static_cast<float>(i) / 20.0f;
    EXPECT_NEAR(Mathf::LinearToGammaSpace(Mathf::GammaToLinearSpace(v)), v, 1e-5f) << v;
  }
}

}  // namespace
}  // namespace engine
