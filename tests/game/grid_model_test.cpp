// The recycling grid's set-up and geometry: origin, cells, bounds widget, ring
// sizes, modes and the reset's rules.

#include <gtest/gtest.h>

#include "grid_rig.h"
#include "platform/engine/log.h"

namespace orlith::test {
namespace {

using Align = NUIWrapGridOld::Align;
using engine::Vector3;

TEST_F(GridTest, OriginByAxisAlignmentStepSignAndPerLine) {
  // A view 300 wide and 500 high: home rectangle -150 .. 150, -250 .. 250.
  panel->set_baseClipRegion({0, 0, 300, 500});
  struct Case {
    bool horizontal;
    Align align;
    float gw, gh;
    int32_t pl;
    float x, y;
  };
  const Case cases[] = {
      // along y: y from the top (or the bottom for gh < 0); x across by alignment
      {false, Align::Center, 100, 100, 3, -100, 200},  // (L + R - 200) / 2
      {false, Align::Center, 100, 100, 1, 0, 200},
      {false, Align::Head, 100, 100, 3, -100, 200},
      {false, Align::Head, -100, 100, 3, 100, 200},  // k = pl - 0.5 for a negative step
      {false, Align::Tail, 100, 100, 3, -100, 200},
      {false, Align::Tail, 100, 100, 1, 100, 200},
      {false, Align::Tail, -100, -100, 3, 100, -200},
      // along x: x from the left (or the right for gw < 0); y across by alignment
      {true, Align::Center, 100, 100, 3, -100, 100},
      {true, Align::Center, -100, 100, 1, 100, 0},
      {true, Align::Head, 100, 100, 3, -100, 200},
      {true, Align::Head, 100, -100, 3, -100, 0},
      {true, Align::Tail, 100, 100, 3, -100, 0},
      {true, Align::Tail, 100, 100, 1, -100, -200},
      {true, Align::Tail, 100, -100, 3, -100, -200},
  };
  Start(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.horizontal << " " << static_cast<int>(c.align) << " " << c.gw << " " << c.gh
                                    << " " << c.pl);
    grid->set_isHorizontal(c.horizontal);
    grid->set_gridWidth(c.gw);
    grid->set_gridHeight(c.gh);
    grid->set_gridCountPerLine(c.pl);
    grid->set_orginAlign(Align::None);
    grid->set_orginAlign(c.align);
    ExpectNear(grid->orgin(), {c.x, c.y, 0});
  }
  grid->set_orginAlign(Align::None);
  grid->set_orginOffset({3, 4, 5});
  ExpectNear(grid->orgin(), {3, 4, 5});
  grid->set_orginAlign(Align::Head);
  ExpectNear(grid->orgin(), {-150 + 50 + 3, 250 - 250 + 4, 5});  // the last case's steps, plus the offset
}

TEST_F(GridTest, PerLineBelowTwoLaysOutOneLine) {
  grid->set_orginAlign(Align::None);
  Start(0);
  for (int32_t g : {0, 1, -2}) {
    SCOPED_TRACE(g);
    grid->set_gridCountPerLine(g);
    for (int32_t i = 0; i < 3; ++i) ExpectNear(grid->GetItemPosition(i), {0, -100.0f * i, 0});
  }
  grid->set_gridCountPerLine(3);
  ExpectNear(grid->GetItemPosition(4), {100, -100, 0});  // row 1, column 1
  grid->set_isHorizontal(true);
  ExpectNear(grid->GetItemPosition(4), {100, -100, 0});  // column 1, cell 1 down
  ExpectNear(grid->GetItemPosition(5), {100, -200, 0});
}

TEST_F(GridTest, BoundsWidgetPivotPositionAndSizeFollowTheSteps) {
  struct Case {
    float gw, gh;
    toolkit::Pivot pivot;
  };
  const Case cases[] = {{100, 100, toolkit::Pivot::TopLeft},
                        {-100, 100, toolkit::Pivot::TopRight},
                        {100, -100, toolkit::Pivot::BottomLeft},
                        {-100, -100, toolkit::Pivot::BottomRight}};
  Start(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.gw << " " << c.gh);
    grid->set_gridWidth(c.gw);
    grid->set_gridHeight(c.gh);
    grid->CheckBounds();
    toolkit::Widget* b = grid->boundWidget();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->gameObject()->name(), "_Bounds");
    EXPECT_EQ(b->depth(), 0);
    EXPECT_EQ(b->pivot(), c.pivot);
    EXPECT_EQ(b->width(), 100);
    EXPECT_EQ(b->height(), 700);
  }
  // Lines round up; sizes are truncated.
  grid->set_gridWidth(33.7f);
  grid->set_gridHeight(10.5f);
  grid->set_gridCountPerLine(3);
  grid->CheckBounds();
  EXPECT_EQ(grid->boundWidget()->width(), 101);   // 33.7 x 3
  EXPECT_EQ(grid->boundWidget()->height(), 31);   // 10.5 x ceil(7 / 3)
  ExpectNear(grid->boundWidget()->transform()->localPosition(),
             {grid->orgin().x - 33.7f / 2, grid->orgin().y + 10.5f / 2, 0});
}

