// Colours (float and 32-bit forms, sRGB curves) and rectangles.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "platform/engine/math/color.h"
#include "platform/engine/math/rect.h"

namespace engine {
namespace {

// A channel is limited to 0..1 before it is scaled by 255, so out-of-range input saturates and
// does not wrap. NaN becomes 0.
TEST(MathColor, ToColor32ClampsScalesAndRoundsHalvesToEven) {
  struct Case { float channel; uint8_t byte; };
  const Case cases[] = {
      {0.0f, 0},
      {1.0f, 255},
      {0.5f, 128},               // 127.5 -> even 128
      {126.5f / 255.0f, 126},    // 126.5 -> even 126
      {0.25f, 64},               // 63.75
      {-1.0f, 0},
      {2.0f, 255},
      {std::nanf(""), 0},
      {HUGE_VALF, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    Color32 converted(Color(c.channel, c.channel, c.channel, c.channel));
    EXPECT_EQ(converted.r, c.byte);
    EXPECT_EQ(converted.a, c.byte);
  }
}

// A byte becomes value / 255 as a float, and rounding on the way back must undo that exactly.
// Green runs in the opposite direction, so swapped channels would show.
TEST(MathColor, EveryByteSurvivesTheRoundTrip) {
  for (int value = 0; value < 256; ++value) {
    uint8_t byte = static_cast<uint8_t>(value);
    Color32 original(byte, static_cast<uint8_t>(255 - value), byte, 7);
    Color asFloat = original;
    EXPECT_FLOAT_EQ(asFloat.r, value / 255.0f);
    EXPECT_EQ(Color32(asFloat), original) << value;
  }
}

TEST(MathColor, LinearAndGammaChangeRgbOnly) {
  Color c(0.5f, 1.0f, 0.0f, 0.25f);
  Color linear = c.linear();
  // The sRGB curve at one half: ((0.5 + 0.055) / 1.055) ^ 2.4 is about 0.214. Alpha is not a light
  // value and passes through as it is.
  EXPECT_NEAR(linear.r, 0.21404114f, 1e-6f);
  EXPECT_NEAR(linear.g, 1.0f, 1e-6f);
  EXPECT_EQ(linear.b, 0.0f);
  EXPECT_EQ(linear.a, 0.25f);
  EXPECT_TRUE(linear.gamma() == c);
}

TEST(MathColor, ArithmeticEqualityAndHelpers) {
  EXPECT_TRUE(Color(0.5f, 0.5f, 0.5f, 1) == Color::gray);
  // Equality of float colours has a small tolerance: a difference of 0.000009 still counts as
  // equal, one of 0.00002 does not.
  EXPECT_TRUE(Color(0.5f, 0.5f, 0.5f, 1.000009f) == Color::gray);
  EXPECT_FALSE(Color(0.5f, 0.5f, 0.5f, 0.99998f) == Color::gray);
  EXPECT_TRUE(Color::red * Color(0.5f, 1, 1, 0.5f) == Color(0.5f, 0, 0, 0.5f));
  // Lerp limits the factor to 1, so 2 gives the end colour and no overshoot.
  EXPECT_TRUE(Color::Lerp(Color::black, Color::white, 2.0f) == Color::white);
  EXPECT_TRUE(Color::LerpUnclamped(Color::clear, Color::white, 0.5f) == Color(0.5f, 0.5f, 0.5f, 0.5f));
  EXPECT_FLOAT_EQ(Color(1, 0, 0, 1).grayscale(), 0.299f);
  // Interpolating bytes drops the fraction, so 127.5 gives 127, whereas converting a float colour
  // rounds it to 128.
  Color32 mid = Color32::Lerp({0, 0, 0, 0}, {255, 100, 10, 1}, 0.5f);
  EXPECT_EQ(mid, Color32(127, 50, 5, 0));  // truncated
  EXPECT_EQ(Color32::LerpUnclamped({0, 0, 0, 0}, {200, 200, 200, 200}, 2.0f),
            Color32(255, 255, 255, 255));  // saturated, not wrapped
  // Channel indexes run from 0 to 3; anything else throws.
  EXPECT_THROW((void)Color()[4], std::out_of_range);
  EXPECT_THROW((void)Color32()[-1], std::out_of_range);
  EXPECT_EQ(Color(1, 0.5f, 0, 1).ToString(), "RGBA(1.000, 0.500, 0.000, 1.000)");
  EXPECT_EQ(Color32(255, 128, 0, 255).ToString(), "RGBA(255, 128, 0, 255)");
}

TEST(MathRect, EdgesCornersAndSetters) {
  Rect r(1, 2, 10, 20);
  EXPECT_EQ(r.xMax(), 11.0f);
  EXPECT_EQ(r.yMax(), 22.0f);
  EXPECT_TRUE(r.center() == Vector2(6, 12));
  // The right edge stays at 11, so moving the left edge to 3 leaves a width of 8.
  r.set_xMin(3);  // keeps xMax
  EXPECT_EQ(r.x, 3.0f);
  EXPECT_EQ(r.width, 8.0f);
  r.set_yMax(12);  // keeps yMin
  EXPECT_EQ(r.height, 10.0f);
  // Takes two corners, not a size: 4 - 1 = 3 wide and 8 - 2 = 6 high.
  EXPECT_EQ(Rect::MinMaxRect(1, 2, 4, 8), Rect(1, 2, 3, 6));
  EXPECT_EQ(Rect::zero, Rect());
  EXPECT_EQ(Rect(1, 2, 3, 4.5f).ToString(), "(x:1.00, y:2.00, width:3.00, height:4.50)");
}

// Minimum edges belong to the rectangle and maximum edges do not, so a point on a border shared by
// two neighbours lies in just one of them.
TEST(MathRect, ContainsIncludesMinimumEdgesOnly) {
  Rect r(0, 0, 10, 10);
  struct Case { Vector2 point; bool inside; };
  const Case cases[] = {
      {{0, 0}, true}, {{5, 5}, true}, {{10, 5}, false}, {{5, 10}, false},
      {{-0.001f, 5}, false}, {{9.999f, 9.999f}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.point.ToString());
    EXPECT_EQ(r.Contains(c.point), c.inside);
  }
  // Starts at 10 and runs back to 0. A plain test finds nothing inside; passing true makes the
  // negative size count as a span.
  Rect inverted(10, 10, -10, -10);
  EXPECT_FALSE(inverted.Contains(Vector2(5, 5)));
  EXPECT_TRUE(inverted.Contains(Vector3(5, 5, 0), true));
  EXPECT_FALSE(inverted.Contains(Vector3(0, 0, 0), true));  // the far edge is outside
}

TEST(MathRect, OverlapNeedsSharedArea) {
  Rect r(0, 0, 10, 10);
  EXPECT_TRUE(r.Overlaps(Rect(5, 5, 10, 10)));
  EXPECT_FALSE(r.Overlaps(Rect(10, 0, 5, 5)));  // touching edges
  EXPECT_FALSE(r.Overlaps(Rect(20, 20, 1, 1)));
  // Covers 5 to 15 on both axes once its negative size is allowed, which overlaps the 0 to 10
  // square.
  Rect inverted(15, 15, -10, -10);
  EXPECT_FALSE(r.Overlaps(inverted));
  EXPECT_TRUE(r.Overlaps(inverted, true));
}

TEST(MathRect, ApproximateEqualityThreshold) {
  Rect a(1, 2, 3, 4);
  // The trailing figures are squared differences; the limit lies between these two.
  EXPECT_TRUE(Rect::ApproximatelyEqual(a, Rect(1.00009f, 2, 3, 4)));   // 8.1e-9
  EXPECT_FALSE(Rect::ApproximatelyEqual(a, Rect(1.00011f, 2, 3, 4)));  // 1.2e-8
  EXPECT_FALSE(a == Rect(1.00009f, 2, 3, 4));                          // == is exact
}

// Integer rectangles need no flag for negative sizes: x 10 with width -4 spans 6 to 10, and the
// maximum is again excluded.
TEST(MathRect, IntRectsReadNegativeSizesAsSpans) {
  RectInt r(10, 10, -4, 6);
  EXPECT_EQ(r.xMin(), 6);
  EXPECT_EQ(r.xMax(), 10);
  EXPECT_TRUE(r.Contains({6, 10}));
  EXPECT_FALSE(r.Contains({10, 10}));
  // Shares just the cell from x 6 to 7 and y 10 to 11. One less in width, as in the next check,
  // leaves only touching edges.
  EXPECT_TRUE(r.Overlaps(RectInt(0, 0, 7, 11)));
  EXPECT_FALSE(r.Overlaps(RectInt(0, 0, 6, 11)));
  r.SetMinMax({1, 2}, {4, 8});
  EXPECT_EQ(r, RectInt(1, 2, 3, 6));
  EXPECT_TRUE(r.center() == Vector2(2.5f, 5));
  EXPECT_EQ(r.ToString(), "(x:1, y:2, width:3, height:6)");
}

}  // namespace
}  // namespace engine
