// Script tables of an object's script components, class filters and idle components.

#include <gtest/gtest.h>

#include <string>

#include "tests/components/extend/extend_fixture.h"

namespace orlith {
namespace {

using test::ExtendTest;

// The scripts' class test: a table is of a class when its `class` field is it.
constexpr const char* kIs = "function(t, class) calls = (calls or 0) + 1 return rawget(t, 'class') == class end";

class ExtendTables : public ExtendTest {
 protected:
  void SetUp() override {
    ExtendTest::SetUp();
    Run("A = {} B = {}");
  }
};

TEST_F(ExtendTables, GetCmpLuaFindsTablesWithAndWithoutAClass) {
  engine::GameObject* go = Go("go");
  Add<engine::BoxCollider>(go, "box");
  LuaCmp* unbound = Add<LuaCmp>(go, "unbound");
  Bind(Add<LuaCmp>(go, "a"), "{name = 'a', class = A}");
  Bind(Add<LuaContainer>(go, "b"), "{name = 'b', class = B}");
  (void)unbound;
  engine::GameObject* pair = Go("pair");
  Add<LuaCmp>(pair);
  Bind(Add<LuaCmp>(pair), "{name = 'second'}");
  // Without a class test, a class table is refused even on an object with no script component.
  Go("bare");
  EXPECT_EQ(ErrorOf("bare:GetCmpLua(A)"), "GetCmpLua(GameObject/Component, LuaTable class = null), class.is missing");
  SetClassTest(kIs);
  struct Case {
    std::string expr;
    std::string text;
  };
  const Case cases[] = {
      {"go:GetCmpLua().name", "a"},
      {"go.cmpLua.name", "a"},
      {"b.cmpLua.name", "b"},  // the receiver first
      {"box.cmpLua.name", "a"},
      {"go:GetCmpLua(3).name", "a"},  // not a table: no filter
      {"go:GetCmpLua(B).name", "b"},
      {"a:GetCmpLua(B).name", "b"},
      {"go:GetCmpLua({})", "nil"},
      {"go:GetCmpLua(nil, tContainer).name", "b"},
      {"bare:GetCmpLua()", "nil"},
      {"bare:GetCmpLua(A)", "nil"},
      {"#go:GetCmpLuas()", "2"},
      {"go:GetCmpLuas()[2].name", "b"},
      {"#go:GetCmpLuas(B)", "1"},
      {"go:GetCmpLuas(B)[1].name", "b"},
      {"go:GetCmpLuas({})", "nil"},
      {"bare:GetCmpLuas()", "nil"},
      {"#pair:GetCmpLuas()", "1"},  // the unbound one is skipped; the entry is at 1
      {"pair:GetCmpLuas()[1].name", "second"},
      {"#go:GetCmpLuas(nil, tContainer)", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    EXPECT_EQ(Text(c.expr), c.text);
  }
  // A filtered receiver is tested once first and again in the walk.
  Run("calls = 0; local t = b:GetCmpLua(B)");
  EXPECT_EQ(Number("calls"), 1);
  Run("calls = 0; local t = a:GetCmpLua(B)");
  EXPECT_EQ(Number("calls"), 3);
}

TEST_F(ExtendTables, ClassTestFailuresAndMisuseBecomeScriptErrors) {
  engine::GameObject* go = Go("go");
  Add<engine::BoxCollider>(go);
  Bind(Add<LuaCmp>(go, "a"), "{name = 'a'}");
  Bind(Add<LuaCmp>(go, "b"), "{name = 'b'}");
  const std::string lua = "GetCmpLua(GameObject/Component, LuaTable class = null)";
  const std::string luas = "GetCmpLuas(GameObject/Component, LuaTable class = null)";
  SetClassTest("function(t) error('no class for ' .. t.name, 0) end");
  EXPECT_EQ(ErrorOf("go:GetCmpLua({})"), "no class for a");
  EXPECT_EQ(ErrorOf("go:GetCmpLuas({})"), "no class for a");
  EXPECT_EQ(ErrorOf("b:GetCmpLua({})"), "no class for b");  // the receiver's own test
  // A class test that uses a list-based function changes the list under the walk.
  SetClassTest("function(t) local all = go:GetCmps('Engine.BoxCollider') return false end");
  EXPECT_EQ(ErrorOf("go:GetCmpLua({})"), lua + ", the class test used the component list while it was walked");
  EXPECT_EQ(ErrorOf("go:GetCmpLuas({})"), luas + ", the class test used the component list while it was walked");
  SetClassTest("function(t) return go:GetCmpLua() ~= nil end");
  EXPECT_EQ(ErrorOf("go:GetCmpLua({})"), lua + ", the class test used the component list while it was walked");
  // The receiver-first test runs before the list is in use.
  SetClassTest("function(t) go:GetCmps('Engine.BoxCollider') return true end");
  EXPECT_EQ(Text("b:GetCmpLua({}).name"), "b");
  // Position 3 must be a kind of LuaCmp: no unchecked cast, no null type for the engine.
  EXPECT_EQ(ErrorOf("go:GetCmpLua(nil, tCollider)"),
            lua + " arg 3 must be LuaCmp or a type derived from it, got Engine.BoxCollider");
  EXPECT_EQ(ErrorOf("go:GetCmpLua(nil, nil)"), lua + " arg 3 must be LuaCmp or a type derived from it, got nil");
  EXPECT_EQ(ErrorOf("go:GetCmpLuas(nil, tTransform)"),
            luas + " arg 3 must be LuaCmp or a type derived from it, got Engine.Transform");
}

TEST_F(ExtendTables, GetIdleLuaCmpFindsOrMakesUnboundComponents) {
  engine::GameObject* go = Go("go");
  Bind(Add<LuaCmp>(go, "bound"), "{}");
  Add<LuaContainer>(go, "idleContainer");
  Add<LuaCmp>(Go("pool"), "idlePlain");
  Go("bare");
  struct Case {
    std::string expr;
    std::string text;
  };
  const Case cases[] = {
      {"idleContainer:GetIdleLuaCmp() == idleContainer", "true"},  // the receiver first
      {"idleContainer:GetIdleLuaCmp(tContainer) == idleContainer", "true"},
      {"idlePlain:GetIdleLuaCmp(tLuaCmp) == idlePlain", "true"},  // before the type check
      {"go:GetIdleLuaCmp()", "nil"},          // exact LuaCmp only, and that one is bound
      {"go:GetIdleLuaCmp(nil) ", "nil"},
      {"go:GetIdleLuaCmp(tContainer) == idleContainer", "true"},
      {"select('#', bare:GetIdleLuaCmp(tContainer, false))", "1"},
      {"bare:GetIdleLuaCmp(tContainer, 1)", "nil"},
      {"bare:GetIdleLuaCmp(tContainer, 'true')", "nil"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    EXPECT_EQ(Text(c.expr), c.text);
  }
  Run("made, fresh = bare:GetIdleLuaCmp(tContainer, true)");
  EXPECT_EQ(Text("fresh"), "true");
  EXPECT_EQ(Text("made == bare.luaC"), "true");
  EXPECT_EQ(Text("bare:GetIdleLuaCmp(tContainer, true) == made"), "true");  // now it is idle and found
  Run("plain, fresh2 = go:GetIdleLuaCmp(nil, true)");
  EXPECT_EQ(Text("fresh2 and plain ~= bound and plain:GetIdleLuaCmp() == plain"), "true");
}

TEST_F(ExtendTables, GetLuaSrfReturnsNothingWithoutData) {
  engine::GameObject* go = Go("go");
  Add<engine::BoxCollider>(go, "box");
  Add<LuaSrf>(go, "srf");
  for (const char* expr : {"go:GetLuaSrf()", "box:GetLuaSrf()", "srf:GetLuaSrf()", "go:GetLuaSrf({})"}) {
    SCOPED_TRACE(expr);
    EXPECT_EQ(Text("select('#', " + std::string(expr) + ")"), "0");
  }
  EXPECT_EQ(Text("go.luaSrf"), "nil");
  Go("bare");
  EXPECT_EQ(Text("select('#', bare:GetLuaSrf())"), "0");
  EXPECT_EQ(Text("select('#', go.GetLuaSrf(3))"), "0");
  EXPECT_EQ(Text("bare.luaSrf"), "nil");
}

}  // namespace
}  // namespace orlith
