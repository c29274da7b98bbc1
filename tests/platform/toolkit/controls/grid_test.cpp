/*
 * Checks how grids and tables place their children: order, line breaks, cell sizes, hidden
 * children and the moment at which a layout happens. Both follow the same path: settings are
 * changed, then either Frame or Reposition makes the layout collect its child list and write local
 * positions, which the tests read back; grid tests also count the onReposition listeners that run
 * afterwards. A layout that has started and is active repositions inside the call, and otherwise
 * repositionNow holds the request for a later frame. Positions grow to the right and downward, so
 * later rows have negative y unless a table's direction is Up.
 */
#include "platform/toolkit/controls/grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "../toolkit_fixture.h"
#include "platform/engine/log.h"
#include "platform/toolkit/controls/table.h"

namespace toolkit {
namespace {

using engine::Transform;
using engine::Vector3;
using Sorting = ChildLayout::Sorting;

class GridTest : public testing::ToolkitFixture {
 protected:
  // A grid with children named as given, at x = 10 * their index from the end (so
  // sorting by x reverses them) and y = their index, z = 5.
  Grid* MakeGrid(const std::vector<std::string>& names) {
    engine::Ref<engine::GameObject> go = engine::GameObject::Create("grid");
    auto* grid = go->AddComponent<Grid>().Get();
    // Width and height differ so that a mix-up of the two axes shows in the positions.
    grid->cellWidth = 10;
    grid->cellHeight = 20;
    for (size_t i = 0; i < names.size(); ++i) {
      engine::Ref<engine::GameObject> child = engine::GameObject::Create(names[i]);
      child->transform()->SetParent(go->transform(), false);
      // For {"a", "b"}, a starts at (20, 0, 5) and b at (10, 1, 5). Layouts must overwrite x and y
      // but keep z at 5.
      child->transform()->set_localPosition(
          {10.f * static_cast<float>(names.size() - i), static_cast<float>(i), 5});
    }
    return grid;
  }

  // Returns the first child with that name, inactive ones included, or null when there is none.
  // The tests use the result directly, so the name has to exist.
  static Transform* Child(ChildLayout* layout, const std::string& name) {
    for (Transform* t : layout->transform()->children()) {
      if (t->gameObject()->name() == name) return t;
    }
    return nullptr;
  }

  static std::vector<std::string> Names(const std::vector<Transform*>& list) {
    std::vector<std::string> out;
    for (Transform* t : list) out.push_back(t->gameObject()->name());
    return out;
  }
};

// Follows one grid through its states and counts the listener calls, so an extra layout is noticed
// as well as a missing one.
TEST_F(GridTest, RepositionIsImmediateWhenLiveAndWaitsForTheNextFrameOtherwise) {
  Grid* grid = MakeGrid({"a", "b"});
  int repositioned = 0;
  grid->onReposition.Add([&] { ++repositioned; });
  // Switched off before the first Frame, so the grid has not started when Reposition is called.
  grid->gameObject()->SetActive(false);
  grid->Reposition();  // not started and inactive: waits
  EXPECT_TRUE(grid->repositionNow);
  EXPECT_EQ(Child(grid, "b")->localPosition(), Vector3(10, 1, 5));
  Frame();
  EXPECT_EQ(repositioned, 0);
  // Activation alone places nothing; the count stays 0 until the next frame.
  grid->gameObject()->SetActive(true);
  EXPECT_EQ(repositioned, 0);
  Frame();  // its start places the children
  EXPECT_EQ(repositioned, 1);
  EXPECT_FALSE(grid->repositionNow);
  EXPECT_EQ(Child(grid, "a")->localPosition(), Vector3(0, 0, 5));
  EXPECT_EQ(Child(grid, "b")->localPosition(), Vector3(10, 0, 5));

  grid->cellWidth = 30;
  grid->Reposition();  // started and active: now
  EXPECT_EQ(repositioned, 2);
  EXPECT_EQ(Child(grid, "b")->localPosition(), Vector3(30, 0, 5));

  grid->cellWidth = 40;
  grid->repositionNow = true;  // the flag asks for the next frame
  EXPECT_EQ(Child(grid, "b")->localPosition(), Vector3(30, 0, 5));
  Frame();
  EXPECT_EQ(Child(grid, "b")->localPosition(), Vector3(40, 0, 5));
  EXPECT_EQ(repositioned, 3);
  // The flag was cleared by the previous frame, so the count stays at 3.
  Frame();
  EXPECT_EQ(repositioned, 3);
}

// The children c, a, B, d start at x 40, 30, 20, 10 and y 0, 1, 2, 3. Horizontal sorts by rising x
// and gives d first; Vertical sorts by falling y, top to bottom, and also gives d first.
TEST_F(GridTest, ChildrenAreOrderedBySortingAndHiddenOnesAreLeftOut) {
  struct Case {
    Sorting sorting;
    bool hideInactive;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {Sorting::None, false, {"c", "a", "B", "d"}},
      {Sorting::None, true, {"c", "B", "d"}},
      {Sorting::Alphabetic, false, {"B", "a", "c", "d"}},  // by bytes: capitals first
      {Sorting::Horizontal, true, {"d", "B", "c"}},
      {Sorting::Vertical, false, {"d", "B", "a", "c"}},
      {Sorting::Custom, false, {"c", "a", "B", "d"}},  // no comparison set: child order
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.sorting));
    Grid* grid = MakeGrid({"c", "a", "B", "d"});
    // Inactive in every case, so a is missing just where hideInactive is set.
    Child(grid, "a")->gameObject()->SetActive(false);
    grid->sorting = c.sorting;
    grid->hideInactive = c.hideInactive;
    EXPECT_EQ(Names(grid->GetChildList()), c.want);
    grid->gameObject()->DestroyImmediate();
  }
}

