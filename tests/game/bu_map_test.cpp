// The battle map from real Lua on the host's main state: "InitCombatUnits", the
// shared occupancy array, the variables and settings, and the two questions the map
// asks its table.
#include "game/battle/bu_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/battle/bu_map_view.h"
#include "platform/script/array.h"
#include "platform/script/script_error.h"
#include "tests/game/game_fixture.h"

namespace orlith {
namespace {

// Runs Lua snippets against a live BU_Map and checks both sides: what the script reads back, and
// what the C++ object holds afterwards. The fixture puts two globals into the Lua state, `map`,
// which is also kept in `map_`, and `dead`, whose object is already destroyed. Run executes a
// chunk, Eval compares a result as text and ErrorOf compares the message of a refused call.
// Globals set by one chunk, such as `units`, are read by later chunks of the same test, so the
// order of the chunks matters.
class BattleMap : public test::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StartWithEntry("");
    // A fatal failure inside a helper returns only from that helper, so SetUp has to stop here
    // itself before it uses the Lua state.
    if (HasFatalFailure()) return;
    map_ = engine::GameObject::Create("Map")->AddComponent<BU_Map>();
    SetGlobal("map", map_.Get());
    engine::Ref<BU_Map> dead = engine::GameObject::Create("Dead")->AddComponent<BU_Map>();
    SetGlobal("dead", dead.Get());  // pushed while it lives, then destroyed
    dead->gameObject()->DestroyImmediate();
  }

  engine::Ref<BU_Map> map_;
};

// A wrong argument count, nil and a destroyed map all give the same argument message, while a
// value of another type is named in a type error. The destroyed map must therefore be told apart
// from a live one even though its Lua value still exists.
TEST_F(BattleMap, InitCombatUnitsTakesOneLiveMap) {
  const std::string invalid = "invalid arguments to method: BU_Map.InitCombatUnits";
  struct Case {
    const char* call;
    std::string error;  // empty: it succeeds
  };
  const Case cases[] = {
      {"BU_Map.InitCombatUnits()", invalid},
      {"BU_Map.InitCombatUnits(map)", ""},
      {"BU_Map.InitCombatUnits(map, map)", invalid},
      {"BU_Map.InitCombatUnits(nil)", invalid},
      {"BU_Map.InitCombatUnits(dead)", invalid},
      {"BU_Map.InitCombatUnits(3)", "BU_Map expected, got number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    if (c.error.empty()) {
      // The case's call text is extended to read the returned array's length, so the call runs
      // once, inside Eval. The 741 also pins the default width of 57 and height of 13, since
      // nothing here sets them.
      EXPECT_EQ(Eval(c.call + std::string(".length")), "741");  // 57 x 13 zeros
    } else {
      EXPECT_EQ(ErrorOf(c.call), c.error);
    }
  }
}

// Indices are zero-based, so 0 and 740 are the first and last of the 741 cells, and marking both
// shows that a later clear covers the whole array.
TEST_F(BattleMap, TheArrayIsSharedClearedInPlaceAndNeverResized) {
  Run(R"(
    units = BU_Map.InitCombatUnits(map)
    units[0], units[740] = 3, 2
  )");
  ASSERT_TRUE(map_->combatUnits);
  EXPECT_EQ(map_->combatUnits->items[0], 3);  // the scripts write the map's own array
  EXPECT_EQ(map_->combatUnits->items[740], 2);
  EXPECT_EQ(Eval("rawequal(map.combatUnits, units) and rawequal(map.combatUnits, map.combatUnits)"), "true");
  // The new width would give 10 x 13 = 130 cells, but an array is already attached: the call
  // zeroes it and hands back the same object at its old length.
  Run(R"(
    map.width = 10
    again = BU_Map.InitCombatUnits(map)
  )");
  EXPECT_EQ(Eval("rawequal(again, units)"), "true");
  EXPECT_EQ(Eval("units.length .. ' ' .. units[0] .. ' ' .. units[740]"), "741 0 0");  // seen through the earlier reference
  // Detaching the array is what lets the next call use the changed width.
  Run("map.combatUnits = nil");
  EXPECT_EQ(Eval("map.combatUnits"), "nil");
  EXPECT_EQ(Eval("BU_Map.InitCombatUnits(map).length"), "130");  // made anew from 10 x 13
  EXPECT_EQ(Eval("units.length"), "741");  // the old one is the scripts' still
}

