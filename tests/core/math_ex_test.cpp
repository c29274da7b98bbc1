#include "core/math_ex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/ui_math.h"

namespace orlith {
namespace {

using engine::Vector2;

TEST(MathEx, Sums) {
  const int32_t ints[] = {std::numeric_limits<int32_t>::max(), 1};
  EXPECT_EQ(MathEx::Sum(ints), std::numeric_limits<int32_t>::min());  // wraps
  EXPECT_EQ(MathEx::Sum(std::span<const int32_t>()), 0);
  // Single precision in array order: 1 vanishes beside 1e8 unless it comes last.
  const float lost[] = {1e8f, 1.0f, -1e8f};
  const float kept[] = {1e8f, -1e8f, 1.0f};
  EXPECT_EQ(MathEx::Sum(lost), 0.0f);
  EXPECT_EQ(MathEx::Sum(kept), 1.0f);
  EXPECT_EQ(MathEx::Sum(std::span<const float>()), 0.0f);
}

TEST(MathEx, FractionalPart) {
  struct Case { float f, part; };
  const Case cases[] = {{1.25f, 0.25f}, {-1.25f, -0.25f}, {1.0f, 0.0f}, {-0.25f, -0.25f}, {0.0f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.f);
    EXPECT_EQ(MathEx::FlotPart(c.f), c.part);
  }
  // Beyond the int range a float is whole: its part is 0, never above 1.
  EXPECT_EQ(MathEx::FlotPart(3e9f), 0.0f);
  EXPECT_EQ(MathEx::FlotPart(-3e9f), 0.0f);
  EXPECT_TRUE(std::isnan(MathEx::FlotPart(std::numeric_limits<float>::infinity())));
}

TEST(MathEx, SideAndTriangle) {
  EXPECT_EQ(MathEx::InVectorDre({1, 0}, {0, 1}), 1);
  EXPECT_EQ(MathEx::InVectorDre({0, 1}, {1, 0}), -1);
  EXPECT_EQ(MathEx::InVectorDre({2, 2}, {1, 1}), 0);

  const Vector2 a{0, 0}, b{0, 1}, c{1, 0};  // clockwise with y up
  struct Case { Vector2 p; bool withLine, withoutLine; };
  const Case cases[] = {
      {{0.25f, 0.25f}, true, true},
      {{0.0f, 0.5f}, true, false},  // on an edge
      {{0.0f, 0.0f}, true, false},  // a corner
      {{1.0f, 1.0f}, false, false},
      {{-0.1f, 0.5f}, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.p.ToString());
    EXPECT_EQ(MathEx::PointInTrangle(k.p, a, b, c, true), k.withLine);
    EXPECT_EQ(MathEx::PointInTrangle(k.p, a, b, c, false), k.withoutLine);
  }
  // The same triangle given counter-clockwise contains not even its centre.
  EXPECT_FALSE(MathEx::PointInTrangle({0.25f, 0.25f}, a, c, b, true));
}

TEST(MathEx, ControlPointsAndSpline) {
  const Vector2 open[] = {{0, 0}, {1, 0}, {2, 1}};
  std::vector<Vector2> pts = MathEx::PathControlPointGenerator(open);
  ASSERT_EQ(pts.size(), 5u);
  EXPECT_EQ(pts[0], Vector2(-1, 0));
  EXPECT_EQ(pts[1], Vector2(0, 0));
  EXPECT_EQ(pts[3], Vector2(2, 1));
  EXPECT_EQ(pts[4], Vector2(3, 2));

  const Vector2 closed[] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}};
  pts = MathEx::PathControlPointGenerator(closed);
  ASSERT_EQ(pts.size(), 6u);
  EXPECT_EQ(pts[0], Vector2(1, 1));  // wraps round
  EXPECT_EQ(pts[5], Vector2(1, 0));

  const Vector2 line[] = {{0, 0}, {1, 0}, {2, 0}};
  pts = MathEx::PathControlPointGenerator(line);
  EXPECT_EQ(MathEx::Interp(pts, 0.0f), Vector2(0, 0));
  EXPECT_EQ(MathEx::Interp(pts, 1.0f), Vector2(2, 0));
  // Evenly spaced points on a line: the spline moves evenly along it.
  EXPECT_EQ(MathEx::Interp(pts, 0.25f), Vector2(0.5f, 0));
  EXPECT_EQ(MathEx::Interp(pts, 0.75f), Vector2(1.5f, 0));

  pts = MathEx::PathControlPointGenerator(open);
  Vector2 mid = MathEx::Interp(pts, 0.5f);
  EXPECT_EQ(mid, Vector2(1, 0));  // a section boundary passes through the point
  // Inputs the callers never pass stay inside the array.
  MathEx::Interp(pts, std::nanf(""));
  MathEx::Interp(pts, -1e30f);
  EXPECT_EQ(MathEx::Interp(std::span<const Vector2>(), 0.5f), Vector2(0, 0));
  EXPECT_EQ(MathEx::Interp(open, 0.5f), Vector2(1, 0));
}

TEST(UIMath, SpringSteps) {
  // One step per whole millisecond (halves to even), at most 1000.
  struct Case { float dt; int steps; };
  const Case cases[] = {{0.0004f, 0}, {0.0005f, 0}, {0.0015f, 2}, {0.016f, 16}, {1.0f, 1000},
                        {5.0f, 1000}, {-1.0f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dt);
    const float k = 10.0f * 0.001f;
    float expected = 0;
    for (int i = 0; i < c.steps; ++i) expected = expected + k * (1.0f - expected);
    EXPECT_EQ(UIMath::SpringLerp(10.0f, c.dt), expected);
    EXPECT_EQ(UIMath::SpringLerp(0.0f, 1.0f, 10.0f, c.dt), expected);
  }
  EXPECT_EQ(UIMath::SpringLerp(3.0f, 7.0f, 10.0f, 0.0004f), 3.0f);
  // strength 1000 and above takes the whole distance in the first step.
  EXPECT_EQ(UIMath::SpringLerp(3.0f, 7.0f, 1000.0f, 0.001f), 7.0f);
  EXPECT_EQ(UIMath::SpringLerp(3.0f, 7.0f, 5000.0f, 0.5f), 7.0f);
  EXPECT_EQ(UIMath::SpringLerp(3.0f, 7.0f, -10.0f, 0.5f), 3.0f);
  float twice = UIMath::SpringLerp(UIMath::SpringLerp(3.0f, 7.0f, 10.0f, 0.008f), 7.0f, 10.0f, 0.008f);
  EXPECT_EQ(UIMath::SpringLerp(3.0f, 7.0f, 10.0f, 0.016f), twice);  // frame-rate independent
}

}  // namespace
}  // namespace orlith
