// Reaching, switching and destroying children, and the activation members of
// components, driven from Lua.

#include <gtest/gtest.h>

#include <string>

#include "assets/core/asset_manager.h"
#include "components/buttons/lua_button.h"
#include "tests/components/extend/extend_fixture.h"

namespace orlith {
namespace {

class ExtendChildren : public test::ExtendTest {
 protected:
  // root > a (box) > a1; root > b (inactive); root > c
  void SetUp() override {
    ExtendTest::SetUp();
    root = Go("root");
    a = Go("a", root);
    Add<engine::BoxCollider>(a, "abox");
    a1 = Go("a1", a);
    b = Go("b", root);
    b->SetActive(false);
    c = Go("c", root);
    Dead();
  }
  // Every result of the call as text, joined by ","; empty for none.
  std::string Results(const std::string& call) {
    return Text("(function(...) local t = {} for i = 1, select('#', ...) do t[i] = tostring((select(i, ...))) end "
                "return table.concat(t, ',') .. '' end)(" + call + ")");
  }
  std::string Names(const std::string& tableExpr) {
    return Text("(function(t) local n = {} for i, v in ipairs(t) do n[i] = v.gameObject and v.gameObject.name or "
                "v.name end return #t .. ':' .. table.concat(n, ',') end)(" + tableExpr + ")");
  }

