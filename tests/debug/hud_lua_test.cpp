/*
 * Drives the script binding of HUD from Lua source. The fixture puts a live component and a vector
 * into globals; one test runs a script whose own asserts check the results, and the other matches
 * the errors raised for argument lists that fit no accepted shape.
 */
#include "debug/lua/hud_lua.h"

#include <gtest/gtest.h>

#include "debug/hud.h"
#include "platform/engine/game_object.h"
#include "platform/engine/player.h"
#include "platform/script/objects.h"
#include "platform/script/value_types.h"
#include "tests/support/script_fixture.h"

namespace orlith {
namespace {

class HudLuaTest : public test::ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    HudLua::Register(L);
    hud_ = engine::GameObject::Create("Camera")->AddComponent<HUD>();
    script::PushObject(L, hud_);
    lua_setglobal(L, "hud");
    // The two coordinates differ, so a binding that swapped x and y would fail the comparisons
    // with this global.
    script::Push(L, engine::Vector2(0.5f, 1));
    lua_setglobal(L, "half");
  }
  engine::Player player_;
  engine::Ref<HUD> hud_;
};

TEST_F(HudLuaTest, ScriptsAddChangeAndRemoveElements) {
  // Element indices start at 0, so with two elements GetElement(1) is the second and GetElement(2)
  // is nil. RemoveElement takes an element or an index: after e is gone, index 5 is out of range
  // and changes nothing, then index 0 removes t.
  Run(R"(
    local e = hud:AddElement(HUD.Style.FPS)
    assert(e.style == HUD.Style.FPS and e.content == "")
    local t = hud:AddElement(HUD.Style.Time, "{0:HH:mm}", half, half)
    assert(t.pivot == half and t.offset == half)
    t.content = "x"
    t.effect = HUD.Effect.Outline
    t.hide = true
    assert(t.content == "x" and t.effect == 2 and t.hide)
    assert(hud.elementCount == 2)
    assert(hud:GetElement(1) == t and hud:GetElement(2) == nil)
    assert(hud:RemoveElement(e) == true and hud:RemoveElement(e) == false and hud:RemoveElement(nil) == false)
    hud:RemoveElement(5)
    hud:RemoveElement(0)
    assert(hud.elementCount == 0)
    local free = HUD.Element.New()
    assert(free.scale.x == 1 and free.color.a == 1)
    hud.fpsUpdateInterval = 2
    hud:SetScreen(800, 600)
    assert(hud.screen.x == 800 and hud.fpsUpdateInterval == 2)
  )");
  EXPECT_EQ(hud_->screen(), engine::Vector2(800, 600));
}

TEST_F(HudLuaTest, OtherShapesRaiseTheMembersError) {
  const std::pair<const char*, const char*> cases[] = {
      {"hud:AddElement()", "invalid arguments to method: HUD.AddElement"},
      {"hud:AddElement('a')", "invalid arguments to method: HUD.AddElement"},
      {"hud:AddElement(1, 'a', 2)", "invalid arguments to method: HUD.AddElement"},
      {"hud:AddElement(1, 'a', half, half, 1)", "invalid arguments to method: HUD.AddElement"},
      {"hud:RemoveElement()", "invalid arguments to method: HUD.RemoveElement"},
      {"hud:RemoveElement('a')", "invalid arguments to method: HUD.RemoveElement"},
      {"HUD.Element.New(1)", "invalid arguments to ctor method: HUD.Element.New"},
  };
  // The message is searched for inside the error text, so other text around it does no harm.
  for (const auto& [code, message] : cases) {
    SCOPED_TRACE(code);
    EXPECT_NE(ErrorOf(code).find(message), std::string::npos) << ErrorOf(code);
  }
}

}  // namespace
}  // namespace orlith
