/*
 * Checks the float that packs a texture slot, a grey and a wrap mode, first against fixed values
 * and then by decoding what was encoded. Tens hold the wrap, units the slot, and the fraction runs
 * from .1 for grey 0 to .2 for grey 1. Slot 2, grey 0.25 and wrap 1 thus give 10 + 2 + 0.125 =
 * 12.125.
 */
#include "platform/engine/render/rich_encoding.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace engine::rich {
namespace {

TEST(RichEncoding, KnownValuesOfBothForms) {
  struct Case {
    int32_t texID;
    float gray;
    int32_t wrap;  // -100: the short form
    float want;
  };
  // Grey is clamped to 0..1 and wrap to 0..9, and a negative slot becomes 0; only a slot above 9
  // throws.
  const Case cases[] = {
      {2, 0.25f, 1, 12.125f},  {3, 0.5f, 2, 23.15f},   {0, -1.0f, 0, 0.1f}, {0, 0.0f, 0, 0.1f},
      {0, 5.0f, 0, 0.2f},      {1, 0, 9, 91.1f},       {1, 0, 40, 91.1f},   {1, 0, -3, 1.1f},
      {-4, 0, 1, 10.1f},       {9, 0, 0, 9.1f},        {2, -1.0f, -100, 2.1f}, {9, 1.0f, -100, 9.2f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.texID << " " << c.gray << " " << c.wrap);
    float got = c.wrap == -100 ? SliceAndGray(c.texID, c.gray) : SliceAndGray(c.texID, c.gray, c.wrap);
    EXPECT_FLOAT_EQ(got, c.want);
  }
  EXPECT_THROW(SliceAndGray(10, 0, 0), std::invalid_argument);
  try {
    SliceAndGray(10, 0);
    ADD_FAILURE();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "texID must < 9");
  }
}

// What is written reads back: every slot and wrap mode, greys across 0..1.
TEST(RichEncoding, DecodeInvertsEncode) {
  for (int32_t slot = 0; slot <= 9; ++slot) {
    for (int32_t wrap = 0; wrap <= 4; ++wrap) {
      for (float gray : {0.0f, 0.25f, 0.5f, 0.8f, 1.0f}) {
        SCOPED_TRACE(testing::Message() << slot << " " << wrap << " " << gray);
        Decoded d = DecodeSliceAndGray(SliceAndGray(slot, gray, wrap));
        EXPECT_EQ(d.slot, slot);
        EXPECT_EQ(static_cast<int32_t>(d.wrap), wrap);
        // Grey takes up just a tenth of a unit, so float rounding grows tenfold on the way back.
        // Near 49 neighbouring floats are about 4e-6 apart, which the tolerance covers; the two
        // ends must still come back exactly.
        EXPECT_NEAR(d.gray, gray, 1e-4f);
        if (gray == 0.0f || gray == 1.0f) {
          EXPECT_EQ(d.gray, gray);
        }
      }
    }
  }
  // A clamped wrap of 9 and bad input read as plain.
  EXPECT_EQ(DecodeSliceAndGray(SliceAndGray(3, 0, 9)).wrap, UVWrap::None);
  EXPECT_EQ(DecodeSliceAndGray(-1.0f).slot, 0);
  EXPECT_EQ(DecodeSliceAndGray(1e30f).slot, 0);
  EXPECT_EQ(DecodeSliceAndGray(std::numeric_limits<float>::quiet_NaN()).gray, 0.0f);
}

}  // namespace
}  // namespace engine::rich
