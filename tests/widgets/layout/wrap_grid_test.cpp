// The wrap grid on both faces (canvas UIWrapGrid, widget NUIWrapGrid) from one table
// each: cells per line, margins, pool, stretching, content length, direction, the
// wrap hysteresis and the fit space; and the geometry's own properties.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "face_name.h"
#include "layout_rig.h"
#include "ui/wrap/ui_wrap_grid.h"
#include "widgets/layout/nui_wrap_grid.h"

namespace orlith::test {
namespace {

using GridRig = LayoutRig<UIWrapGrid, NUIWrapGrid>;

class WrapGrid : public ::testing::TestWithParam<Face> {};

TEST_P(WrapGrid, LinesPoolStretchAndContentOfAVerticalGrid) {
  struct Case {
    const char* name;
    int32_t perLineAsked;
    float pivot;
    Vector2 view;
    float maxHeight;
    int32_t poolAsked;
    int32_t perLine;
    float firstX;     // centre of item 0 across
    int32_t pool;
    float step;       // along, after stretching
    float itemHeight; // the placed item's height
  };
  const Case cases[] = {
      {"fit 3, 20 either side", 0, 0.5f, {640, 1000}, 0, 8, 3, 120, 21, 200, 100},
      {"fit at most 2", -2, 0.5f, {640, 1000}, 0, 8, 2, 220, 14, 200, 100},
      {"fixed 5, wider than the view", 5, 0.5f, {640, 1000}, 0, 8, 5, -80, 35, 200, 100},
      {"all 40 after the line", 0, 0, {640, 1000}, 0, 8, 3, 100, 21, 200, 100},
      {"all 40 before the line", 0, 1, {640, 1000}, 0, 8, 3, 140, 21, 200, 100},
      {"a pool of 30 is within 21..42", 0, 0.5f, {640, 1000}, 0, 30, 3, 120, 30, 200, 100},
      {"a pool of 50 is above 42", 0, 0.5f, {640, 1000}, 0, 50, 3, 120, 21, 200, 100},
      {"stretched to the view / 4", 0, 0.5f, {640, 900}, -1, 8, 3, 120, 21, 225, 225},
      {"stretched to the maximum", 0, 0.5f, {640, 900}, 210, 8, 3, 120, 21, 210, 210},
      {"a maximum beyond the room", 0, 0.5f, {640, 900}, 300, 8, 3, 120, 21, 200, 100},
      {"one per line: the whole view", 1, 0.5f, {640, 900}, -1, 8, 1, 320, 8, 900, 900},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GridRig g(GetParam(), c.view, false);
    g.With([&](auto& grid) {
      grid.set_gridCountPerLine(c.perLineAsked);
      grid.set_layoutPivot(c.pivot);
      grid.set_cellMaxHeight(c.maxHeight);
    });
    g.Start(10, c.poolAsked);
    g.With([&](auto& grid) {
      EXPECT_EQ(grid.curCountPerLine(), c.perLine);
      EXPECT_FLOAT_EQ(grid.cellSize().y, c.step);
    });
    EXPECT_EQ(g.view().itemCount(), c.pool);
    engine::GameObject* first = g.view().GetItem(0);
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(g.Centre(first).x, c.firstX);
    EXPECT_FLOAT_EQ(g.Centre(first).y, -c.step / 2);
    EXPECT_FLOAT_EQ(g.Size(first).y, c.itemHeight);
    EXPECT_FLOAT_EQ(g.Size(first).x, 100);  // never stretched across here
    // 10 items: ceil(10 / per line) lines (10 at 3 per line: 4 cells long).
    const int32_t lines = c.perLine < 2 ? 10 : (10 + c.perLine - 1) / c.perLine;
    EXPECT_FLOAT_EQ(g.rig().Content().height, std::max(lines * c.step, c.view.y));
  }
}

TEST_P(WrapGrid, ANegativeCellWidthRunsFromTheRightEndAndStartsThere) {
  GridRig g(GetParam(), {600, 640}, true);
  g.With([](auto& grid) { grid.set_cellWidth(-200); });
  g.Start(30);
  // 3 cells per column, 10 columns: the content is 2000 long, the view at its right end.
  EXPECT_FLOAT_EQ(g.rig().Content().width, 2000);
  EXPECT_FLOAT_EQ(g.view().ScrollLocalPosition(), -600);
  struct Expect {
    int32_t index;
    Vector2 centre;
  };
  for (const Expect& e : {Expect{0, {-100, -120}}, Expect{2, {-100, -520}}, Expect{3, {-300, -120}}}) {
    SCOPED_TRACE(e.index);
    engine::GameObject* item = g.view().GetItem(e.index);
    ASSERT_NE(item, nullptr);
    EXPECT_FLOAT_EQ(g.Centre(item).x, e.centre.x);
    EXPECT_FLOAT_EQ(g.Centre(item).y, e.centre.y);
  }
  // The window reaches the line past the view's far (left) edge, plus one.
  EXPECT_EQ(g.view().viewEnd(), 3 * 4);
}

TEST_P(WrapGrid, AMoveBelowAQuarterCellKeepsTheWindowUnlessForced) {
  // One 40-unit row a line in a 100-unit view; the window ends at k x floor(f),
  // f = 1 - (origin + s) / 40 with origin -20.
  GridRig g(GetParam(), {100, 100}, false);
  g.With([](auto& grid) {
    grid.set_cellWidth(100);
    grid.set_cellHeight(40);
  });
  g.Start(20);
  struct Step {
    float s;
    int32_t viewEnd;
  };
  const Step steps[] = {
      {-136, 4},  // f = 4.9
      {-145, 4},  // f = 5.125, but only 9 from the last evaluation
      {-147, 5},  // 11 from it
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.s);
    g.ScrollLocal(st.s);
    g.Frames(2);
    EXPECT_NEAR(g.view().ScrollLocalPosition(), st.s, 1e-3);
    EXPECT_EQ(g.view().viewEnd(), st.viewEnd);
  }
  g.ScrollLocal(-175);  // f = 5.875
  g.Frames(2);
  g.ScrollLocal(-182);  // f = 6.05, 7 from the last evaluation
  g.Frames(2);
  EXPECT_EQ(g.view().viewEnd(), 5);
  g.holder.Resize(21);
  g.view().set_realCount(21);  // forces the wrap
  g.Frames(2);
  EXPECT_EQ(g.view().viewEnd(), 6);
}

// The canvas grid asks for a bounds pass, and only when stretched, so the new gap
// shows at the next placing; the widget grid re-places at once.
TEST_P(WrapGrid, AFitSpaceShowsWhenItemsAreNextPlaced) {
  const bool canvas = GetParam() == Face::Canvas;
  struct Case {
    const char* name;
    float maxHeight;
    Vector2 fit;
    WrapCore::ChangeFlag flag;
    float heightNextFrame;
  };
  using Flag = WrapCore::ChangeFlag;
  const Case cases[] = {
      {"stretched", -1, {10, 20}, canvas ? Flag::Bounds : Flag::Layout, canvas ? 225.0f : 205.0f},
      {"not stretched", 0, {10, 20}, canvas ? Flag::None : Flag::Layout, 100},
      {"a change below the threshold", -1, {0, 9e-6f}, Flag::None, 225},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GridRig g(GetParam(), {640, 900}, false);
    g.With([&](auto& grid) { grid.set_cellMaxHeight(c.maxHeight); });
    g.Start(10);
    g.With([&](auto& grid) { grid.set_cellFitSpace(c.fit); });
    EXPECT_EQ(g.view().changeFlag(), c.flag);
    g.Frames(2);
    EXPECT_FLOAT_EQ(g.Size(g.view().GetItem(1)).y, c.heightNextFrame);
    g.view().MarkLayoutChanged();
    g.Frames(2);
    const bool applied = wrap::FitSpaceChanged({}, c.fit);
    EXPECT_FLOAT_EQ(g.Size(g.view().GetItem(1)).y, c.maxHeight < 0 ? 225 - (applied ? c.fit.y : 0) : 100);
  }
}

INSTANTIATE_TEST_SUITE_P(BothFaces, WrapGrid, ::testing::Values(Face::Canvas, Face::Widget), FaceName);

TEST(WrapGeometry, CountsAndTargetsHoldToTheIntRange) {
  wrap::GridConfig config;
  config.cellWidth = 1;
  config.cellHeight = 1;
  config.gridCountPerLine = std::numeric_limits<int32_t>::min();
  EXPECT_EQ(wrap::GridCountPerLine(config, {1e12f, 1e12f}, false, 0), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(wrap::GridPoolNeed(3, 1e12f, 1), std::numeric_limits<int32_t>::max());
  EXPECT_FALSE(wrap::PoolNeedReplaces(std::numeric_limits<int32_t>::max(), 1 << 30));  // not above twice
  EXPECT_TRUE(wrap::PoolNeedReplaces(std::numeric_limits<int32_t>::max(), (1 << 30) - 1));
  wrap::GridCells cells;
  cells.cellSize = {1, 1e-30f, 1, 1};
  cells.countPerLine = 1000;
  EXPECT_EQ(wrap::GridWrapTarget(cells, config, false, {10, 10}, -1e30f), std::numeric_limits<int32_t>::max());
  // A zero step divides nothing.
  cells.cellSize = {0, 0, 0, 0};
  EXPECT_EQ(wrap::GridAlignIndex(cells, false, 50), 0);
  const wrap::TagPlace tag{4, 100, 2};
  EXPECT_EQ(wrap::TagAlignIndex(cells, true, 50, &tag), 0);
}

}  // namespace
}  // namespace orlith::test
