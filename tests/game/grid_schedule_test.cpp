// The recycling grid's window over stepped frames: targets, pacing, recycling,
// jumps, row requests, refusals and driver calls that change the grid.

#include <gtest/gtest.h>

#include <stdexcept>

#include "grid_rig.h"
#include "platform/engine/log.h"

namespace orlith::test {
namespace {

// Steps the recycling grid frame by frame on the rig's 100 x 500 view and reads its progress from
// two places: the grid's window end, targets and waits, and the rows the native holder recorded.
// The rig's Start sets template, cache and holder, runs one frame while the count is still unset,
// then writes the row count, so the first fill comes in the frame after it. Window ends are
// exclusive: five rows of 100 cover the view and the window takes two more, hence an end of 7
// here.
TEST_F(GridTest, FiveHundredHighWithCellsOfHundredMakesSevenOnePerFrame) {
  Start(20);
  for (int32_t k = 1; k <= 7; ++k) {
    Frame();
    EXPECT_EQ(grid->viewEnd(), k);
  }
  Frames(3);
  EXPECT_EQ(grid->viewEnd(), 7);
  EXPECT_EQ(Objects(), 7);
  EXPECT_EQ(holder.filled, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
  for (int32_t i = 0; i < 7; ++i) ExpectNear(grid->GetItem(i)->transform()->localPosition(), {0, 200.0f - 100 * i, 0});
}

// Seven rows are needed but four objects are allowed, so the window stays at rows 0 .. 3. After
// scrolling by six rows the fill list is unchanged, which shows that no object was moved to a
// later row.
TEST_F(GridTest, CacheBelowTheNeedNeverRecycles) {
  Start(20, 4);
  Settle();
  EXPECT_EQ(grid->viewEnd(), 4);
  ScrollBy(600);
  Settle();
  EXPECT_EQ(grid->viewEnd(), 4);
  EXPECT_EQ(holder.filled, (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST_F(GridTest, PacingByAddItemWaitTime) {
  struct Case {
    float wait;
    int32_t perLine;
    std::vector<int32_t> endsPerFrame;  // after frames 1, 2, 3 at 1/4 s
  };
  const Case cases[] = {
      {-1, 1, {7, 7, 7}},  // the whole window in one step
      {0.5f, 1, {1, 1, 2}},  // one row a half second
      {0, 4, {4, 8, 12}},  // one line of 4 a frame (cells of 100 across 100: need 28)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wait);
    // Builds a fresh panel and grid for each case. The holder is a fixture member and keeps its
    // earlier fills, so the cases compare window ends and not the filled rows.
    SetUp();
    grid->addItemWaitTime = c.wait;
    grid->set_gridCountPerLine(c.perLine);
    Start(100, 40);
    std::vector<int32_t> ends;
    for (int i = 0; i < 3; ++i) {
      Frame(0.25f);
      ends.push_back(grid->viewEnd());
    }
    EXPECT_EQ(ends, c.endsPerFrame);
  }
}

TEST_F(GridTest, ScrollingOneRowEachWaySwapsTheEndObjects) {
  Start(20);
  Settle();
  // Two rows down, rows 2 .. 6 fill the view and row 7 is the spare below, so the end is 8. The
  // cache of 8 then holds rows 0 .. 7 and is full; the next row has to reuse an object.
  ScrollBy(200);
  Settle();
  ASSERT_EQ(grid->viewEnd(), 8);
  engine::GameObject* first = grid->GetItem(0);
  ScrollBy(100);
  Settle();
  ASSERT_EQ(grid->viewEnd(), 9);
  EXPECT_EQ(grid->GetItem(8), first);  // row 8 took row 0's object
  EXPECT_EQ(holder.label[first], 8);
  engine::GameObject* last = grid->GetItem(8);
  ScrollBy(-300);
  Settle();
  EXPECT_EQ(grid->viewEnd(), 8);
  EXPECT_EQ(grid->GetItem(0), last);  // and back
  EXPECT_EQ(holder.label[last], 0);
  EXPECT_LE(Objects(), 8);
}

TEST_F(GridTest, BackwardJumpLandsAtTargetPlusCAndFillsDownward) {
  Start(200);
  Settle();
  scroll->restrictWithinPanel = false;
  ScrollBy(9400);  // rows 94 .. 99 in view
  Settle();
  ASSERT_EQ(grid->viewEnd(), 100);
  holder.filled.clear();
  // The content offset drops from 9400 to 1300, so row 13 is at the top of the view. One spare row
  // above makes 12 the first row, and 12 + 8 cached objects puts the end at 20. Filling runs from
  // 19 down to 12, one row a frame.
  ScrollBy(-8100);  // the view needs rows up to 19
  ASSERT_EQ(grid->indexTarget(), 20);
  Frame();
  EXPECT_EQ(holder.filled, (std::vector<int32_t>{19}));
  Settle();
  EXPECT_EQ(holder.filled, (std::vector<int32_t>{19, 18, 17, 16, 15, 14, 13, 12}));
  EXPECT_EQ(grid->viewEnd(), 20);
}

TEST_F(GridTest, RequestWaitLetsTheViewOverscrollUntilTheCountGrows) {
  holder.onCount = [](NUIWrapGridOld*) { return true; };
  Start(3);  // the first step asked already, and the count ended that wait
  // Three frames fill rows 0 .. 2 and the fourth finds no row left, so it asks a second time. The
  // accepted request starts a wait of about 10 s, during which the scroll view's restriction is
  // off.
  Frames(4);
  EXPECT_EQ(grid->viewEnd(), 3);
  EXPECT_EQ(holder.counts, 2);
  EXPECT_NEAR(grid->waitTime(), 10, 0.1);
  EXPECT_FALSE(scroll->restrictWithinPanel);
  EXPECT_TRUE(grid->needConstraint());
  Frames(5);
  EXPECT_EQ(holder.counts, 2);  // asked once; waiting
  grid->set_realCount(10);
  // The count write clears the wait at once, without a frame in between.
  EXPECT_EQ(grid->waitTime(), 0);
  Settle();
  EXPECT_EQ(grid->viewEnd(), 7);
}

TEST_F(GridTest, RefusedAndFailedFillsWait) {
  holder.onInit = [](NUIWrapGridOld*, int32_t row) { return row != 2; };
  Start(20);
  Frames(3);
  EXPECT_EQ(grid->viewEnd(), 2);
  // A refused row leaves the end at 2 and sets a wait of 0.2 s. The tolerance of 0.02 leaves room
  // for one step of 1/64 s, about 0.016.
  EXPECT_NEAR(grid->waitTime(), 0.2, 0.02);
  EXPECT_FALSE(grid->GetItem(1)->activeSelf() && grid->transform()->GetChild(3)->gameObject()->activeSelf());
  // Failed instantiation: no template in child mode once the children are gone.
  engine::LogCapture log;
  grid->set_itemPrefab(nullptr);
  engine::Ref<engine::GameObject> kid = engine::GameObject::Create("kid");
  kid->transform()->SetParent(grid->transform(), false);
  Frame();  // the reset: one child
  grid->set_realCount(5);
  // The child goes after the count is set and before the next step, so that step has rows to fill
  // and nothing to copy. It warns and waits about 1 s, longer than after a refusal.
  engine::DestroyImmediate(kid.Get());
  Frame();
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "UIWrapGrid[grid] instance itemPrefab[null] failed!!!"));
  EXPECT_NEAR(grid->waitTime(), 1.0, 0.05);
}

TEST_F(GridTest, AThrowingFillIsARefusalThenLeaves) {
  holder.onInit = [](NUIWrapGridOld*, int32_t row) -> bool {
    if (row == 1) throw std::runtime_error("bad row");
    return true;
  };
  engine::LogCapture log;
  Start(20);
  Frames(2);
  EXPECT_EQ(grid->viewEnd(), 1);
  EXPECT_TRUE(log.Contains(engine::LogType::Exception, "bad row"));
  EXPECT_GT(grid->waitTime(), 0);
  // The object of row 1 stays hidden, not shown at the template's place.
  EXPECT_FALSE(grid->transform()->GetChild(2)->gameObject()->activeSelf());
  const int throws = log.Count(engine::LogType::Exception);
  // Three frames last about 0.047 s, well within the 0.2 s that a refusal waits, so the row is not
  // tried again here.
  Frames(3);
  EXPECT_EQ(log.Count(engine::LogType::Exception), throws);  // not every frame
}

TEST_F(GridTest, DriverCallsThatChangeTheGridEndTheStep) {
  struct Case {
    const char* what;
    std::function<void(NUIWrapGridOld*)> act;
  };
  const Case cases[] = {
      {"dispose", [](NUIWrapGridOld* g) { g->Dispose(); }},
      {"reset", [](NUIWrapGridOld* g) { g->Reset(); }},
      {"remove", [](NUIWrapGridOld* g) { g->Remove(0, 1); }},
      {"insert", [](NUIWrapGridOld* g) { g->Insert(0, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    // The whole window is filled in one step, so the driver's call at row 2 arrives in the middle
    // of the fill loop with rows still to come.
    grid->addItemWaitTime = -1;
    bool once = false;
    holder.onInit = [&](NUIWrapGridOld* g, int32_t row) {
      // The flag limits the change to one call; a later refill of row 2 would otherwise repeat it.
      if (row == 2 && !once) {
        once = true;
        c.act(g);
      }
      return true;
    };
    Start(20);
    Frames(5);
    EXPECT_LE(Objects(), grid->itemCount() + 1);
    EXPECT_LE(grid->viewEnd(), 20);
  }
}

TEST_F(GridTest, ARealCountWriteInsideARequestGoesOn) {
  holder.onCount = [](NUIWrapGridOld* g) {
    // The count grows from 0 to 1 inside the callback. The returned true must not leave the grid
    // waiting, since row 0 is expected in this same step.
    g->set_realCount(g->realCount() + 1);
    return true;
  };
  grid->set_itemPrefab(cell.Get());
  grid->set_holder(&holder);
  Frame();
  EXPECT_EQ(holder.counts, 1);
  EXPECT_EQ(grid->viewEnd(), 1);  // row 0 filled in the step that asked for it
  EXPECT_EQ(holder.filled, (std::vector<int32_t>{0}));
}

TEST_F(GridTest, QueueRefillsWindowRowsOnly) {
  Start(20);
  Settle();
  holder.filled.clear();
  grid->InitItem(3);
  grid->InitItem(3);
  grid->InitItem(9);   // past the window
  grid->InitItem(-1);
  // The second request for row 3 is merged with the first, and rows 9 and -1 lie outside the
  // window 0 .. 6, so one entry remains.
  EXPECT_EQ(grid->initQueuePending(), 1);
  Settle();
  EXPECT_EQ(holder.filled, (std::vector<int32_t>{3}));
  holder.filled.clear();
  grid->InitAllItem();
  EXPECT_EQ(grid->initQueuePending(), 7);
  grid->Remove(9, 1);  // outside the window: nothing cancelled
  Settle();
  EXPECT_EQ(holder.filled, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
}

TEST_F(GridTest, BadStepsAndCountsKeepTheWindowInRange) {
  Start(20);
  Settle();
  // Zero, NaN, infinity and a tiny step all make a division by the cell height useless as a row
  // index; the target and the object count must stay bounded anyway.
  for (float step : {0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e-30f}) {
    SCOPED_TRACE(step);
    grid->set_gridHeight(step);
    Frames(3);
    EXPECT_GE(grid->indexTarget(), 0);
    EXPECT_LE(grid->viewEnd(), 20);
    EXPECT_LE(Objects(), 8);
  }
  grid->set_gridHeight(100);
  grid->set_realCount(-4);
  EXPECT_EQ(grid->realCount(), 0);
  grid->set_realCount(std::numeric_limits<int32_t>::max());
  // Adding to a count already at the int32 maximum has to saturate; a wrapped sum would turn
  // negative.
  grid->Insert(0, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(grid->realCount(), std::numeric_limits<int32_t>::max());
  Settle();
  EXPECT_LE(Objects(), 8);
}

}  // namespace
}  // namespace orlith::test
