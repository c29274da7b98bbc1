// The free-rectangle list alone: the placements the page relies on, and
// properties over seeded random request streams.

#include "assets/packing/rect_space.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace orlith::test {
namespace {

std::vector<RectBlock> FreeOf(const RectSpace& s) { return {s.free().begin(), s.free().end()}; }

bool Overlap(const RectBlock& a, const RectBlock& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

TEST(RectSpace, FirstPlacementSplitsThePageInTwo) {
  RectSpace s;
  s.Reset(2048, 2048);
  auto c = s.Find(101, 51, false);  // 100 x 50 with padding 1
  ASSERT_TRUE(c);
  EXPECT_EQ(c->rect, (RectBlock{0, 0, 101, 51}));
  EXPECT_FALSE(c->turned);
  s.Allocation(c->rect);
  EXPECT_EQ(FreeOf(s), (std::vector<RectBlock>{{0, 51, 2048, 1997}, {101, 0, 1947, 2048}}));
}

TEST(RectSpace, TurnsOnlyWhenAllowedAndNeeded) {
  RectSpace s;
  s.Reset(20, 500);
  EXPECT_FALSE(s.Find(401, 11, false)) << "never turned without rotation";
  auto c = s.Find(401, 11, true);  // 400 x 10 with padding 1
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->turned);
  EXPECT_EQ(c->rect, (RectBlock{0, 0, 11, 401}));
  // A square fits both ways with the same short side: upright stays.
  auto square = s.Find(10, 10, true);
  ASSERT_TRUE(square);
  EXPECT_FALSE(square->turned);
}

TEST(RectSpace, TiesGoToTheSmallerShortSideThenTheEarlierRectangle) {
  // (0, 0, 40, 40) taken from 100 x 100 leaves (0, 40, 100, 60) and (40, 0, 60, 100):
  // the same area.
  struct Case {
    int32_t w, h;
    RectBlock expected;
  };
  const Case cases[] = {
      {50, 50, {0, 40, 50, 50}},  // equal leftover, equal short side: the earlier one
      {55, 50, {40, 0, 55, 50}},  // equal leftover: short side 5 beats 10
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    RectSpace s;
    s.Reset(100, 100);
    s.Allocation({0, 0, 40, 40});
    ASSERT_EQ(FreeOf(s), (std::vector<RectBlock>{{0, 40, 100, 60}, {40, 0, 60, 100}}));
    auto found = s.Find(c.w, c.h, false);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->rect, c.expected);
  }
}

TEST(RectSpace, GrowsPastItsFirstCapacity) {
  RectSpace s;
  s.Reset(4096, 4096);
  // A grid of small holes fragments the space into many rectangles.
  for (int32_t y = 1; y < 4096; y += 64) {
    for (int32_t x = 1; x < 4096; x += 64) s.Allocation({x, y, 1, 1});
  }
  EXPECT_GT(s.capacity(), RectSpace::SPACE_SIZE);
  for (const RectBlock& r : s.free()) EXPECT_TRUE(r.w > 0 && r.h > 0);
}

// Blocks never overlap or leave the page, no free rectangle overlaps a block, and a
// request that fits some free rectangle is always placed.
TEST(RectSpace, PropertiesOverSeededStreams) {
  for (uint32_t seed = 1; seed <= 9; ++seed) {
    for (bool rotation : {false, true}) {
      std::mt19937 rng(seed);
      const int32_t page = 512, padding = static_cast<int32_t>(seed - 1);
      SCOPED_TRACE(testing::Message() << "seed " << seed << " rotation " << rotation << " padding " << padding);
      RectSpace s;
      s.Reset(page, page);
      std::vector<RectBlock> blocks;
      std::uniform_int_distribution<int32_t> side(1, 80);
      for (int i = 0; i < 300; ++i) {
        const int32_t w = side(rng) + padding, h = side(rng) + padding;
        bool fits = false;
        for (const RectBlock& r : s.free()) {
          fits = fits || (r.w >= w && r.h >= h) || (rotation && r.w >= h && r.h >= w);
        }
        auto c = s.Find(w, h, rotation);
        ASSERT_EQ(c.has_value(), fits);
        if (!c) continue;
        const RectBlock b = c->rect;
        ASSERT_TRUE(b.x >= 0 && b.y >= 0 && b.x + b.w <= page && b.y + b.h <= page);
        ASSERT_EQ(c->turned ? (RectBlock{b.x, b.y, h, w}) : (RectBlock{b.x, b.y, w, h}), b);
        for (const RectBlock& other : blocks) ASSERT_FALSE(Overlap(b, other));
        s.Allocation(b);
        blocks.push_back(b);
        for (const RectBlock& r : s.free()) ASSERT_FALSE(Overlap(r, b));
      }
      EXPECT_GT(blocks.size(), 10u);
    }
  }
}

}  // namespace
}  // namespace orlith::test