// The product used to be an int: 65536 x 65536 came out 0 and made an empty grid.
TEST_F(BattleMap, AProductOutOfRangeFailsAndLeavesTheArray) {
  struct Case {
    int32_t width, height;
    const char* cells;  // empty: refused
  };
  // The limit is 1024 x 1024 = 1048576 cells. One more column, 1025 x 1024 = 1049600, is refused,
  // and so is 2147483647 x 2, which does not fit 32 bits. A zero side is a valid, empty grid, but
  // a negative product such as -3 x 5 is not.
  const Case cases[] = {
      {-3, 5, ""}, {65536, 65536, ""}, {1025, 1024, ""}, {2147483647, 2, ""}, {1024, 1024, "1048576"}, {0, 13, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    // Each case starts without an array, because an attached one would be cleared and returned
    // whatever the new sides are. The 0 x 13 case, for example, would otherwise get back the
    // 1048576 cells of the case before it.
    Run("map.combatUnits = nil map.width = " + std::to_string(c.width) + " map.height = " + std::to_string(c.height));
    // This tests the first character, not the number: "0" is a non-empty string, so the 0 x 13
    // case counts as a success.
    if (*c.cells) {
      EXPECT_EQ(Eval("BU_Map.InitCombatUnits(map).length"), c.cells);
    } else {
      EXPECT_EQ(ErrorOf("BU_Map.InitCombatUnits(map)"),
                "BU_Map.InitCombatUnits: " + std::to_string(c.width) + " x " + std::to_string(c.height) +
                    " is no cell count from 0 to 1048576");
      EXPECT_EQ(Eval("map.combatUnits"), "nil");
    }
  }
}

// A Lua table is converted once, at the assignment, so the later t[1] = 9 does not reach the map.
// The table's element 1 becomes the array's element 0, which still reads 1.
TEST_F(BattleMap, ATableIsCopiedAndANativeArrayShared) {
  Run(R"(
    t = {1, 2, 3}
    map.combatUnits = t
    t[1] = 9
  )");
  EXPECT_EQ(Eval("map.combatUnits[0] .. ' ' .. map.combatUnits.length"), "1 3");
  // PushArray leaves the new array on the Lua stack, and lua_setglobal pops it again while giving
  // it a name.
  script::PushArray(L(), std::vector<int32_t>{4, 5});
  lua_setglobal(L(), "shared");
  Run(R"(
    map.combatUnits = shared
    shared[1] = 8
  )");
  ASSERT_TRUE(map_->combatUnits);
  EXPECT_EQ(map_->combatUnits->items[1], 8);
  EXPECT_EQ(Eval("rawequal(map.combatUnits, shared)"), "true");
  // Only arrays of exactly int32 elements are shared; table elements must be numbers.
  script::PushArray(L(), std::vector<float>{1});
  lua_setglobal(L(), "floats");
  // Both element types are spelled number[] in the message, so the text reads the same on both
  // sides although the float array is refused.
  EXPECT_EQ(ErrorOf("map.combatUnits = floats"), "number[] expected, got number[]");
  // The first element is valid and the second is not. The check that follows shows that the
  // conversion finishes before the map's array is replaced, so a bad element cannot leave half a
  // table behind.
  EXPECT_EQ(ErrorOf("map.combatUnits = {1, 'x'}"), "number expected, got string");
  EXPECT_EQ(map_->combatUnits->items[1], 8);  // a refused write leaves the array
}

// Number writes go through an integer conversion that drops the fraction: -3.5 becomes -3, where
// rounding down would give -4. Object fields hand back the same Lua value that was stored, which
// is why rawequal is enough to compare them.
TEST_F(BattleMap, VariablesConvertReadThroughAnyValueAndCheckTheirWrites) {
  engine::Ref<BU_MapView> view = engine::GameObject::Create("View")->AddComponent<BU_MapView>();
  SetGlobal("view", view.Get());
  SetGlobal("hero", engine::GameObject::Create("Hero").Get());
  Run(R"(
    map.tilt = 45.9
    map.width = -3.5
    map.height = 2.9
    map.view = view
    map.atkHero = hero
    map.origin = Vector2.New(2, 3)
    map.active = true
  )");
  EXPECT_EQ(map_->tilt, 45.0f);  // the integer conversion, kept as a float
  EXPECT_EQ(map_->width, -3);    // truncated toward zero
  EXPECT_EQ(map_->height, 2);
  EXPECT_EQ(map_->view.Get(), view.Get());
  EXPECT_TRUE(map_->active);
  EXPECT_EQ(Eval("map.tilt .. ' ' .. map.width .. ' ' .. map.height"), "45 -3 2");
  EXPECT_EQ(Eval("rawequal(map.view, view) and rawequal(map.atkHero, hero)"), "true");
  EXPECT_EQ(Eval("map.origin.x + map.origin.y"), "5");
  // These three were not written above, so the line pins their starting values: no occupancy array
  // exists until InitCombatUnits or an assignment provides one.
  EXPECT_EQ(Eval("map.size.x .. ' ' .. tostring(map.prefabSoldier) .. ' ' .. tostring(map.combatUnits)"),
            "1 nil nil");
  // Reading a field through a destroyed map gives nil instead of raising an error, for numbers and
  // objects alike.
  EXPECT_EQ(Eval("dead.view == nil and dead.width == nil and dead.combatUnits == nil"), "true");

  struct Case {
    const char* write;
    const char* error;
  };
  const Case cases[] = {
      {"map.view = hero", "BU_MapView expected, got GameObject"},
      {"map.active = 1", "boolean expected, got number"},
      {"map.origin = 5", "Vector2 expected, got number"},
      {"map.tilt = 'steep'", "number expected, got string"},
      {"map.uiRoot = view", "GameObject expected, got BU_MapView"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.write);
    EXPECT_EQ(ErrorOf(c.write), c.error);
  }
  // Nil is accepted for an object field and clears the reference, unlike a value of the wrong
  // type.
  Run("map.view = nil");
  EXPECT_FALSE(map_->view.Live());
}

TEST_F(BattleMap, SettingsAreProcessWideIntegers) {
  Run("BU_Map.SkillHeadDepth = 7.8");
  EXPECT_EQ(BU_Map::SkillHeadDepth, 7);
  EXPECT_EQ(Eval("BU_Map.SkillHeadDepth .. ' ' .. BU_Map.SkillSkyDepth .. ' ' .. BU_Map.FightSpace"), "7 600 6");
  EXPECT_EQ(ErrorOf("BU_Map.SkillFootDepth = 'low'"), "number expected, got string");
  EXPECT_EQ(BU_Map::SkillFootDepth, 3);
  // The setting is static and outlives the fixture, so the starting value has to be put back or
  // later tests in the same process would read 7.
  BU_Map::SkillHeadDepth = 400;
}

// The functions are looked up in the table at the time of the call, so adding or replacing them on
// the same `grid` takes effect at once. They are declared with a colon and so expect the table
// itself as their first argument. Point (4, 5) gives (4 / 2, 5 + 1) = (2, 6), and row 2 gives
// 20.5, which is cut to 20.
TEST_F(BattleMap, TheTableAnswersWhereAPointLiesAndWhichDepthARowHas) {
  EXPECT_EQ(map_->InversePosition({4, 5}), engine::Vector2(0, 0));  // no table
  EXPECT_EQ(map_->GetDepth(2), 0);
  Run(R"(
    grid = {}
    map.luaTable = grid
  )");
  EXPECT_EQ(map_->InversePosition({4, 5}), engine::Vector2(0, 0));  // no function: the zero value
  EXPECT_EQ(map_->GetDepth(2), 0);
  Run(R"(
    function grid:InversePosition(p) return Vector2.New(p.x / 2, p.y + 1) end
    function grid:GetDepth(row) return row * 10 + 0.5 end
  )");
  EXPECT_EQ(map_->InversePosition({4, 5}), engine::Vector2(2, 6));
  EXPECT_EQ(map_->GetDepth(2), 20);
  // The stack height is taken before the two failing calls and compared after them, because an
  // exception that skipped the clean-up would leave values on the Lua stack.
  const int top = lua_gettop(L());
  Run(R"(
    function grid:InversePosition(p) return 3 end
    function grid:GetDepth(row) error("no row " .. row) end
  )");
  EXPECT_THROW(map_->InversePosition({4, 5}), script::ScriptError);
  // The message is searched rather than compared whole, since Lua's error() puts the chunk's
  // position in front of the text.
  try {
    map_->GetDepth(7);
    ADD_FAILURE() << "no error";
  } catch (const script::ScriptError& e) {
    EXPECT_NE(std::string(e.Message()).find("no row 7"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(lua_gettop(L()), top);
}

TEST_F(BattleMap, ObjectRulesCompareAndNameTheMap) {
  EXPECT_EQ(Eval("map == map"), "true");
  EXPECT_EQ(Eval("dead == map"), "false");
  EXPECT_NE(Eval("map").find("Map"), std::string::npos) << Eval("map");
  EXPECT_EQ(Eval("dead"), "null");
}

}  // namespace
}  // namespace orlith
