// Function bridges: names per index, sizing, the call's arguments, the owner found at
// start, wiring loaded from a scene file, and the script error texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/bridges/lua_func_bridge.h"
#include "platform/canvas/button.h"
#include "platform/canvas/canvas_types.h"
#include "platform/engine/scene_file.h"
#include "platform/engine/template.h"
#include "tests/components/components_fixture.h"

namespace orlith {
namespace {

using test::ComponentsTest;

class LuaFuncBridgeTest : public ComponentsTest {
 protected:
  void SetUp() override {
    ComponentsTest::SetUp();
    Start();
    // Note turns one call into one record with its arguments joined by commas. It counts with
    // select('#') so that a trailing nil still shows up as "nil".
    Run("function Note(...) local s = {} for i = 1, select('#', ...) do s[i] = tostring(select(i, ...)) end "
        "note(table.concat(s, ',')) end");
  }
  template <class T>
  engine::Ref<T> AddBridge(const std::string& global, engine::GameObject* on = nullptr) {
    // With `on` the bridge joins an existing object, which lets a test place it beside a script
    // component; otherwise it gets an object of its own.
    engine::Ref<engine::GameObject> go = on ? engine::Ref<engine::GameObject>(on) : engine::GameObject::Create(global);
    engine::Ref<T> b = go->AddComponent<T>();
    script::PushObject(L(), b.Get());
    lua_setglobal(L(), global.c_str());
    return b;
  }
};

TEST_F(LuaFuncBridgeTest, SetFunctionGrowsWithinTheMaximumAndNeedsAnOwner) {
  engine::Ref<LuaEventBridge2> b = AddBridge<LuaEventBridge2>("b");
  Add("owner");
  Run("b:SetFunction(0, 'A')");
  EXPECT_TRUE(b->mFuncName.empty()) << "no owner: dropped";
  Run("b.luaCmp = owner; b:SetFunction(0, 'A')");
  EXPECT_EQ(b->mFuncName, (std::vector<std::string>{"A"}));
  // 1.9 becomes index 1, so the list grows from one name to two, the maximum of this bridge.
  Run("b:SetFunction(1.9, 'B')");
  EXPECT_EQ(b->mFuncName, (std::vector<std::string>{"A", "B"})) << "the index is truncated";
  // Index 2 is past the maximum, -1 is below the range, 1/0 is infinity and 0/0 is not a number.
  // None of them may change the names, yet each call still sets the parameter, which ends as 'F'.
  Run("b:SetFunction(2, 'C'); b:SetFunction(-1, 'D'); b:SetFunction(1/0, 'E'); b:SetFunction(0/0, 'F')");
  EXPECT_EQ(b->mFuncName, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(Value("b.param"), "F") << "the last name set becomes the parameter";
  Run("b:SetFunction(0, '')");
  EXPECT_EQ(Value("b.param"), "F") << "an empty name does nothing";
  Run("b:Clear()");
  // Clear blanks the names but keeps the list at its size of two.
  EXPECT_EQ(b->mFuncName, (std::vector<std::string>{"", ""}));
}

TEST_F(LuaFuncBridgeTest, CheckFuncCountResizesToTheMaximum) {
  engine::Ref<LuaEventBridge4> b = AddBridge<LuaEventBridge4>("b");
  b->mFuncName = {"1", "2", "3", "4", "5", "6"};
  // Called without a count, the check cuts the six names down to this bridge's maximum of four and
  // keeps the first ones.
  Run("b:CheckFuncCount()");
  EXPECT_EQ(b->mFuncName, (std::vector<std::string>{"1", "2", "3", "4"}));
  b->mFuncName.clear();
  // A count above the maximum is refused with false and leaves the list untouched, while 3 fits
  // and grows the empty list to three.
  EXPECT_FALSE(b->CheckFuncCount(5));
  EXPECT_TRUE(b->mFuncName.empty());
  EXPECT_TRUE(b->CheckFuncCount(3));
  EXPECT_EQ(b->mFuncName.size(), 3u);
}

TEST_F(LuaFuncBridgeTest, CallsPassTheTableTheBridgeAndTheParameter) {
  engine::Ref<LuaEventBridge4> b = AddBridge<LuaEventBridge4>("b");
  Add("owner");
  Run("tbl = {F = function(...) Note(...) end}; b.luaCmp = owner");
  // Setting index 2 straight after index 0 leaves an empty name at index 1 and a list of three.
  // That prepares the three silent calls at the end of the test: empty name, missing function,
  // index past the list.
  Run("b:SetFunction(0, 'F'); b:SetFunction(2, 'Missing')");
  b->LuaEventOne();
  EXPECT_EQ(Seen(), "");  // no table yet: nothing, no error
  Run("owner.luaTable = tbl");
  struct Case {
    const char* setup;
    const char* expected;
  };
  // The table comes first in each case, then the bridge if transferSelf is set, then the parameter
  // unless it is nil. Each case sets the parameter itself because SetFunction has left 'Missing'
  // in it.
  const Case cases[] = {
      {"b.transferSelf = false; b.param = nil", "tostring(tbl)"},
      {"b.transferSelf = true; b.param = nil", "tostring(tbl) .. ',' .. tostring(b)"},
      {"b.transferSelf = true; b.param = 5", "tostring(tbl) .. ',' .. tostring(b) .. ',5'"},
      {"b.transferSelf = false; b.param = 'p'", "tostring(tbl) .. ',p'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setup);
    Run(c.setup);
    Seen();
    b->LuaEventOne();
    // The expected text is a Lua expression evaluated in the same state, since tostring of a table
    // gives an address that cannot be written down in advance.
    EXPECT_EQ(Seen(), Value(c.expected));
  }
  b->LuaEventTwo();    // an empty name
  b->LuaEventThree();  // a missing function
  b->LuaEventFour();   // past the names
  EXPECT_EQ(Seen(), "");
}

TEST_F(LuaFuncBridgeTest, AtStartABridgeTakesTheScriptComponentOnItsObject) {
  engine::Ref<LuaCmp> owner = Add("owner");
  engine::Ref<LuaFuncBridge4> b = AddBridge<LuaFuncBridge4>("b", owner->gameObject());
  // Adding the bridge does not look for an owner yet; that happens when it starts, during the
  // first frame.
  EXPECT_FALSE(b->mLua.Live());
  Frame();
  EXPECT_EQ(b->mLua.Get(), owner.Get());
}

TEST_F(LuaFuncBridgeTest, WiringFromASceneFileReachesTheEntryMethods) {
  // The scene text names a canvas button type, so the canvas types have to be registered before it
  // is loaded.
  canvas::EnsureCanvasTypes();
  const char* text = R"({"objects": [
    {"name": "panel", "components": [
       {"type": "Orlith.LuaCmp", "id": 1},
       {"type": "Orlith.LuaEventBridge2", "id": 2, "fields": {"mFuncName": ["OnOk", "OnCancel"]}}],
     "children": [
       {"name": "ok", "components": [{"type": "Engine.UI.Button", "fields": {
          "m_OnClick": {"calls": [{"target": {"ref": 2}, "method": "LuaEventOne"}]}}}]},
       {"name": "cancel", "components": [{"type": "Engine.UI.Button", "fields": {
          "m_OnClick": {"calls": [{"target": {"ref": 2}, "method": "LuaEventTwo"}]}}}]}]}]})";
  std::vector<engine::Ref<engine::GameObject>> roots;
  ASSERT_TRUE(engine::LoadTemplateText(text, "panel.json", roots));
  // The copy's buttons must point at the copy's bridge. Only the copy's script component gets a
  // table below, so clicks that still went to the template's bridge would not give the expected
  // records.
  engine::Ref<engine::GameObject> panel = engine::Instantiate(roots[0].Get());
  Frame();  // the bridge starts and finds the script component
  script::PushObject(L(), panel->GetComponent<LuaCmp>().Get());
  lua_setglobal(L(), "panel");
  Run("panel.luaTable = {OnOk = function() note('ok') end, OnCancel = function() note('cancel') end}");
  Seen();
  canvas::PointerEventData e;
  e.button = canvas::InputButton::Left;
  // The second button is clicked first, so "cancel|ok" shows that each button reaches its own
  // method rather than following the order in the file.
  panel->transform()->GetChild(1)->gameObject()->GetComponent<canvas::Button>()->OnPointerClick(e);
  panel->transform()->GetChild(0)->gameObject()->GetComponent<canvas::Button>()->OnPointerClick(e);
  EXPECT_EQ(Seen(), "cancel|ok");
  panel->DestroyImmediate();
  // The template roots are objects in their own right and do not go away with the copy.
  for (auto& r : roots) r->DestroyImmediate();
}

TEST_F(LuaFuncBridgeTest, ScriptErrors) {
  AddBridge<LuaEventBridge2>("b");
  Add("cmp");
  // Arguments are not converted: the string '0' is no index and the number 5 is no name. Methods
  // taken from b also refuse a plain LuaCmp as their self, and the two properties report the names
  // of their setters.
  ExpectErrors({
      {"b:SetFunction(0)", "invalid arguments to method: LuaEventBridge.SetFunction"},
      {"b:SetFunction('0', 'A')", "invalid arguments to method: LuaEventBridge.SetFunction"},
      {"b:SetFunction(0, 5)", "invalid arguments to method: LuaEventBridge.SetFunction"},
      {"b.SetFunction(cmp, 0, 'A')", "invalid arguments to method: LuaEventBridge.SetFunction"},
      {"b.Clear(b, 1)", "invalid arguments to method: LuaEventBridge.Clear"},
      {"b.Clear(cmp)", "invalid arguments to method: LuaEventBridge.Clear"},
      {"b.CheckFuncCount(cmp)", "invalid arguments to method: LuaEventBridge.CheckFuncCount"},
      {"b.transferSelf = 1", "invalid arguments to method: LuaEventBridge.SetTransferSelf"},
      {"b.luaCmp = b", "invalid arguments to method: LuaEventBridge.SetLuaContainer"},
  });
}

}  // namespace
}  // namespace orlith
