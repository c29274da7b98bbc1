// The repeat row: its count rules, the layout that sizes it from the slot count,
// the order and size of the slot quads, and a total too large to draw.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects_fixture.h"
#include "platform/engine/log.h"
#include "widgets/effects/repeat.h"

namespace orlith {
namespace {

using testing::Quadrants;
using testing::Record;

using engine::Vector3;

// Each test builds a NUIRepeat on the fixture's panel, drives it through its setters, steps a
// frame and reads back the counts, the laid-out size and the quads left in its geometry.
// MakeRepeat hands the row the fixture's shared atlas, whose sprite list a drawing test replaces
// before it names a sprite. Slots turns the flat vertex list into position and size, so a layout
// can be compared whole. Setter order matters throughout: the total comes first, because the front
// count is held to it and a new total clears the extend count.
class RepeatTest : public testing::EffectsFixture {
 protected:
  // The atlas is part of the set-up because the row's layout does not run without one; the test of
  // that state makes its widget directly instead.
  NUIRepeat* MakeRepeat(int w, int h) {
    auto* r = MakeWidget<NUIRepeat>(panel->transform(), {0, 0}, w, h);
    r->set_atlas(atlas);
    return r;
  }
  // (x, y, width, height) of each slot quad, from corners 0 and 2.
  static std::vector<engine::Vector4> Slots(const NUIRepeat& r) {
    std::vector<engine::Vector4> out;
    const auto& v = r.geometry().verts();
    // The bound i + 3 < size keeps the read of corner 2 inside a whole group of four, and an empty
    // list gives no rectangles without an unsigned underflow.
    for (size_t i = 0; i + 3 < v.size(); i += 4) out.push_back({v[i].x, v[i].y, v[i + 2].x - v[i].x, v[i + 2].y - v[i].y});
    return out;
  }
};

TEST_F(RepeatTest, CountsKeepWithinTheTotal) {
  auto* r = MakeRepeat(20, 20);
  r->set_TotalCount(5);
  r->set_ExtendCount(2);
  // The front count gets what the extend range leaves: 5 in total less 2 extended leaves 3, so the
  // 4 asked for is stored as 3.
  r->set_Count(4);
  EXPECT_EQ(r->Count(), 3);
  r->set_Count(-1);
  EXPECT_EQ(r->Count(), 0);
  // With the extend range back at 0 and the total raised to 6, a front count of 4 fits. The later
  // drop to a total of 2 then has both a count and an extend range to cut.
  r->set_ExtendCount(0);
  r->set_TotalCount(6);
  r->set_Count(4);
  r->set_ExtendCount(1);
  r->set_TotalCount(2);  // a new total zeroes the extend range
  EXPECT_EQ(r->Count(), 2);
  EXPECT_EQ(r->ExtendCount(), 0);
  EXPECT_EQ(r->TotalCount(), 2);
}

TEST_F(RepeatTest, LayoutAndSlots) {
  // One row or column: what the setters receive, the size the layout must give the widget, and the
  // slot quads in drawing order.
  struct Case {
    const char* name;
    NUIRepeat::Arrangement arrangement;
    int width, height;
    std::vector<toolkit::SpriteData> records;
    std::string front, back, extend;
    float spacing;
    int count, extendCount, total;
    int laidWidth, laidHeight;
    std::vector<engine::Vector4> slots;
  };
  // In the first case a height of 20 over a 10-high sprite gives scale 2, so three slots of 20 and
  // two gaps of 2 make 64. In the column the widest sprite, 10 over a width of 30, gives scale 3
  // for both: slots are 36 high, the front quad is 24 square, and the back one starts at 36 + 1 =
  // 37.
  const Case cases[] = {
      {"a row of three, scale 2",
       NUIRepeat::Arrangement::Horizontal,
       50,
       20,
       {Record("pip", 0, 0, 10, 10)},
       "pip",
       "pip",
       "",
       2,
       3,
       0,
       3,
       64,
       20,
       {{0, 0, 20, 20}, {22, 0, 20, 20}, {44, 0, 20, 20}}},
      {"a column, scale 3 from the widest",
       NUIRepeat::Arrangement::Vertical,
       30,
       20,
       {Record("front", 0, 0, 8, 8), Record("back", 0, 0, 10, 12)},
       "front",
       "back",
       "",
       1,
       1,
       0,
       2,
       30,
       73,  // 12 x 3 x 2 + 1
       {{0, 0, 24, 24}, {0, 37, 30, 36}}},
      {"front, back and extend in order",
       NUIRepeat::Arrangement::Horizontal,
       10,
       10,
       {Record("a", 0, 0, 10, 10), Record("b", 0, 0, 10, 10), Record("c", 0, 0, 5, 5)},
       "a",
       "b",
       "c",
       0,
       2,
       1,
       5,
       50,
       10,
       {{0, 0, 10, 10}, {10, 0, 10, 10}, {20, 0, 10, 10}, {30, 0, 10, 10}, {40, 0, 5, 5}}},
      {"no back name: back quads of no size",
       NUIRepeat::Arrangement::Horizontal,
       10,
       10,
       {Record("a", 0, 0, 10, 10)},
       "a",
       "",
       "",
       0,
       1,
       0,
       2,
       20,
       10,
       {{0, 0, 10, 10}, {10, 0, 0, 0}}},
      {"a missing sprite counts as no rectangle",
       NUIRepeat::Arrangement::Horizontal,
       10,
       10,
       {Record("a", 0, 0, 10, 10)},
       "a",
       "missing",
       "",
       0,
       1,
       0,
       2,
       20,
       10,
       {{0, 0, 10, 10}, {10, 0, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    atlas->set_spriteList(c.records);
    auto* r = MakeRepeat(c.width, c.height);
    r->set_arrangement(c.arrangement);
    r->set_frontSpriteName(c.front);
    r->set_backSpriteName(c.back);
    r->set_extendSpriteName(c.extend);
    r->set_Spacing(c.spacing);
    // The total goes in before the other two: set last, it would zero the extend range of the
    // third case.
    r->set_TotalCount(c.total);
    r->set_Count(c.count);
    r->set_ExtendCount(c.extendCount);
    Frame();
    // mUpdateUV stands for a layout still owed; a frame with an atlas carries it out and lowers
    // the flag.
    EXPECT_FALSE(r->mUpdateUV);
    EXPECT_EQ(r->width(), c.laidWidth);
    EXPECT_EQ(r->height(), c.laidHeight);
    EXPECT_EQ(Slots(*r), c.slots);
    // Slots of no size count here too: each keeps its four vertices and six indices, so a missing
    // back sprite still leaves 12 indices for two slots.
    EXPECT_EQ(r->geometry().currentIndicesCount(), static_cast<int32_t>(6 * c.slots.size()));
    r->gameObject()->DestroyImmediate();
  }
}

TEST_F(RepeatTest, WithoutAnAtlasTheLayoutWaits) {
  auto* r = MakeWidget<NUIRepeat>(panel->transform(), {0, 0}, 10, 10);
  r->set_TotalCount(3);
  Frame();
  // The flag must outlast a frame that could not lay out, otherwise the atlas given later would
  // find nothing left to do.
  EXPECT_TRUE(r->mUpdateUV);
  EXPECT_TRUE(r->geometry().verts().empty());
  atlas->set_spriteList({Record("a", 0, 0, 10, 10)});
  r->set_frontSpriteName("a");
  r->set_atlas(atlas);
  Frame();
  EXPECT_FALSE(r->mUpdateUV);
  // Three slots of 10 at scale 1: the waiting total of 3 is used once the atlas arrives.
  EXPECT_EQ(r->width(), 30);
}

TEST_F(RepeatTest, PixelPerfectIgnoresThePixelSize) {
  atlas->set_spriteList({Record("a", 0, 0, 10, 12)});
  atlas->set_pixelSize(0.5f);
  auto* r = MakeRepeat(5, 5);
  r->set_frontSpriteName("a");
  r->set_TotalCount(3);
  r->set_Spacing(1);
  r->MakePixelPerfect();
  // The width is 3 x 10 plus two gaps of 1, and the height is the sprite's own 12. With the pixel
  // size of 0.5 applied, each slot would be 5 wide.
  EXPECT_EQ(r->width(), 32);
  EXPECT_EQ(r->height(), 12);
}

TEST_F(RepeatTest, AHugeTotalDrawsNothingAndLogsOnce) {
  // The capture starts before the row exists, so an error from any of its frames is counted.
  engine::LogCapture log;
  atlas->set_spriteList({Record("a", 0, 0, 10, 10)});
  auto* r = MakeRepeat(10, 10);
  r->set_frontSpriteName("a");
  r->set_TotalCount(1'000'000);
  r->set_Count(1'000'000);
  Frame();
  // A colour change between the frames gives the row a reason to fill again, which is what puts
  // the single log entry to the test.
  r->set_frontColor(engine::Color::red);
  Frame();
  EXPECT_TRUE(r->geometry().verts().empty());
  EXPECT_EQ(log.Count(engine::LogType::Error), 1);
}

}  // namespace
}  // namespace orlith
