// Colour products shared by the canvas helpers and the toolkit geometry.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/math/color_math.h"

namespace engine {
namespace {

// Each channel is multiplied and rounded, then cut to its low byte: 200 * 2 = 400 becomes 400 -
// 256 = 144. NaN, infinity and values far too large for an integer give 0.
TEST(ColorMath, MultiRoundsEachProductHalvesToEvenAndKeepsLowByte) {
  struct Case { Color32 c32; Color c; Color32 want; };
  const Case cases[] = {
      {{200, 100, 50, 255}, {0.5f, 0.5f, 0.5f, 1.0f}, {100, 50, 25, 255}},
      {{25, 27, 1, 3}, {0.5f, 0.5f, 0.5f, 0.5f}, {12, 14, 0, 2}},  // 12.5, 13.5, 0.5, 1.5
      {{200, 0, 0, 0}, {2.0f, 1, 1, 1}, {144, 0, 0, 0}},           // 400: low byte, no clamp
      {{10, 10, 10, 10}, {-0.1f, 0, 0, 0}, {255, 0, 0, 0}},        // -1: low byte of -1
      {{10, 10, 10, 10}, {std::nanf(""), HUGE_VALF, 1e30f, 1}, {0, 0, 0, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.c32.ToString());
    EXPECT_EQ(Color32Multi(c.c32, c.c), c.want);
  }
}

// Alpha rounds halves to even like the full product: 25 * 0.5 = 12.5 becomes 12, and 27 * 0.5 =
// 13.5 becomes 14. The colour bytes must come back unchanged.
TEST(ColorMath, MultiAlphaTouchesOnlyAlpha) {
  struct Case { Color32 c; float a; Color32 want; };
  const Case cases[] = {
      {{1, 2, 3, 25}, 0.5f, {1, 2, 3, 12}},
      {{1, 2, 3, 27}, 0.5f, {1, 2, 3, 14}},
      {{9, 9, 9, 255}, 0.0f, {9, 9, 9, 0}},
      {{9, 9, 9, 200}, 1.0f, {9, 9, 9, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    EXPECT_EQ(Color32MultiAlpha(c.c, c.a), c.want);
  }
}

}  // namespace
}  // namespace engine
