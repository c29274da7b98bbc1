// Insertion and removal on one grid of c = 8 over the window 12 .. 19 (view end 20):
// which objects keep their data, which are hidden, which rows are queued.

#include <gtest/gtest.h>

#include <set>

#include "grid_rig.h"

namespace orlith::test {
namespace {

class GridEditTest : public GridTest {
 protected:
  // c = 8 over rows 12 .. 19 of `count`.
  void Window(int32_t count) {
    Start(count);
    Settle();
    ScrollBy(1400);
    Settle();
    ASSERT_EQ(grid->viewEnd(), 20);
    ASSERT_EQ(grid->itemCount(), 8);
    before.clear();
    for (int32_t i = 12; i < 20; ++i) before[i] = grid->GetItem(i);
    holder.filled.clear();
  }
  // The old rows whose objects went dark.
  std::set<int32_t> Hidden() {
    std::set<int32_t> out;
    for (const auto& [row, go] : before) {
      if (!go->activeSelf()) out.insert(row);
    }
    return out;
  }
  // The rows filled once the wait is over, in order (the first n).
  std::vector<int32_t> Refills(size_t n) {
    Frames(30);
    std::vector<int32_t> got = holder.filled;
    if (got.size() > n) got.resize(n);
    return got;
  }
  std::map<int32_t, engine::GameObject*> before;
};

TEST_F(GridEditTest, RemovalsAndInsertionsAroundTheWindow) {
  struct Case {
    const char* what;
    int32_t count;
    std::function<void(NUIWrapGridOld*)> edit;
    int32_t viewEnd, realCount;
    std::set<int32_t> hidden;            // old rows whose objects are hidden
    std::vector<int32_t> refills;        // queued rows, filled after the wait
    std::map<int32_t, int32_t> moved;    // new row -> old row of its object
  };
  const Case cases[] = {
      {"tail 17..19", 20, [](NUIWrapGridOld* g) { g->Remove(17, 3); }, 17, 17, {17, 18, 19}, {9, 10, 11}, {{12, 12}, {16, 16}}},
      {"middle 14, 15", 30, [](NUIWrapGridOld* g) { g->Remove(14, 2); }, 18, 28, {14, 15}, {10, 11},
       {{14, 16}, {15, 17}, {16, 18}, {17, 19}, {13, 13}}},
      {"before the window", 30, [](NUIWrapGridOld* g) { g->Remove(2, 3); }, 17, 27, {}, {}, {{9, 12}, {16, 19}}},
      {"at the view end", 30, [](NUIWrapGridOld* g) { g->Remove(20, 5); }, 20, 25, {}, {}, {{12, 12}, {19, 19}}},
      {"negative index", 30, [](NUIWrapGridOld* g) { g->Remove(-2, 3); }, 17, 27, {}, {}, {{9, 12}}},
      {"count past the end", 20, [](NUIWrapGridOld* g) { g->Remove(18, 100); }, 18, 18, {18, 19}, {10, 11}, {{12, 12}}},
      {"insert 2 at 14", 30, [](NUIWrapGridOld* g) { g->Insert(14, 2); }, 20, 32, {18, 19}, {14, 15},
       {{14, 18}, {15, 19}, {16, 14}, {19, 17}}},
      {"insert 3 before", 30, [](NUIWrapGridOld* g) { g->Insert(10, 3); }, 23, 33, {}, {}, {{15, 12}, {22, 19}}},
      {"insert at the view end", 30, [](NUIWrapGridOld* g) { g->Insert(20, 5); }, 20, 35, {}, {}, {{12, 12}}},
      {"insert past the count", 30, [](NUIWrapGridOld* g) { g->Insert(31, 1); }, 20, 30, {}, {}, {}},
      {"insert 100000 at 0", 30, [](NUIWrapGridOld* g) { g->Insert(0, 100000); }, 100020, 100030, {}, {},
       {{100012, 12}, {100019, 19}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Window(c.count);
    c.edit(grid);
    EXPECT_EQ(grid->viewEnd(), c.viewEnd);
    EXPECT_EQ(grid->realCount(), c.realCount);
    EXPECT_EQ(Hidden(), c.hidden);
    for (const auto& [row, old] : c.moved) EXPECT_EQ(grid->GetItem(row), before[old]) << row;
    if (c.viewEnd < 1000) {
      EXPECT_EQ(Refills(c.refills.size()), c.refills);
    }
  }
}

TEST_F(GridEditTest, LargeEditsMoveOnlyTheWindowRows) {
  Window(30);
  grid->Insert(0, 100000);
  EXPECT_EQ(grid->viewEnd(), 100020);
  grid->Remove(0, 50000);
  EXPECT_EQ(grid->viewEnd(), 50020);
  EXPECT_EQ(grid->realCount(), 50030);
  EXPECT_EQ(grid->GetItem(50012), before[12]);
  EXPECT_TRUE(Hidden().empty());
  grid->set_realCount(10);
  EXPECT_EQ(grid->realCount(), 10);
  EXPECT_LE(grid->viewEnd(), 10);
}

TEST_F(GridEditTest, InsertAtATargetFindsTheNearestCell) {
  Window(30);
  engine::Ref<engine::GameObject> target = engine::GameObject::Create("target");
  target->transform()->SetParent(grid->transform(), false);
  target->transform()->set_localPosition({0, 200 - 500, 0});  // row 5's cell centre
  grid->Insert(target->transform());
  EXPECT_EQ(grid->realCount(), 31);
  EXPECT_EQ(grid->viewEnd(), 21);  // before the window: it moved on by one
  target->transform()->set_localPosition({0, -50000, 0});  // past the last row
  grid->Insert(target->transform());
  EXPECT_EQ(grid->realCount(), 32);
  EXPECT_EQ(grid->viewEnd(), 21);  // at the count, after the window
}

TEST_F(GridEditTest, RemovingAnObjectAndRewritingTheCount) {
  Window(30);
  EXPECT_TRUE(grid->Remove(before[15]));
  EXPECT_EQ(grid->realCount(), 29);
  EXPECT_FALSE(grid->Remove(static_cast<engine::GameObject*>(nullptr)));
  Frames(30);
  grid->set_waitTime(5);
  const int32_t end = grid->viewEnd();
  grid->set_realCount(grid->realCount());
  EXPECT_EQ(grid->waitTime(), 0);
  EXPECT_EQ(grid->viewEnd(), end);
}

TEST_F(GridEditTest, SmoothRemovalStartsTheShortWaitOnlyWhenNoneRuns) {
  Window(30);
  grid->set_waitTime(3);
  grid->Remove(14, 1);
  EXPECT_GT(grid->waitTime(), 2.5f);
  grid->set_waitTime(0);
  grid->Remove(14, 1);
  EXPECT_NEAR(grid->waitTime(), 0.2f, 0.01f);
}

}  // namespace
}  // namespace orlith::test
