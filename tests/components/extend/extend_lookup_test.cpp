// Component lookup, creation and removal on one object, and through children and
// parents, from real Lua.

#include <gtest/gtest.h>

#include <string>

#include "tests/components/extend/extend_fixture.h"

namespace orlith {
namespace {

using test::ExtendTest;

struct Expect {
  std::string expr;
  std::string text;  // tostring of the value
};

class ExtendLookup : public ExtendTest {
 protected:
  void Check(const std::vector<Expect>& rows) {
    for (const Expect& row : rows) {
      SCOPED_TRACE(row.expr);
      EXPECT_EQ(Text(row.expr), row.text);
    }
  }
};

TEST_F(ExtendLookup, OneObjectsComponents) {
  engine::GameObject* go = Go("go");
  Add<engine::BoxCollider>(go, "box");
  Add<LuaCmp>(go, "first");
  Add<LuaCmp>(go, "second");
  Add<LuaContainer>(go, "container");
  Global("tr", go->transform());
  Go("empty");
  Check({
      {"go:GetCmp('BoxCollider') == box", "true"},
      {"go:GetCmp('Engine.BoxCollider') == box", "true"},
      {"tr:GetCmp('BoxCollider') == box", "true"},
      {"go:GetCmp('Nothing')", "nil"},
      {"go:GetCmp(3 .. '')", "nil"},
      {"go:GetCmp(tLuaCmp) == first", "true"},
      // A component asked for its own exact type is the answer, earlier ones aside.
      {"second:GetCmp(tLuaCmp) == second", "true"},
      {"container:GetCmp(tLuaCmp) == first", "true"},
      {"container:GetCmp(tContainer) == container", "true"},
      {"#go:GetCmps(tLuaCmp)", "3"},
      {"go:GetCmps('Orlith.LuaCmp')[3] == container", "true"},
      {"empty:GetCmps(tLuaCmp)", "nil"},
      {"empty:GetCmps('Engine.BoxCollider')", "nil"},
      // Typed properties.
      {"go.luaCmp == first", "true"},
      {"box.luaCmp == first", "true"},
      {"second.luaCmp == second", "true"},
      {"go.luaC == container", "true"},
      {"first.luaC == container", "true"},
      {"empty.luaCmp", "nil"},
      {"go.widget", "nil"},
      {"luaCmpOf(go) == first", "true"},
  });
  // A plain LuaCmp is no container.
  engine::GameObject* plain = Go("plain");
  Add<LuaCmp>(plain);
  EXPECT_EQ(Text("plain.luaC"), "nil");
}

TEST_F(ExtendLookup, DestroyedReceiversOfTypedPropertiesReadNil) {
  engine::GameObject* go = Go("go");
  Add<LuaCmp>(go);
  LuaCmp* mine = Add<LuaCmp>(Go("other"), "mine");
  engine::BoxCollider* box = Add<engine::BoxCollider>(go, "box");
  Run("goRef = go");
  box->DestroyImmediate();
  mine->DestroyImmediate();
  EXPECT_EQ(Text("luaCmpOf(box)"), "nil");   // a destroyed component
  EXPECT_EQ(Text("box.luaCmp"), "nil");      // read as the property
  EXPECT_EQ(ErrorOf("box:GetCmp(tLuaCmp)"),  // where the functions raise
            "GetCmp(GameObject/Component, string/Type) the first param[BoxCollider] must be GameObject or Component "
            "and alive");
  EXPECT_EQ(Text("luaCmpOf(mine)"), "nil");  // a destroyed T itself
  go->DestroyImmediate();
  EXPECT_EQ(Text("luaCmpOf(goRef)"), "nil");  // a destroyed scene object
}

TEST_F(ExtendLookup, AddCmpAddsEvenASecondOfAKind) {
  engine::GameObject* go = Go("go");
  Run("a = go:AddCmp('Orlith.LuaCmp'); b = go:AddCmp(tLuaCmp)");
  EXPECT_EQ(Text("a ~= b and go:GetCmps(tLuaCmp)[1] == a and go:GetCmps(tLuaCmp)[2] == b"), "true");
  EXPECT_EQ(go->componentCount(), 3);
  EXPECT_EQ(Text("go:AddCmp('Engine.BoxCollider') == go:GetCmp('BoxCollider')"), "true");
}

TEST_F(ExtendLookup, DestroyCountsRequests) {
  engine::GameObject* go = Go("go");
  Add<engine::BoxCollider>(go);
  for (int i = 0; i < 3; ++i) Add<LuaCmp>(go);
  struct Case {
    std::string call;
    std::string results;  // the results joined by ","; empty: none
  };
  const Case cases[] = {
      {"go.DesCmp(nil)", ""},  // the receiver alone is not even looked at
      {"go.DesCmps(3)", ""},
      {"go:DesCmp('Nothing')", ""},
      {"go:DesCmp(true)", ""},
      {"go:DesCmp('Nothing', 'BoxCollider')", "1"},
      {"go:DesCmp(false, {}, 'Nothing')", ""},
      {"go:DesCmps('Orlith.LuaContainer')", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(Text("(function(...) local t = {} for i = 1, select('#', ...) do t[i] = tostring((select(i, ...))) end "
                   "return table.concat(t, ',') .. '' end)(" + c.call + ")"),
              c.results);
  }
  player.Step(0.02f);
  EXPECT_EQ(go->GetComponent<engine::BoxCollider>().Get(), nullptr);
  EXPECT_EQ(Text("go:DesCmps(tLuaCmp)"), "3");
  player.Step(0.02f);
  EXPECT_EQ(go->componentCount(), 1);  // the transform
}

TEST_F(ExtendLookup, DesCmpsWithSeveralTypesAddsUp) {
  engine::GameObject* go = Go("go");
  Add<engine::BoxCollider>(go);
  Add<LuaCmp>(go);
  Add<LuaContainer>(go);
  // The container is counted under both kinds: requests, not destructions.
  EXPECT_EQ(Text("go:DesCmps(tLuaCmp, 3, 'Engine.BoxCollider', tContainer)"), "4");
  player.Step(0.02f);
  EXPECT_EQ(go->componentCount(), 1);
}

TEST_F(ExtendLookup, ChildrenAndParents) {
  // root (box) > mid (box, inactive) > leaf (box); root > side
  engine::GameObject* root = Go("root");
  engine::GameObject* mid = Go("mid", root);
  engine::GameObject* leaf = Go("leaf", mid);
  engine::GameObject* side = Go("side", root);
  Add<engine::BoxCollider>(root, "rootBox");
  Add<engine::BoxCollider>(mid, "midBox");
  Add<engine::BoxCollider>(leaf, "leafBox");
  Add<LuaCmp>(side, "sideCmp");
  Add<LuaContainer>(leaf, "leafContainer");  // only on a grandchild of root
  mid->SetActive(false);
  Global("leafTr", leaf->transform());
  Global("rootTr", root->transform());
  Global("midTr", mid->transform());
  Check({
      // Direct children only, no activity test, never the object itself.
      {"root:GetCmpInChilds(tCollider) == midBox", "true"},
      {"root:GetCmpInChilds('Engine.BoxCollider', false) == midBox", "true"},
      {"select('#', leaf:GetCmpInChilds(tCollider))", "0"},
      // The engine's self-and-descendants search, inactive ones included.
      {"leaf:GetCmpInChilds(tCollider, true) == leafBox", "true"},
      {"mid:GetCmpInChilds(tCollider, true) == midBox", "true"},
      {"root:GetCmpInChilds(tLuaCmp, true) == leafContainer", "true"},  // depth first
      {"select('#', root:GetCmpInChilds(tContainer))", "0"},
      {"root:GetCmpInChilds(tContainer, true) == leafContainer", "true"},
      {"#root:GetCmpsInChilds(tCollider, true)", "3"},
      {"#root:GetCmpsInChilds(tCollider)", "1"},
      {"#root:GetCmpsInChilds(tLuaCmp)", "1"},
      {"#root:GetCmpsInChilds(tContainer)", "0"},  // children without one: an empty table
      {"select('#', leaf:GetCmpsInChilds(tCollider))", "0"},  // no children: nothing
      {"#leaf:GetCmpsInChilds(tCollider, true)", "1"},
      // The parent.
      {"leaf.tparent == midTr", "true"},
      {"root.tparent", "nil"},
      {"leaf:GetParentCmp('BoxCollider') == midBox", "true"},
      {"leaf:GetParentCmp(tCollider) == midBox", "true"},
      {"leaf:GetParentCmp('Light')", "nil"},
      {"root:GetParentCmp(true)", "nil"},  // no parent: nil before position 2 is read
      {"#side:GetParentCmps(tCollider)", "1"},
      {"side:GetParentCmps(tLuaCmp)", "nil"},
      {"root:GetParentCmps(tCollider)", "nil"},
      // Ancestors: from the parent up, with no activity test...
      {"leaf:GetCmpInParent(tCollider) == midBox", "true"},
      {"leafBox:GetCmpInParent('BoxCollider', true) == midBox", "true"},
      {"select('#', root:GetCmpInParent(tCollider))", "0"},
      // ... or the engine's search from the object itself.
      {"root:GetCmpInParent(tCollider, false) == rootBox", "true"},
      {"side:GetCmpInParent('Engine.BoxCollider', false) == rootBox", "true"},
      {"side:GetCmpInParent(tLuaCmp, false) == sideCmp", "true"},
      {"#leaf:GetCmpsInParent(tCollider)", "3"},
      {"#leaf:GetCmpsInParent(tCollider, true)", "3"},
      {"#root:GetCmpsInParent(tLuaCmp)", "0"},  // always a table
  });
}

TEST_F(ExtendLookup, ResultTablesHoldExactlyTheirElements) {
  engine::GameObject* go = Go("go");
  for (int i = 0; i < 3; ++i) Add<LuaCmp>(go);
  Check({
      {"(function() local n = 0 for _ in pairs(go:GetCmps(tLuaCmp)) do n = n + 1 end return n end)()", "3"},
      {"go:GetCmps(tLuaCmp)[0]", "nil"},
      {"go:GetCmps(tLuaCmp)[4]", "nil"},
      {"getmetatable(go:GetCmps(tLuaCmp))", "nil"},  // a plain table, not a native array
  });
}

}  // namespace
}  // namespace orlith
