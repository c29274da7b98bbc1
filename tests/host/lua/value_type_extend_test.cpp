/*
 * Checks how scripts reach single coordinates of an engine transform, and how a native rectangle
 * crosses into Lua and back. The transform tests write from Lua and compare the native position.
 * The rectangle tests use both LuaValueTypeExtend and the generic script paths, which rest on a
 * script module "Rect" with New to build a value and Get to take it apart. That module is looked
 * up when the state opens, so a test with a different one prepares it first and then calls Open.
 * The script loader outlasts a state, so tests that replace it install a plain one at the end.
 */
#include "host/lua/value_type_extend.h"

#include <gtest/gtest.h>

#include "host/lua/transform_extend.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/transform.h"
#include "platform/script/any.h"
#include "platform/script/objects.h"
#include "platform/script/value_types.h"
#include "platform/script/loader.h"
#include "tests/host/bind_fixture.h"
#include "tests/support/host_fixture.h"

namespace orlith {
namespace {

using engine::GameObject;
using engine::Rect;
using engine::Ref;
using engine::Vector3;

// The three coordinates start out different, so an accessor that read the wrong axis would show at
// once.
class TransformProperties : public test::BoundState {
 protected:
  void SetUp() override {
    BoundState::SetUp();
    go_ = GameObject::Create("hero");
    go_->transform()->set_localPosition({1, 2, 3});
    script::PushObject(L, go_->transform());
    lua_setglobal(L, "t");
  }
  Vector3 Local() const { return go_->transform()->localPosition(); }
  Ref<GameObject> go_;
};

// The rows build on each other: each expected position carries the earlier writes along, and
// comparing all three coordinates shows that a write leaves the other two alone. Values that
// cannot be read as a number change nothing and raise no error.
TEST_F(TransformProperties, ReadAndWriteOneCoordinate) {
  EXPECT_EQ(Number("t.localX"), 1);
  EXPECT_EQ(Number("t.localY"), 2);
  EXPECT_EQ(Number("t.localZ"), 3);
  struct Case {
    const char* code;
    Vector3 after;
  };
  const Case cases[] = {
      {"t.localX = 5", {5, 2, 3}},
      {"t.localY = '2.5'", {5, 2.5f, 3}},  // numeric text is a number
      {"t.localZ = -1", {5, 2.5f, -1}},
      {"t.localY = true", {5, 2.5f, -1}},  // silently ignored
      {"t.localX = nil", {5, 2.5f, -1}},
      {"t.localX = 'x'", {5, 2.5f, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Run(c.code);
    EXPECT_EQ(Local(), c.after);
  }
}

// The Lua value outlives the object. Its z was 3 before, so the 0 shows that no stale position is
// read, and the write must pass without an error.
TEST_F(TransformProperties, DestroyedTransformReadsZeroAndIgnoresWrites) {
  Run("kept = t");
  engine::DestroyImmediate(go_);
  EXPECT_EQ(Number("kept.localX"), 0);
  EXPECT_EQ(Number("kept.localZ"), 0);
  Run("kept.localX = 9");
}

// A transform of the wrong kind raises an error, on reading and on writing, whereas a value of the
// wrong kind is ignored as it is for the local coordinates.
TEST_F(TransformProperties, AnchoredCoordinatesNeedARectTransform) {
  EXPECT_EQ(ErrorOf("return t.anchoredX"), "RectTransform expected, got Transform");
  EXPECT_EQ(ErrorOf("t.anchoredY = 1"), "RectTransform expected, got Transform");

  Ref<GameObject> parent = GameObject::Create("panel");
  auto panel = parent->AddComponent<canvas::RectTransform>();
  panel->set_sizeDelta({200, 100});
  Ref<GameObject> ui = GameObject::Create("button");
  auto rt = ui->AddComponent<canvas::RectTransform>();
  rt->SetParent(panel.Get(), false);
  rt->set_anchorMin({0, 0});
  rt->set_anchorMax({0, 0});
  script::PushObject(L, rt.Get());
  lua_setglobal(L, "rt");
  Run("rt.anchoredX = 10  rt.anchoredY = '4'");
  // Both anchors sit in the lower left corner of the 200 x 100 panel, which is (-100, -50) from
  // its center. Adding the anchored (10, 4) gives (-90, -46).
  EXPECT_EQ(rt->localPosition(), Vector3(-90, -46, 0));
  EXPECT_EQ(Number("rt.anchoredX"), 10);
  EXPECT_EQ(Number("rt.anchoredY"), 4);
  Run("rt.anchoredY = {}");
  EXPECT_EQ(Number("rt.anchoredY"), 4);
  EXPECT_EQ(Number("rt.localX"), -90);  // the transform's own ones too
}

// ---- the rectangle value type ---------------------------------------------

class RectValue : public test::BoundState {};

// Lua numbers are doubles here, which hold every float exactly, so even 0.1f, a tiny value and one
// near the float limit must come back unchanged.
TEST_F(RectValue, RoundTripKeepsSinglePrecision) {
  const Rect rects[] = {{1, 2, 3, 4}, {0.1f, -0.3f, 1e-7f, 3.4e38f}, {-0.0f, 0, 0, 0}};
  for (const Rect& r : rects) {
    SCOPED_TRACE(r.ToString());
    LuaValueTypeExtend::PushRect(L, r);
    EXPECT_EQ(script::ValueTypeOf(L, -1), script::ValueTypeCode::Rect);
    Rect back = LuaValueTypeExtend::CheckRectValue(L, -1);
    EXPECT_EQ(back, r);
    // The generic paths go through the same hooks.
    EXPECT_EQ(*script::ToAny(L, -1).value.To<Rect>(), r);
    lua_pop(L, 1);
    script::PushAny(L, engine::Value(r));
    EXPECT_EQ(script::ToValue<Rect>(L, -1), r);
    lua_pop(L, 1);
  }
}

// The numbers are halves and quarters, exact in float and double alike, so the comparisons need no
// tolerance.
TEST_F(RectValue, ScriptRectanglesReachBoundFields) {
  Ref<GameObject> go = GameObject::Create("cam");
  auto cam = go->AddComponent<engine::Camera>();
  script::PushObject(L, cam.Get());
  lua_setglobal(L, "cam");
  Run("cam.rect = Rect.New(0, 0.5, 0.25, 0.5)");
  EXPECT_EQ(cam->rect(), Rect(0, 0.5f, 0.25f, 0.5f));
  EXPECT_EQ(Number("cam.rect.width"), 0.25);
  EXPECT_EQ(ErrorOf("cam.rect = Vector3.New(1, 2, 3)"), "Rect expected, got Vector3");
}

// The two tests differ on nil alone. The plain table has the same four field names and is still no
// rectangle, so the names of the fields do not decide the type.
TEST_F(RectValue, TypeTests) {
  struct Case {
    const char* code;
    bool isRect, isNullOrRect;
  };
  const Case cases[] = {
      {"return Rect.New(1, 2, 3, 4)", true, true},
      {"return nil", false, true},
      {"return { x = 1, y = 2, width = 3, height = 4 }", false, false},
      {"return Vector3.New(1, 2, 3)", false, false},
      {"return 5", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    int top = lua_gettop(L);
    ASSERT_EQ(luaL_loadstring(L, c.code), 0);
    lua_call(L, 0, 1);
    EXPECT_EQ(LuaValueTypeExtend::CheckRectType(L, -1), c.isRect);
    EXPECT_EQ(LuaValueTypeExtend::CheckNullRectType(L, -1), c.isNullOrRect);
    EXPECT_EQ(script::IsNullOrValueType(L, -1, script::ValueTypeCode::Rect), c.isNullOrRect);
    // Takes the value off again, so that every row starts from the same stack height.
    lua_settop(L, top);
  }
  // An empty stack slot is not nil.
  EXPECT_FALSE(LuaValueTypeExtend::CheckNullRectType(L, lua_gettop(L) + 1));
  EXPECT_EQ(script::ValueTypeName(L, script::ValueTypeCode::Rect), "Rect");
}

TEST_F(RectValue, PackFunctionIsTheConstructor) {
  LuaValueTypeExtend::GetPackRect(L);
  lua_getglobal(L, "Rect");
  lua_getfield(L, -1, "New");
  // On the stack are the pack function at -3, the Rect table at -2 and its New at -1. The raw
  // comparison asks for the very same function, not one that acts alike.
  EXPECT_TRUE(lua_rawequal(L, -1, -3));
  lua_pop(L, 3);
}

// The added script text replaces New after the normal module has defined it, so the binder picks
// up the failing function. PushRect must still leave exactly one value, here the error text, so
// that the caller's count of stack slots holds.
TEST_F(RectValue, FailingConstructorLeavesItsErrorText) {
  Open(std::string(test::kRectModule) + " function Rect.New() error('no rects today') end");
  engine::LogCapture log;
  int top = lua_gettop(L);
  LuaValueTypeExtend::PushRect(L, Rect(1, 2, 3, 4));
  ASSERT_EQ(lua_gettop(L), top + 1);
  EXPECT_EQ(lua_type(L, -1), LUA_TSTRING);
  EXPECT_NE(std::string(lua_tostring(L, -1)).find("no rects today"), std::string::npos);
  lua_settop(L, top);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "no rects today"));
}

TEST_F(RectValue, TheScriptsModuleIsRequiredWhenNotYetDefined) {
  // A module that only returns its table, found by the current loader.
  test::TempTree tree;
  // Values are stored by position, without x or width fields. Native code can therefore read them
  // back only through the module's own Get.
  tree.Write("Rect.lua", R"(
    local Rect = {}
    local mt = { __index = Rect }
    function Rect.New(x, y, w, h) return setmetatable({ x, y, w, h }, mt) end
    function Rect.Get(r) return r[1], r[2], r[3], r[4] end
    ValueType.Register(mt, ValueType.Rect)
    return Rect
  )");
  // The loader and its path have to be in place before Open, because that is when the module is
  // required.
  auto& loader = script::Loader::Install(std::make_unique<script::Loader>());
  loader.AddSearchPath(tree.Path("?.lua"));
  Open("");
  LuaValueTypeExtend::PushRect(L, Rect(5, 6, 7, 8));
  // The script text names the global Rect, which the file itself never sets: opening the state has
  // to store the returned table there.
  EXPECT_EQ(Number("Rect.Get(Rect.New(5, 6, 7, 8))"), 5);
  EXPECT_EQ(LuaValueTypeExtend::CheckRectValue(L, -1), Rect(5, 6, 7, 8));
  lua_pop(L, 1);
  script::Loader::Install(std::make_unique<script::Loader>());
}

// Scripts that ship no rectangle module used to get three error lines at start.
TEST_F(RectValue, AMissingOrBrokenModuleIsReportedOnceAndRectanglesHaveNoLuaForm) {
  struct Case {
    const char* name;
    const char* module;  // Rect.lua on the search path; none when null
    engine::LogType type;
    const char* logged;
  };
  const Case cases[] = {
      {"none shipped", nullptr, engine::LogType::Warning, "the scripts have no rectangle module \"Rect\""},
      {"does not load", "Rect = {", engine::LogType::Error, "the rectangle module did not load"},
      {"makes no table", "return 42", engine::LogType::Error, "made no table \"Rect\""},
      {"lacks a function", "Rect = { New = function() end }", engine::LogType::Error, "Rect.Get does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempTree tree;
    auto& loader = script::Loader::Install(std::make_unique<script::Loader>());
    // With the default paths cleared, only the temporary folder can supply a module, so the "none
    // shipped" row really finds none.
    loader.ClearSearchPaths();
    loader.AddSearchPath(tree.Path("?.lua"));
    if (c.module) tree.Write("Rect.lua", c.module);
    engine::LogCapture log;
    Open("");
    // Counted before the push below, which logs an error of its own. A missing module is a warning
    // and a broken one an error, but either way there is one entry.
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_TRUE(log.Contains(c.type, c.logged));
    int top = lua_gettop(L);
    script::PushAny(L, engine::Value(Rect(1, 2, 3, 4)));
    // A rectangle without a Lua form is pushed as nil, so the stack still grows by one as the
    // caller expects.
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_settop(L, top);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "no Lua form"));
  }
  // The last loader still points at a temporary folder that is gone by now, so a fresh one takes
  // its place for later tests.
  script::Loader::Install(std::make_unique<script::Loader>());
}

}  // namespace
}  // namespace orlith