TEST_F(GridTest, RingAndQueueAreSixteenOrTheNextPowerOfTwo) {
  struct Case {
    int32_t cache, ring;
  };
  for (const Case& c : {Case{1, 16}, Case{16, 16}, Case{17, 32}, Case{100, 128}}) {
    SCOPED_TRACE(c.cache);
    grid->set_itemCacheSize(c.cache);
    grid->set_itemPrefab(cell.Get());
    grid->Reset();
    EXPECT_EQ(grid->ringLength(), c.ring);
    // The queue is made once, at the first reset, and only grows when full.
    EXPECT_EQ(grid->initQueueLength(), 16);
  }
}

TEST_F(GridTest, CacheSizeIsCappedAndNeverNegative) {
  engine::LogCapture log;
  grid->set_itemCacheSize(1 << 30);
  EXPECT_EQ(grid->itemCacheSize(), NUIWrapGridOld::kMaxCacheSize);
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "itemCacheSize"));
  grid->set_itemCacheSize(-5);
  EXPECT_EQ(grid->itemCacheSize(), 0);
  grid->set_itemPrefab(cell.Get());
  grid->Reset();
  EXPECT_EQ(grid->itemCount(), 0);
  EXPECT_EQ(grid->ringLength(), 16);
}

TEST_F(GridTest, TemplateWithoutDriverMakesExactlyTheCacheAndNeverRefills) {
  grid->set_itemPrefab(cell.Get());
  grid->set_itemCacheSize(4);
  Frames(10);
  EXPECT_EQ(grid->realCount(), 4);
  EXPECT_EQ(grid->viewEnd(), 4);
  EXPECT_EQ(Objects(), 4);
  ScrollBy(200);
  Frames(10);
  EXPECT_EQ(Objects(), 4);
  EXPECT_EQ(grid->viewEnd(), 4);
}

TEST_F(GridTest, EmptyGridWithoutTemplateOrChildrenStaysEmpty) {
  Frames(3);
  EXPECT_EQ(grid->itemCount(), 0);
  EXPECT_EQ(grid->viewEnd(), 0);
  EXPECT_EQ(Objects(), 0);
}

TEST_F(GridTest, ChildModeSkipsDyingChildrenAndDarkensSlotsPastTheCount) {
  std::vector<engine::GameObject*> kids;
  for (int k = 0; k < 5; ++k) {
    engine::Ref<engine::GameObject> go = engine::GameObject::Create("kid");
    go->transform()->SetParent(grid->transform(), false);
    kids.push_back(go.Get());
  }
  grid->set_holder(&holder);
  Frame();
  EXPECT_EQ(grid->itemCount(), 5);
  grid->set_realCount(5);
  Settle();
  EXPECT_EQ(grid->viewEnd(), 5);
  // A template and back within one frame: the children die at its end, and the
  // reset of this frame counts none of them.
  grid->set_itemPrefab(cell.Get());
  grid->set_itemPrefab(nullptr);
  grid->Reset();
  EXPECT_EQ(grid->itemCount(), 0);
  for (engine::GameObject* kid : kids) EXPECT_FALSE(kid->activeSelf());
}

TEST_F(GridTest, SlotsPastASmallerCountGoDark) {
  Start(20, 8);
  Settle();
  ASSERT_EQ(Objects(), 7);
  grid->set_itemCacheSize(3);
  Frame();  // the reset
  grid->set_realCount(20);
  Settle();
  EXPECT_EQ(grid->itemCount(), 3);
  EXPECT_EQ(grid->viewEnd(), 3);
  int shown = 0;
  for (int k = 0; k < grid->transform()->childCount(); ++k) {
    engine::GameObject* go = grid->transform()->GetChild(k)->gameObject();
    if (go->name() != "_Bounds" && go->activeSelf()) ++shown;
  }
  EXPECT_EQ(shown, 3);  // the slots from 3 on stay dark
}

TEST_F(GridTest, ResetSubscribesOnceAndDestroyLeavesThePanel) {
  Start(20);
  Settle();
  grid->Reset();
  grid->Reset();
  EXPECT_TRUE(grid->listening());
  grid->set_realCount(20);
  Settle();
  // One clip-move handler: a scroll by one row fills one row.
  holder.filled.clear();
  ScrollBy(200);
  Frame();
  EXPECT_EQ(holder.filled, (std::vector<int32_t>{7}));
  engine::DestroyImmediate(grid->gameObject());
  ScrollBy(100);  // no handler of the destroyed grid runs
  Frame();
}

TEST_F(GridTest, WritesOfStepsRepositionWithoutANewOrigin) {
  grid->set_orginAlign(Align::Center);
  Start(20);
  Settle();
  const Vector3 before = grid->orgin();
  grid->set_gridWidth(50);
  EXPECT_EQ(grid->orgin(), before);
  grid->set_gridCountPerLine(2);
  // Row 1 moved to column 1 of the first line, from the old origin.
  ExpectNear(grid->GetItem(1)->transform()->localPosition(), {before.x + 50, before.y, 0});
}

}  // namespace
}  // namespace orlith::test
