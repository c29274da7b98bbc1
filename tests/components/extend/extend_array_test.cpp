// The native arrays' "length" and "IndexAvailable", and the argument readers of
// native bindings.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/script/array.h"
#include "tests/components/extend/extend_fixture.h"

namespace orlith {
namespace {

using test::ExtendTest;

class ExtendArray : public ExtendTest {
 protected:
  void SetUp() override {
    ExtendTest::SetUp();
    script::PushArray(L, std::vector<double>{1, 2, 3});
    lua_setglobal(L, "arr");
  }
};

TEST_F(ExtendArray, LengthAndIndexAvailable) {
  struct Case {
    std::string expr;
    std::string text;
  };
  const Case cases[] = {
      {"arr.length", "3"},
      {"arr:IndexAvailable(0)", "true"},
      {"arr:IndexAvailable(2)", "true"},
      {"arr:IndexAvailable(2.9)", "true"},  // truncated toward zero
      {"arr:IndexAvailable(-0.5)", "true"},
      {"arr:IndexAvailable(3)", "false"},
      {"arr:IndexAvailable(-1)", "false"},
      {"arr:IndexAvailable(2.5e10)", "false"},
      {"arr:IndexAvailable(-2.5e10)", "false"},
      {"arr:IndexAvailable(math.huge)", "false"},
      {"arr:IndexAvailable(-math.huge)", "false"},
      {"arr:IndexAvailable(0/0)", "false"},  // NaN is no index (not 0)
      {"arr:IndexAvailable('1')", "true"},   // a numeric string is a number
      {"arr.IndexAvailable({}, 'x')", "false"},  // not an array: position 2 is not read
      {"arr.IndexAvailable(nil)", "false"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    EXPECT_EQ(Text(c.expr), c.text);
  }
  EXPECT_EQ(ErrorOf("arr:IndexAvailable('x')"), "number expected, got string");
  EXPECT_EQ(ErrorOf("arr:IndexAvailable()"), "number expected, got nil");
  script::PushArray(L, std::vector<double>{});
  lua_setglobal(L, "none");
  EXPECT_EQ(Text("none.length"), "0");
  EXPECT_EQ(Text("none:IndexAvailable(0)"), "false");
}

class ExtendReaders : public ExtendTest {};

int ReadGo(lua_State* L) {
  (void)LuaBaseExtend::GetGo(L, 1);
  return 0;
}

TEST_F(ExtendReaders, GetGoGetCmpAndGetOrAddCmp) {
  engine::GameObject* go = Go("go");
  engine::BoxCollider* box = Add<engine::BoxCollider>(go, "box");
  Global("tr", go->transform());
  Run("values = {go, box, tr, 3, {}, 'go', nil}");
  auto At = [&](int i) {
    lua_settop(L, 0);
    lua_getglobal(L, "values");
    lua_rawgeti(L, 1, i);
    return 2;
  };
  struct Case {
    int index;
    engine::GameObject* go;
    engine::BoxCollider* box;
  };
  const Case cases[] = {{1, go, box}, {2, go, box}, {3, go, box}, {4, nullptr, nullptr},
                        {5, nullptr, nullptr}, {6, nullptr, nullptr}, {7, nullptr, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(LuaBaseExtend::GetGo(L, At(c.index)), c.go);
    EXPECT_EQ(LuaBaseExtend::GetCmp<engine::BoxCollider>(L, At(c.index)), c.box);
    EXPECT_EQ(LuaBaseExtend::GetOrAddCmp<engine::BoxCollider>(L, At(c.index)), c.box);
  }
  EXPECT_EQ(LuaBaseExtend::GetCmp<engine::Transform>(L, At(2)), go->transform());
  lua_settop(L, 0);

  // Adding: a new T the first time, the same T after.
  engine::GameObject* bare = Go("bare");
  script::PushObject(L, bare);
  EXPECT_EQ(LuaBaseExtend::GetCmp<LuaCmp>(L, 1), nullptr);
  LuaCmp* made = LuaBaseExtend::GetOrAddCmp<LuaCmp>(L, 1);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(LuaBaseExtend::GetOrAddCmp<LuaCmp>(L, 1), made);
  EXPECT_EQ(bare->componentCount(), 2);
  lua_settop(L, 0);

  // Destroyed values: a destroyed T is none; a destroyed scene object is none.
  script::PushObject(L, box);
  script::PushObject(L, bare);
  box->DestroyImmediate();
  bare->DestroyImmediate();
  EXPECT_EQ(LuaBaseExtend::GetCmp<engine::BoxCollider>(L, 1), nullptr);
  EXPECT_EQ(LuaBaseExtend::GetOrAddCmp<engine::BoxCollider>(L, 1), nullptr);
  EXPECT_EQ(LuaBaseExtend::GetGo(L, 2), nullptr);
  EXPECT_EQ(LuaBaseExtend::GetCmp<LuaCmp>(L, 2), nullptr);
  lua_settop(L, 0);
}

// Asked for the object of a destroyed component, GetGo raises a script error naming
// itself rather than reading through the component's cleared object.
TEST_F(ExtendReaders, GetGoOnADestroyedComponentIsAScriptError) {
  lua_pushcfunction(L, &script::Guarded<&ReadGo>);
  lua_setglobal(L, "getGo");
  Dead();
  EXPECT_EQ(ErrorOf("getGo(dead)"), "LuaBaseExtend.GetGo: the component at argument 1 (LuaCmp) is destroyed");
}

}  // namespace
}  // namespace orlith