  engine::GameObject* root = nullptr;
  engine::GameObject* a = nullptr;
  engine::GameObject* a1 = nullptr;
  engine::GameObject* b = nullptr;
  engine::GameObject* c = nullptr;
};

TEST_F(ExtendChildren, ChildFindsByNamePathAndIndex) {
  struct Case {
    std::string expr;
    std::string result;
  };
  const Case cases[] = {
      {"root:Child('a') == a.transform", "true"},
      {"root:Child('a/a1') == a1.transform", "true"},
      {"abox:Child('a1') == a1.transform", "true"},  // a component's own object is the receiver
      {"root:Child('b') == b.transform", "true"},    // inactive included
      {"root:Child('nobody')", "nil"},
      {"root:Child(0) == a.transform", "true"},
      {"root:Child(2.9) == c.transform", "true"},  // truncated
      {"root:Child('a', 'BoxCollider') == abox", "true"},
      {"root:Child('a', tCollider) == abox", "true"},
      {"root:Child('c', 'BoxCollider')", "nil"},
      {"root:Child('a', nil) == a.transform", "true"},
      {"root:Child('a', {}) == a.transform", "true"},
      {"root:Child('nobody', {})", "nil"},  // position 3 is read only for a found child
      {"root:ChildBtn('a')", "nil"},
      {"root:ChildBtn('nobody')", "nil"},
      {"root:ChildWidget(0)", "nil"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.expr);
    EXPECT_EQ(Text(k.expr), k.result);
  }
  Add<LuaButton>(c, "cbtn");
  EXPECT_EQ(Text("root:ChildBtn('c') == cbtn"), "true");
  EXPECT_EQ(Text("root:ChildBtn(2) == cbtn"), "true");
}

TEST_F(ExtendChildren, IndicesOutsideTheChildrenRaiseTheEnginesError) {
  for (const char* code : {"a1:Child(0)", "root:Child(3)", "root:Child(-1)", "a1:ChildIsActSelf(0)",
                           "a1:ChildWidget(0)", "a1:ActChild(true, 0)"}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(ErrorOf(code), "Transform child out of bounds");
  }
}

TEST_F(ExtendChildren, GetAllChildByKind) {
  Add<engine::BoxCollider>(c, "cbox");
  script::PushType(L, &engine::GameObject::StaticType());
  lua_setglobal(L, "tGameObject");
  EXPECT_EQ(Names("root:GetAllChild()"), "3:a,b,c");
  EXPECT_EQ(Names("root:GetAllChild(nil)"), "3:a,b,c");
  EXPECT_EQ(Text("root:GetAllChild()[1] == a.transform"), "true");
  EXPECT_EQ(Text("root:GetAllChild(tGameObject)[3] == c"), "true");
  // Children without the kind leave no hole.
  EXPECT_EQ(Names("root:GetAllChild(tCollider)"), "2:a,c");
  EXPECT_EQ(Text("root:GetAllChild(tCollider)[2] == cbox"), "true");
  EXPECT_EQ(Names("a1:GetAllChild(tCollider)"), "0:");
  EXPECT_EQ(ErrorOf("root:GetAllChild('BoxCollider')"), "Type expected, got string");
}

TEST_F(ExtendChildren, ChildIsActSelfReadsTheChildsOwnFlag) {
  a->SetActive(false);  // a1 is active under an inactive parent
  struct Case {
    std::string expr;
    std::string result;
  };
  const Case cases[] = {
      {"a:ChildIsActSelf('a1')", "true"},   {"root:ChildIsActSelf('a/a1')", "true"},
      {"root:ChildIsActSelf('b')", "false"}, {"root:ChildIsActSelf(2)", "true"},
      {"root:ChildIsActSelf('x')", "false"}, {"root:ChildIsActSelf(true)", "false"},
      {"root:ChildIsActSelf({})", "false"},  {"root:ChildIsActSelf(nil)", "false"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.expr);
    EXPECT_EQ(Text(k.expr), k.result);
  }
  // Another userdata is a name the search refuses.
  EXPECT_EQ(ErrorOf("root:ChildIsActSelf(abox)"), "Transform.Find: the name is null");
  EXPECT_EQ(ErrorOf("root:ActChild(true, abox)"), "Transform.Find: the name is null");
}

TEST_F(ExtendChildren, ActChildReadsTheFlagAsThePositionsSay) {
  EXPECT_EQ(Results("root:ActChild(true, 'b')"), "");
  EXPECT_TRUE(b->activeSelf());
  EXPECT_EQ(Results("root:ActChild(false, 'a', 'nobody', 2, true)"), "");
  EXPECT_FALSE(a->activeSelf());
  EXPECT_FALSE(c->activeSelf());
  // Three arguments and no such child: the flag is never read; four: it is, first.
  EXPECT_EQ(Results("root:ActChild('yes', 'nobody')"), "");
  EXPECT_EQ(ErrorOf("root:ActChild('yes', 'nobody', 'nobody')"), "boolean expected, got string");
  EXPECT_EQ(ErrorOf("root:ActChild('yes', 'a')"), "boolean expected, got string");
  EXPECT_EQ(Results("root:ActAllChild(true)"), "");
  EXPECT_TRUE(a->activeSelf() && b->activeSelf() && c->activeSelf());
  EXPECT_TRUE(a1->activeSelf());  // direct children only
  EXPECT_EQ(ErrorOf("root:ActAllChild(1)"), "boolean expected, got number");
}

// A child's "OnDisable" that moves a sibling to the front must not make the walk
// switch one child twice and miss another.
TEST_F(ExtendChildren, SwitchingWalksTheChildrenAsTheyWereWhenItBegan) {
  Run("seen = {}");
  b->SetActive(true);
  for (engine::GameObject* go : {a, b, c}) {
    auto* cmp = Add<LuaCmp>(go);
    const std::string name = go->name();
    Bind(cmp, "{OnDisable = function() seen[#seen + 1] = '" + name + "'" +
                  (name == "a" ? " c.transform:SetAsFirstSibling()" : "") + " end}");
  }
  player.Step(0.02f);
  Run("seen = {}");
  EXPECT_EQ(Results("root:ActAllChild(false)"), "");
  EXPECT_EQ(Text("table.concat(seen, ',')"), "a,b,c");
  EXPECT_FALSE(a->activeSelf() || b->activeSelf() || c->activeSelf());

  // The same through ActChild with several keys, and a child moved away is passed over.
  Run("seen = {}");
  a->SetActive(true);
  b->SetActive(true);
  c->SetActive(true);
  Go("away");
  Bind(a->GetComponent<LuaCmp>().Get(), "{OnDisable = function() seen[#seen + 1] = 'a' b.transform:SetParent(away.transform) end}");
  Bind(b->GetComponent<LuaCmp>().Get(), "{OnDisable = function() seen[#seen + 1] = 'b' end}");
  Run("seen = {}");
  EXPECT_EQ(Results("root:ActChild(false, 'a', 'b', 'c')"), "");
  EXPECT_EQ(Text("table.concat(seen, ',')"), "a,c");
  EXPECT_TRUE(b->activeSelf());
}

TEST_F(ExtendChildren, DestructTakesTheComponentOrItsObject) {
  auto* box2 = Add<engine::BoxCollider>(c, "cbox");
  EXPECT_EQ(Results("abox:Destruct()"), "");
  EXPECT_EQ(Results("cbox:Destruct(false)"), "");
  auto* keep = Add<engine::BoxCollider>(a1, "a1box");
  EXPECT_EQ(Results("a1box:Destruct(true)"), "");
  EXPECT_EQ(Results("dead:Destruct(true)"), "");  // a destroyed receiver does nothing
  EXPECT_EQ(Results("b:Destruct('x')"), "");  // the flag is a component's only
  player.Step(0.02f);
  EXPECT_EQ(a->GetComponent<engine::BoxCollider>().Get(), nullptr);
  EXPECT_FALSE(a->destroyed());
  EXPECT_TRUE(box2->destroyed());
  EXPECT_FALSE(c->destroyed());
  EXPECT_TRUE(keep->destroyed());
  EXPECT_TRUE(a1->destroyed());
  EXPECT_TRUE(b->destroyed());
  EXPECT_EQ(Results("b:Destruct()"), "");
}

TEST_F(ExtendChildren, DesChildCountsRequests) {
  struct Case {
    std::string call;
    std::string results;
  };
  const Case cases[] = {
      {"root:DesChild()", ""},
      {"root:DesChild('nobody')", ""},
      {"root:DesChild(nil, 3, true, {}, 'nobody', 'a/a1')", "1"},
      {"root:DesChild('b', 'c', 'nobody')", "2"},
      {"dead:DesChild('a')", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.call);
    EXPECT_EQ(Results(k.call), k.results);
  }
  EXPECT_EQ(ErrorOf("root:DesChild(abox)"), "string expected, got BoxCollider");
  player.Step(0.02f);
  EXPECT_TRUE(a1->destroyed() && b->destroyed() && c->destroyed());
  EXPECT_FALSE(a->destroyed());
  EXPECT_EQ(Results("a:DesChild('a1')"), "");
  a->DestroyImmediate();
  EXPECT_EQ(Results("a:DesChild('a1')"), "");  // a destroyed receiver ends quietly
}

TEST_F(ExtendChildren, DesAllChildMovesOutThenDestroys) {
  Go("a", root);  // a second "a"
  EXPECT_EQ(Results("root:DesAllChild(nil, 'a')"), "2");
  EXPECT_EQ(root->transform()->childCount(), 2);  // at once, in the same frame
  EXPECT_EQ(a->transform()->parent(), AssetManager::garbageDump());
  EXPECT_EQ(Results("root:DesAllChild(nil, 'A')"), "");  // exact, case included
  EXPECT_EQ(Results("root:DesAllChild(nil, '')"), "2");  // empty: no filter
  EXPECT_EQ(root->transform()->childCount(), 0);
  EXPECT_EQ(Results("root:DesAllChild()"), "");
  EXPECT_EQ(Results("dead:DesAllChild()"), "");
  EXPECT_EQ(ErrorOf("root:DesAllChild(nil, {})"), "string expected, got table");
  player.Step(0.02f);
  EXPECT_TRUE(a->destroyed() && b->destroyed() && c->destroyed());
  EXPECT_TRUE(a1->destroyed());
}

TEST_F(ExtendChildren, DesAllChildPassesOverChildrenMovedByTheirScripts) {
  engine::GameObject* away = Go("away");
  auto* cmp = Add<LuaCmp>(c);
  Bind(cmp, "{OnDisable = function() a.transform:SetParent(away.transform) end}");
  player.Step(0.02f);
  // c goes first (last index); its OnDisable moves a out before a's turn.
  EXPECT_EQ(Results("root:DesAllChild()"), "2");
  player.Step(0.02f);
  EXPECT_FALSE(a->destroyed());
  EXPECT_EQ(a->transform()->parent(), away->transform());
  EXPECT_TRUE(b->destroyed() && c->destroyed());
}

TEST_F(ExtendChildren, DestructIfOnlyAndDestroyOther) {
  // a holds its transform and abox only: the object goes.
  EXPECT_EQ(Results("abox:DestructIfOnly()"), "");
  EXPECT_EQ(Text("abox"), "null");  // the script's value no longer refers to it
  // c holds two further components: only the one goes.
  // Held: the checks below read components whose script values were unlinked.
  engine::Ref<engine::BoxCollider> one(Add<engine::BoxCollider>(c, "one"));
  engine::Ref<LuaContainer> two(Add<LuaContainer>(c, "two"));
  EXPECT_EQ(Results("one:DestructIfOnly()"), "");
  EXPECT_EQ(Text("one"), "null");
  // b: transform, given, and two others.
  engine::Ref<engine::BoxCollider> kept(Add<engine::BoxCollider>(b, "kept"));
  engine::Ref<LuaContainer> x(Add<LuaContainer>(b));
  engine::Ref<LuaCmp> y(Add<LuaCmp>(b));
  EXPECT_EQ(Results("kept:DestroyOther()"), "");
  EXPECT_EQ(Results("dead:DestroyOther()"), "");
  // Nothing to destroy for a nil or destroyed component.
  EXPECT_EQ(Results("kept.DestructIfOnly(nil)"), "");
  EXPECT_EQ(Results("dead:DestructIfOnly()"), "");
  engine::Ref<engine::GameObject> heldA(a);
  player.Step(0.02f);
  EXPECT_TRUE(heldA->destroyed());
  EXPECT_TRUE(one->destroyed());
  EXPECT_FALSE(two->destroyed() || c->destroyed());
  EXPECT_TRUE(x->destroyed() && y->destroyed());
  EXPECT_FALSE(kept->destroyed() || b->destroyed());
  EXPECT_EQ(b->componentCount(), 2);
}

TEST_F(ExtendChildren, ComponentsActivateTheirObject) {
  a->SetActive(false);
  Add<engine::BoxCollider>(a1, "leaf");
  EXPECT_EQ(Text("leaf.activeSelf"), "true");
  EXPECT_EQ(Text("leaf.activeInHierarchy"), "false");
  Run("abox:SetActive(true)");
  EXPECT_EQ(Text("leaf.activeInHierarchy"), "true");
  Run("leaf:SetActive(false)");
  EXPECT_FALSE(a1->activeSelf());
}

// A nil or destroyed component has no object to switch or read: a script error
// naming the member, never a null followed.
TEST_F(ExtendChildren, ActivationMembersRefuseAMissingComponent) {
  struct Case {
    std::string code;
    std::string message;
  };
  const Case cases[] = {
      {"dead:SetActive(true)", "Component.SetActive: the component is nil or destroyed"},
      {"return dead.activeSelf", "Component.activeSelf: the component is nil or destroyed"},
      {"return dead.activeInHierarchy", "Component.activeInHierarchy: the component is nil or destroyed"},
      {"abox.SetActive(nil, true)", "Component.SetActive: the component is nil or destroyed"},
      {"abox:SetActive(true, 1)", "no overload for method takes '3' arguments"},
      {"abox:SetActive()", "no overload for method takes '1' arguments"},
      {"abox.SetActive(root, true)", "Component expected, got GameObject"},
      {"abox:SetActive(1)", "boolean expected, got number"},
      {"abox:DestructIfOnly(1)", "invalid arguments to method: Component.DestructIfOnly"},
      {"abox:DestroyOther(1)", "invalid arguments to method: Component.DestroyOther"},
      {"abox.DestroyOther(3)", "Component expected, got number"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.code);
    EXPECT_EQ(ErrorOf(k.code), k.message);
  }
}

}  // namespace
}  // namespace orlith
