// The recycling grid from real Lua on the host's main state: a LuaCmp table as its
// driver (with and without transferSelf), "items", "realCount", Insert, Remove and
// AlignItem, and the argument rules.

#include <gtest/gtest.h>

#include <string>

#include "components/core/lua_cmp.h"
#include "game/grid/nui_wrap_grid_old.h"
#include "platform/engine/log.h"
#include "platform/toolkit/scroll/scroll_view.h"
#include "tests/game/game_fixture.h"

namespace orlith {
namespace {

// Each test runs Lua chunks against three globals, grid, cell and cmp, set up here. The driver is
// a plain table placed in cmp.luaTable, and the grid reaches it through grid.luaCmp; frames must
// then be stepped before rows appear.
class GridLua : public test::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StartWithEntry("");
    // A fatal assertion inside StartWithEntry() only leaves that function, so SetUp() has to stop
    // by itself before using the Lua state.
    if (HasFatalFailure()) return;
    engine::Ref<engine::GameObject> p = engine::GameObject::Create("panel");
    toolkit::Panel* panel = p->AddComponent<toolkit::Panel>().Get();
    panel->set_clipping(toolkit::Clipping::SoftClip);
    // The view is 500 high and the cells set below are 100 high, so five rows fit in it.
    panel->set_baseClipRegion({0, 0, 100, 500});
    p->AddComponent<toolkit::ScrollView>()->movement = toolkit::ScrollView::Movement::Vertical;
    engine::Ref<engine::GameObject> g = engine::GameObject::Create("grid");
    g->transform()->SetParent(p->transform(), false);
    grid_ = g->AddComponent<NUIWrapGridOld>();
    cell_ = engine::GameObject::CreateTemplate("Cell");
    cell_->AddComponent<toolkit::Widget>();
    cmp_ = engine::GameObject::Create("driver")->AddComponent<LuaCmp>();
    SetGlobal("grid", grid_.Get());
    SetGlobal("cell", cell_.Get());
    SetGlobal("cmp", cmp_.Get());
    Run(R"(
      grid.gridWidth = 100
      grid.gridHeight = 100
      grid.orginAlign = NUIWrapGridOld.Align.Head
      grid.itemPrefab = cell
    )");
  }
  // 1/64 is exact in binary, so the summed frame times carry no rounding error from the step.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) player_.Step(1.0f / 64);
  }
  // "row:name ..." over grid.items, ascending.
  std::string Items() {
    // pairs() has no fixed order, hence the sort. The result goes through a global because the
    // chunk's locals are gone when C++ reads it.
    Run(R"(
      local t, keys = grid.items, {}
      for k in pairs(t) do keys[#keys + 1] = k end
      table.sort(keys)
      local out = {}
      for _, k in ipairs(keys) do out[#out + 1] = k .. ':' .. t[k].name end
      __items = table.concat(out, ' ')
    )");
    return Global("__items");
  }

  engine::Ref<NUIWrapGridOld> grid_;
  engine::Ref<engine::GameObject> cell_;
  engine::Ref<LuaCmp> cmp_;
};

TEST_F(GridLua, ATableDrivesTheGridWithAndWithoutTransferSelf) {
  for (const bool transfer : {false, true}) {
    SCOPED_TRACE(transfer);
    // Spliced into the Lua parameter lists below: with transferSelf on, the grid comes first,
    // before the item and the row, and the script asserts that it is the same object as the
    // global.
    const std::string self = transfer ? "g, " : "";
    Run("grid.transferSelf = " + std::string(transfer ? "true" : "false"));
    // The request callback grants rows once, raising the count to 3 and returning true, and
    // refuses after that. Setting needReset makes the second pass start afresh instead of keeping
    // the first pass's rows.
    Run(R"(
      drv = { rows = 3, asked = 0, aligned = -1 }
      function drv:OnWrapGridInitItem()" + self + R"(item, row)
        assert(item ~= nil and type(row) == 'number')
        )" + (transfer ? "assert(g == grid)" : "") + R"(
        item.name = 'r' .. row
        return true
      end
      function drv:OnWrapGridRequestCount()" + (transfer ? "g" : "") + R"()
        self.asked = self.asked + 1
        if grid.realCount < self.rows then grid.realCount = self.rows return true end
        return false
      end
      function drv:OnWrapGridAlignItem()" + self + R"(row) self.aligned = row end
      cmp.luaTable = drv
      grid.luaCmp = cmp
      grid.needReset = true
    )");
    Frames(1);
    EXPECT_EQ(Eval("grid.viewEnd"), "1");  // row 0 in the step that asked for rows
    Frames(6);
    EXPECT_EQ(Items(), "0:r0 1:r1 2:r2");
    EXPECT_EQ(Eval("drv.asked >= 2"), "true");  // then refused: the window rests at 3
    Run("grid.alignItem = true");
    // Switching alignment on is enough to report: in a 500-high view the centre lies 250 down, in
    // the middle of row 2, which covers 200 to 300.
    EXPECT_EQ(Eval("drv.aligned"), "2");
    EXPECT_EQ(Eval("grid.alignItemIndex"), "2");
  }
}

TEST_F(GridLua, ItemsIsANewTableOfTheWindowAndRefusesOtherReceivers) {
  EXPECT_EQ(Items(), "");
  Run(R"(
    drv = {}
    function drv:OnWrapGridInitItem(item, row) item.name = 'r' .. row return true end
    cmp.luaTable = drv
    grid.luaCmp = cmp
  )");
  // The count is written after this frame, once the grid has set itself up.
  Frames(1);
  Run("grid.realCount = 20");
  Frames(10);
  // Only 7 of the 20 rows have objects: the five that fit in the view and two beyond it.
  EXPECT_EQ(Items(), "0:r0 1:r1 2:r2 3:r3 4:r4 5:r5 6:r6");
  EXPECT_EQ(Eval("rawequal(grid.items, grid.items)"), "false");
  // This clears an entry in a temporary table only; the next read builds another from the grid, so
  // row 3 is still there.
  Run("grid.items[3] = nil");
  EXPECT_EQ(Eval("grid.items[3].name"), "r3");
  EXPECT_EQ(ErrorOf("grid.items = {}").empty(), false);
}

TEST_F(GridLua, EditsAndAlignmentFromScripts) {
  Run(R"(
    drv = {}
    function drv:OnWrapGridInitItem(item, row) item.name = 'r' .. row return true end
    cmp.luaTable = drv
    grid.luaCmp = cmp
  )");
  Frames(1);
  Run("grid.realCount = 20");
  Frames(10);
  // The count defaults to 1 when left out, so this adds 1 + 3 rows: 20 becomes 24. The removals
  // below take 1 + 2 and leave 21.
  Run("grid:Insert(2) grid:Insert(0, 3)");
  EXPECT_EQ(Eval("grid.realCount"), "24");
  Run("grid:Remove(1) grid:Remove(0, 2)");
  EXPECT_EQ(Eval("grid.realCount"), "21");
  EXPECT_EQ(Eval("grid:GetItem(1) ~= nil"), "true") << Eval("grid.viewEnd");
  // Remove also takes a row's object and returns whether it removed one. nil and the template,
  // which is no row of the grid, give false and leave the count at 20.
  EXPECT_EQ(Eval("grid:Remove(grid:GetItem(1))"), "true");
  EXPECT_EQ(Eval("grid:Remove(nil)"), "false");
  EXPECT_EQ(Eval("grid:Remove(cell)"), "false");
  EXPECT_EQ(Eval("grid.realCount"), "20");
  // A negative count is clamped to 0 rather than refused.
  Run("grid.realCount = -3");
  EXPECT_EQ(Eval("grid.realCount"), "0");
  Run("grid.realCount = 20");
  Frames(30);
  // Nothing is checked afterwards; the point is that both forms, with a row and with no argument,
  // are accepted without a script error.
  Run("grid:AlignItem(5) grid:AlignItem()");
  const std::string bad = "invalid arguments to method: NUIWrapGridOld.";
  // A wrong type, too few and too many arguments all end in the same message, since no overload
  // matches. A property write instead names the type it expected.
  EXPECT_EQ(ErrorOf("grid:Insert('x')"), bad + "Insert");
  EXPECT_EQ(ErrorOf("grid:Remove()"), bad + "Remove");
  EXPECT_EQ(ErrorOf("grid:Remove(1, 2, 3)"), bad + "Remove");
  EXPECT_EQ(ErrorOf("grid.holder = cell"), "NUIWrapGridOld.holder: NUIWrapGridHolder expected, got userdata");
}

TEST_F(GridLua, FillResultsAreCheckedBooleans) {
  // Capturing starts before the driver is attached, so no exception from a fill is missed.
  engine::LogCapture log;
  Run(R"(
    drv = {}
    function drv:OnWrapGridInitItem(item, row) end
    cmp.luaTable = drv
    grid.luaCmp = cmp
  )");
  Frames(1);
  Run("grid.realCount = 5");
  Frames(2);
  EXPECT_GE(log.Count(engine::LogType::Exception), 1);  // nothing returned: a script error, logged by the frame loop
  EXPECT_EQ(Eval("grid.viewEnd"), "0");
  // No fill function: the fill fails and nothing shows.
  Run("drv.OnWrapGridInitItem = nil grid.needReset = true");
  // The reset has to run before the count is written again; the 20 frames that follow give the
  // grid time to retry, and the view end must still be 0.
  Frames(1);
  Run("grid.realCount = 5");
  Frames(20);
  EXPECT_EQ(Eval("grid.viewEnd"), "0");
}

}  // namespace
}  // namespace orlith