// With a limit of 2 the third child opens a new line: the second row at (0, -20) when horizontal,
// the second column at (10, 0) when vertical. A limit of 0 means no break.
TEST_F(GridTest, LinesBreakAfterMaxPerLineInEitherArrangement) {
  struct Case {
    Grid::Arrangement arrangement;
    int32_t maxPerLine;
    std::vector<Vector3> want;
  };
  const Case cases[] = {
      {Grid::Arrangement::Horizontal, 0, {{0, 0, 5}, {10, 0, 5}, {20, 0, 5}}},
      {Grid::Arrangement::Horizontal, 2, {{0, 0, 5}, {10, 0, 5}, {0, -20, 5}}},
      {Grid::Arrangement::Vertical, 0, {{0, 0, 5}, {0, -20, 5}, {0, -40, 5}}},
      {Grid::Arrangement::Vertical, 2, {{0, 0, 5}, {0, -20, 5}, {10, 0, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxPerLine);
    Grid* grid = MakeGrid({"a", "b", "c"});
    grid->arrangement = c.arrangement;
    grid->maxPerLine = c.maxPerLine;
    Frame();
    // Children are read by index, which matches the layout order because no sorting is set.
    for (size_t i = 0; i < c.want.size(); ++i) EXPECT_EQ(grid->transform()->GetChild(static_cast<int>(i))->localPosition(), c.want[i]);
    grid->gameObject()->DestroyImmediate();
  }
}

// Sorting puts a, b, c in order, and with b hidden c moves up to the second cell at x = 10. The
// hidden b keeps the position MakeGrid gave it: 10 * (3 - 2) = 10 and y = 2.
TEST_F(GridTest, SortedHiddenChildrenAreSkippedByTheLayout) {
  Grid* grid = MakeGrid({"c", "a", "b"});
  grid->sorting = Sorting::Alphabetic;
  grid->hideInactive = true;
  Child(grid, "b")->gameObject()->SetActive(false);
  Frame();
  EXPECT_EQ(Child(grid, "a")->localPosition(), Vector3(0, 0, 5));
  EXPECT_EQ(Child(grid, "c")->localPosition(), Vector3(10, 0, 5));
  EXPECT_EQ(Child(grid, "b")->localPosition(), Vector3(10, 2, 5));  // untouched
}

// The first two comparisons contradict themselves, which the standard sort does not allow.
// Whatever order comes out, each child must be there exactly once, and a comparison that throws
// must be logged without leaving GetChildList.
TEST_F(GridTest, AnyCustomComparisonGivesAPermutationAndAThrowIsLogged) {
  engine::LogCapture log;
  Grid* grid = MakeGrid({"a", "b", "c", "d", "e"});
  grid->sorting = Sorting::Custom;
  struct Case {
    const char* name;
    ChildLayout::Comparison compare;
  };
  int calls = 0;
  const Case cases[] = {
      {"always less", [](Transform*, Transform*) { return -1; }},
      {"alternating", [&calls](Transform*, Transform*) { return (++calls % 2) ? 1 : -1; }},
      {"throws", [](Transform*, Transform*) -> int32_t { throw std::runtime_error("sort broke"); }},
  };
  std::vector<std::string> all = {"a", "b", "c", "d", "e"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    grid->onCustomSort = c.compare;
    std::vector<std::string> got = Names(grid->GetChildList());
    // Sorts the names so that the comparison ignores their order and tests for lost or repeated
    // children.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, all);
  }
  EXPECT_TRUE(log.Contains(engine::LogType::Exception, "sort broke"));
  // Swapping the arguments reverses the name order, which shows that a consistent comparison is
  // followed.
  grid->onCustomSort = [](Transform* a, Transform* b) { return ChildLayout::SortByName(b, a); };
  EXPECT_EQ(Names(grid->GetChildList()), (std::vector<std::string>{"e", "d", "c", "b", "a"}));
}

// A request made while listeners run must set the flag instead of starting a nested layout, which
// would call this listener again without end.
TEST_F(GridTest, AListenerThatRepositionsWaitsForTheNextFrame) {
  Grid* grid = MakeGrid({"a", "b"});
  int repositioned = 0;
  grid->onReposition.Add([&] {
    ++repositioned;
    grid->Reposition();
  });
  Frame();  // at Start, then again at the Update after it
  EXPECT_EQ(repositioned, 2);
  // The second layout's listener asked once more, so a request is still pending after the frame.
  EXPECT_TRUE(grid->repositionNow);
  Frame();  // one a frame, never a recursion
  EXPECT_EQ(repositioned, 3);
}

// The throwing listener is added first, so the count of 1 shows that the run continued past it.
TEST_F(GridTest, AThrowingRepositionListenerDoesNotStopTheOthers) {
  engine::LogCapture log;
  Grid* grid = MakeGrid({"a"});
  int after = 0;
  grid->onReposition.Add([] { throw std::runtime_error("listener broke"); });
  grid->onReposition.Add([&] { ++after; });
  Frame();
  EXPECT_EQ(after, 1);
  EXPECT_TRUE(log.Contains(engine::LogType::Exception, "listener broke"));
}

// Tables size their cells by the widgets inside them, so these tests need a panel to hold the
// widgets.
class TableTest : public testing::ToolkitFixture {
 protected:
  void SetUp() override {
    ToolkitFixture::SetUp();
    panel = MakePanel();
  }
  // A table of cells, each one widget of the given size (centre pivot).
  Table* MakeTable(const std::vector<std::pair<int, int>>& sizes) {
    engine::Ref<engine::GameObject> go = engine::GameObject::Create("table");
    go->transform()->SetParent(panel->transform(), false);
    auto* table = go->AddComponent<Table>().Get();
    for (size_t i = 0; i < sizes.size(); ++i) {
      testing::QuadWidget* w = MakeWidget(go->transform(), {0, 0}, sizes[i].first, sizes[i].second, 0,
                                          "cell" + std::to_string(i));
      // With a centred pivot, a cell's local position is the middle of its widget.
      w->set_pivot(Pivot::Center);
    }
    return table;
  }
  Panel* panel = nullptr;
};

// Cells fill row by row, so cells 0 and 2 share a column of width max(10, 30) = 30, and cells 0
// and 1 share a row of height max(4, 6) = 6. Padding counts on both sides of a slot, so the second
// column starts at 30 + 2 = 32 and the second row at -(6 + 4) = -10.
TEST_F(TableTest, CellsTakeTheWidestOfTheirColumnAndTheTallestOfTheirRow) {
  Table* table = MakeTable({{10, 4}, {20, 6}, {30, 2}, {6, 8}});
  table->columns = 2;
  table->padding = {1, 2};
  Frame();
  // Column widths 30 and 20, row heights 6 and 8; each cell's top-left is
  // padding inside its slot, and each widget's centre is half its size further.
  auto at = [&](int i) { return table->transform()->GetChild(i)->localPosition(); };
  EXPECT_EQ(at(0), Vector3(1 + 5, -2 - 2, 0));
  EXPECT_EQ(at(1), Vector3(30 + 2 + 1 + 10, -2 - 3, 0));
  EXPECT_EQ(at(2), Vector3(1 + 15, -(6 + 4) - 2 - 1, 0));
  EXPECT_EQ(at(3), Vector3(30 + 2 + 1 + 3, -(6 + 4) - 2 - 4, 0));

  // Rows now grow upward, so y is plus half of each height: 4 gives 2 and 8 gives 4. In a single
  // row each cell is its own column, and these start at 0, 10, 30 and 60.
  table->direction = Table::Direction::Up;
  table->columns = 0;  // one row
  table->padding = {0, 0};
  // The table has already started, so this takes effect without another Frame.
  table->Reposition();
  EXPECT_EQ(at(0), Vector3(5, 2, 0));
  EXPECT_EQ(at(1), Vector3(10 + 10, 3, 0));
  EXPECT_EQ(at(2), Vector3(30 + 15, 1, 0));
  EXPECT_EQ(at(3), Vector3(60 + 3, 4, 0));
}

// The third cell follows the first directly at 10 + 15 = 25; counting the hidden cell of width 20
// would put it at 45.
TEST_F(TableTest, HiddenCellsLeaveNoGap) {
  Table* table = MakeTable({{10, 4}, {20, 6}, {30, 2}});
  table->hideInactive = true;
  table->transform()->GetChild(1)->gameObject()->SetActive(false);
  Frame();
  EXPECT_EQ(table->transform()->GetChild(2)->localPosition(), Vector3(10 + 15, -1, 0));
}

}  // namespace
}  // namespace toolkit
