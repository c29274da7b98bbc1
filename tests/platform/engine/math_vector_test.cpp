// Vector value types: tolerant equality, normalising, geometric helpers, springs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "platform/engine/math/vector.h"
#include "tests/platform/engine/math_expect.h"

namespace engine {
namespace {

using test::ExpectNear;

// The cut-off lies between 9.8e-11, which still counts as equal, and about 1.2e-10, which does
// not. Both sides of it are pinned, so a change of tolerance in either direction fails here.
TEST(MathVector, EqualityUsesTheSquaredDistanceThreshold) {
  EXPECT_TRUE(Vector3(1, 2, 3) == Vector3(1.000009f, 2, 3));   // 8.1e-11 squared
  EXPECT_FALSE(Vector3(1, 2, 3) == Vector3(1.000011f, 2, 3));  // 1.2e-10 squared
  // The components add up before the comparison: 4.9e-11 + 4.9e-11 = 9.8e-11 is equal, while
  // 6.4e-11 + 6.4e-11 = 1.28e-10 is not, although one such component alone would pass.
  EXPECT_TRUE(Vector3(0, 0, 0) == Vector3(7e-6f, 7e-6f, 0));
  EXPECT_TRUE(Vector3(0, 0, 0) != Vector3(8e-6f, 8e-6f, 0));
  EXPECT_TRUE(Vector2(1, 1) == Vector2(1.000009f, 1));
  EXPECT_FALSE(Vector4(0, 0, 0, 0) == Vector4(0, 0, 0, 1e-5f * 1.1f));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A NaN component makes the squared distance NaN, and no comparison with NaN holds, so such a
  // vector differs even from itself.
  EXPECT_FALSE(Vector3(nan, 0, 0) == Vector3(nan, 0, 0));
}

// A length of 1e-5 or less has no usable direction and gives exact zero instead of a division by
// almost nothing. Just above it the result has full unit length, so 2e-5 becomes 1.
TEST(MathVector, NormalizingATinyVectorGivesZero) {
  struct Case { Vector3 v; Vector3 expected; };
  const Case cases[] = {
      {{1e-5f, 0, 0}, Vector3::zero},  // at the threshold
      {{0, 0, 0}, Vector3::zero},
      {{2e-5f, 0, 0}, {1, 0, 0}},
      {{3, 0, 4}, {0.6f, 0, 0.8f}},
  };
  for (const Case& c : cases) {
    // The trace has two decimals, so the tiny vectors all print as zeros; tell those cases apart
    // by their expected value.
    SCOPED_TRACE(c.v.ToString());
    ExpectNear(c.v.normalized(), c.expected);
  }
  EXPECT_EQ(Vector2(1e-5f, 0).normalized().x, 0.0f);
  EXPECT_EQ(Vector4(0, 0, 0, 1e-6f).normalized().w, 0.0f);
  EXPECT_FLOAT_EQ(Vector2(0, -5).normalized().y, -1.0f);
  // Normalize() changes the vector itself, while normalized() above leaves its source alone and
  // returns the result.
  Vector3 v(0, 5, 0);
  v.Normalize();
  EXPECT_FLOAT_EQ(v.y, 1.0f);
}

// The three products run round the cycle right, up, forward; swapping the operands of any one
// would negate it.
TEST(MathVector, CrossFollowsTheLeftHandedAxes) {
  ExpectNear(Vector3::Cross(Vector3::right, Vector3::up), Vector3::forward);
  ExpectNear(Vector3::Cross(Vector3::up, Vector3::forward), Vector3::right);
  ExpectNear(Vector3::Cross(Vector3::forward, Vector3::right), Vector3::up);
  EXPECT_FLOAT_EQ(Vector3::Dot({1, 2, 3}, {4, 5, 6}), 32.0f);
}

// Angle ignores the lengths and stays within 0 to 180; SignedAngle gives it the sign of the turn
// about the axis. For opposite directions the cross product vanishes and cannot give a sign, and
// the positive 180 is expected.
TEST(MathVector, AnglesAreInDegreesAndSignedByTheAxis) {
  struct Case { Vector3 from, to; float angle, signedAboutUp; };
  const Case cases[] = {
      {Vector3::forward, Vector3::right, 90.0f, 90.0f},
      {Vector3::forward, Vector3::left, 90.0f, -90.0f},
      {Vector3::forward, Vector3::back, 180.0f, 180.0f},
      {Vector3::forward, {1, 0, 1}, 45.0f, 45.0f},
      {Vector3::forward, Vector3::forward * 3.0f, 0.0f, 0.0f},
      {Vector3::zero, Vector3::right, 0.0f, 0.0f},  // no direction: 0, not NaN
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from.ToString() + " -> " + c.to.ToString());
    EXPECT_NEAR(Vector3::Angle(c.from, c.to), c.angle, 1e-3f);
    EXPECT_NEAR(Vector3::SignedAngle(c.from, c.to, Vector3::up), c.signedAboutUp, 1e-3f);
  }
  EXPECT_NEAR(Vector2::Angle(Vector2::right, Vector2::up), 90.0f, 1e-4f);
  // In the plane a counter-clockwise turn is positive, so right to up is +90 and the way back is
  // -90.
  EXPECT_NEAR(Vector2::SignedAngle(Vector2::right, Vector2::up), 90.0f, 1e-4f);
  EXPECT_NEAR(Vector2::SignedAngle(Vector2::up, Vector2::right), -90.0f, 1e-4f);
}

TEST(MathVector, ProjectionsClampsAndScales) {
  // The dot product 8 over the squared length 4 gives 2, and 2 times (0, 2, 0) is (0, 4, 0), so
  // the length of the second vector cancels out. A zero vector there must give zero, not a
  // division by zero.
  ExpectNear(Vector3::Project({3, 4, 5}, {0, 2, 0}), {0, 4, 0});
  ExpectNear(Vector3::Project({3, 4, 5}, Vector3::zero), Vector3::zero);
  ExpectNear(Vector3::ClampMagnitude({0, 0, 10}, 2.0f), {0, 0, 2});
  ExpectNear(Vector3::ClampMagnitude({0, 0, 1}, 2.0f), {0, 0, 1});
  ExpectNear(Vector3::Scale({1, 2, 3}, {2, 3, 4}), {2, 6, 12});
  EXPECT_FLOAT_EQ(Vector3::Distance({1, 1, 1}, {1, 4, 5}), 5.0f);
}

// A step of 3 covers part of a distance of 10, but a distance of 1 ends exactly on the target.
// Starting on the target leaves no direction to divide out, and the point must come back
// unchanged.
TEST(MathVector, MoveTowardsStopsAtTheTarget) {
  ExpectNear(Vector3::MoveTowards(Vector3::zero, {10, 0, 0}, 3.0f), {3, 0, 0});
  ExpectNear(Vector3::MoveTowards(Vector3::zero, {1, 0, 0}, 3.0f), {1, 0, 0});
  ExpectNear(Vector3::MoveTowards({1, 0, 0}, {1, 0, 0}, 3.0f), {1, 0, 0});
  Vector2 m = Vector2::MoveTowards(Vector2::zero, {0, 10}, 4.0f);
  EXPECT_FLOAT_EQ(m.y, 4.0f);
}

TEST(MathVector, SlerpTurnsDirectionsAndBlendsLengths) {
  // Direction and length blend separately: half of the 90 degree turn is 45, and halfway between
  // lengths 2 and 4 is 3. A straight blend would give a length of about 2.24.
  Vector3 mid = Vector3::Slerp(Vector3::right * 2.0f, Vector3::forward * 4.0f, 0.5f);
  EXPECT_NEAR(mid.magnitude(), 3.0f, 1e-5f);
  EXPECT_NEAR(Vector3::Angle(mid, Vector3::right), 45.0f, 1e-3f);
  // Opposite directions still turn through a perpendicular, never through zero.
  Vector3 half = Vector3::Slerp(Vector3::right, Vector3::left, 0.5f);
  EXPECT_NEAR(half.magnitude(), 1.0f, 1e-5f);
  EXPECT_NEAR(Vector3::Dot(half, Vector3::right), 0.0f, 1e-5f);
  ExpectNear(Vector3::Slerp(Vector3::right, Vector3::up, 2.0f), Vector3::up);  // clamped
  // Without the clamp the 90 degree turn is carried on to 180, which ends at left.
  ExpectNear(Vector3::SlerpUnclamped(Vector3::right, Vector3::up, 2.0f), Vector3::left);
  // Zero has no direction to turn from, so only the length grows, here to half of up.
  ExpectNear(Vector3::Slerp(Vector3::zero, Vector3::up, 0.5f), {0, 0.5f, 0});
  ExpectNear(Vector3::Lerp({0, 0, 0}, {10, 20, 30}, 0.5f), {5, 10, 15});
  ExpectNear(Vector3::Lerp({0, 0, 0}, {10, 20, 30}, 3.0f), {10, 20, 30});
}

TEST(MathVector, SmoothDampReachesTheTargetWithoutPassingIt) {
  Vector3 target(3, -4, 12);
  Vector3 value, velocity;
  // The 600 frames make ten seconds, forty times the smoothing time, which is ample to settle. The
  // same velocity variable goes into each call, because it carries the motion from frame to frame.
  for (int frame = 0; frame < 600; ++frame) {
    value = Vector3::SmoothDamp(value, target, velocity, 0.25f, Mathf::Infinity, 1.0f / 60.0f);
    ASSERT_LE(Vector3::Dot(value - target, target), 1e-4f) << frame;  // never past the target
  }
  ExpectNear(value, target, 1e-3f);
  Vector2 v2, vel2;
  // Each step is five times the smoothing time, so this checks that coarse frames still settle and
  // leave a finite velocity.
  for (int frame = 0; frame < 100; ++frame)
    v2 = Vector2::SmoothDamp(v2, {1, 1}, vel2, 0.1f, 100.0f, 0.5f);
  EXPECT_NEAR(v2.x, 1.0f, 1e-4f);
  EXPECT_FALSE(std::isnan(vel2.x));
}

TEST(MathVector, IndexingOutsideTheComponentsThrows) {
  Vector3 v(1, 2, 3);
  EXPECT_EQ(v[2], 3.0f);
  v[1] = 7.0f;
  EXPECT_EQ(v.y, 7.0f);
  EXPECT_THROW((void)v[3], std::out_of_range);
  EXPECT_THROW((void)Vector2()[-1], std::out_of_range);
  EXPECT_THROW((void)Vector4()[4], std::out_of_range);
  EXPECT_THROW((void)Vector3Int()[3], std::out_of_range);
}

TEST(MathVector, IntVectorsWrapAndRoundLikeTheScalars) {
  const int32_t max = std::numeric_limits<int32_t>::max();
  // Plain signed overflow is undefined in standard C++, so the sum has to wrap by design: the
  // largest value plus one is the smallest.
  Vector2Int wrapped = Vector2Int(max, 0) + Vector2Int(1, 0);
  EXPECT_EQ(wrapped.x, std::numeric_limits<int32_t>::min());
  EXPECT_EQ((Vector3Int(1, 2, 3) * 2), Vector3Int(2, 4, 6));
  // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Flooring goes down, not
  // towards zero, and NaN becomes the smallest integer.
  EXPECT_EQ(Vector2Int::RoundToInt({2.5f, 3.5f}), Vector2Int(2, 4));
  EXPECT_EQ(Vector3Int::FloorToInt({-0.5f, 1.5f, std::nanf("")}),
            Vector3Int(-1, 1, std::numeric_limits<int32_t>::min()));
  EXPECT_FLOAT_EQ(Vector2Int::Distance({0, 0}, {3, 4}), 5.0f);
  Vector2 asFloat = Vector2Int(3, -4);
  EXPECT_EQ(asFloat.y, -4.0f);
}

// Going up in size fills the new component with zero, and going down drops the last one.
TEST(MathVector, ConversionsBetweenSizes) {
  Vector3 fromTwo = Vector2(1, 2);
  EXPECT_EQ(fromTwo.z, 0.0f);
  Vector2 dropped(Vector3(1, 2, 3));
  EXPECT_EQ(dropped.y, 2.0f);
  Vector4 four = Vector3(1, 2, 3);
  EXPECT_EQ(four.w, 0.0f);
  EXPECT_TRUE(Vector3(Vector2(1, 2)) + Vector3(0, 0, 5) == Vector3(1, 2, 5));
}

TEST(MathVector, TextFormsHaveTwoDecimals) {
  EXPECT_EQ(Vector2(1, 2.5f).ToString(), "(1.00, 2.50)");
  EXPECT_EQ(Vector3(1, -2, 3.126f).ToString(), "(1.00, -2.00, 3.13)");
  EXPECT_EQ(Vector4(0, 0, 0, 1).ToString(), "(0.00, 0.00, 0.00, 1.00)");
  EXPECT_EQ(Vector3Int(1, -2, 3).ToString(), "(1, -2, 3)");
}

}  // namespace
}  // namespace engine
