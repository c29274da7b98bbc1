// The widget toolkit's script button: its five slots fed by the event camera's
// messages, the presentation properties through a button-colour component and a
// label, and the kinds it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/toolkit/toolkit_lua_button.h"
#include "platform/engine/collider.h"
#include "platform/engine/game_object.h"
#include "platform/toolkit/controls/button.h"
#include "tests/components/components_fixture.h"

namespace orlith {
namespace {

using test::ComponentsTest;

// Checks a ToolkitLuaButton from both sides: the tests send engine messages or set fields in C++,
// run Lua chunks against the same component, and compare what each side then sees. SetUp defines
// the Lua function Note, which joins its arguments with commas and passes the text to the host's
// note; Seen gives back what was noted. Make keeps a handle to each object for TearDown, and
// Button attaches the component and publishes it as a script global. Colour components, colliders
// and labels go on the object before Button is called, because the tests expect the new component
// to have found them.
class ToolkitLuaButtonTest : public ComponentsTest {
 protected:
  void SetUp() override {
    ComponentsTest::SetUp();
    Start();
    Run("function Note(...) local s = {} for i = 1, select('#', ...) do s[i] = tostring(select(i, ...)) end "
        "note(table.concat(s, ',')) end");
  }
  void TearDown() override {
    // The objects go before the base teardown, since their buttons can still hold functions of the
    // Lua state.
    for (auto& go : made_) {
      // An object parented to an earlier one can already have gone with it, as `child` under `b`
      // in the label test, so a handle is tested before it is followed.
      if (go.Live()) go->DestroyImmediate();
    }
    ComponentsTest::TearDown();
  }
  engine::Ref<engine::GameObject> Make(const std::string& name) {
    made_.push_back(engine::GameObject::Create(name));
    return made_.back();
  }
  engine::Ref<ToolkitLuaButton> Button(engine::GameObject& go, const std::string& global) {
    engine::Ref<ToolkitLuaButton> b = go.AddComponent<ToolkitLuaButton>();
    script::PushObject(L(), b.Get());
    lua_setglobal(L(), global.c_str());
    return b;
  }
  std::vector<engine::Ref<engine::GameObject>> made_;
};

TEST_F(ToolkitLuaButtonTest, MessagesReachTheirSlots) {
  engine::Ref<engine::GameObject> go = Make("b");
  engine::Ref<ToolkitLuaButton> b = Button(*go, "b");
  EXPECT_EQ(b->mFuncName.size(), 5u);
  EXPECT_EQ(b->mFunc.size(), 5u);
  // Lua makes a fresh `k` for each pass of the loop, so each closure notes the name of its own
  // slot.
  Run("for _, k in ipairs({'Click', 'DoubleClick', 'Press', 'Select', 'Drag'}) do "
      "b['Set' .. k](b, function(...) Note(k, ...) end) end");
  Frame();
  struct Case {
    const char* message;
    engine::Value arg;
    const char* expected;  // evaluated in Lua
  };
  // The expected text is a Lua expression, so the vector's text comes from the same tostring that
  // Note uses. Note counts with select('#'), so a plain 'Click' also shows that the empty value
  // adds no argument: a passed nil would read 'Click,nil'.
  const Case cases[] = {
      {"OnClick", {}, "'Click'"},
      {"OnDoubleClick", {}, "'DoubleClick'"},
      {"OnPress", engine::Value(true), "'Press,true'"},
      {"OnPress", engine::Value(false), "'Press,false'"},
      {"OnSelect", engine::Value(true), "'Select,true'"},
      {"OnDrag", engine::Value(engine::Vector2(1, 2)), "'Drag,' .. tostring(Vector2(1, 2))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Drops what was noted before, so the comparison below sees this message alone.
    Seen();
    go->SendMessage(c.message, c.arg);
    EXPECT_EQ(Seen(), Value(c.expected));
  }
  // Disabled: the messages are ignored, scripts still fire the slots.
  Run("b.isEnabled = false");
  Seen();
  go->SendMessage("OnClick");
  go->SendMessage("OnPress", engine::Value(true));
  EXPECT_EQ(Seen(), "");
  Run("b:Click()");
  EXPECT_EQ(Seen(), "Click");
}

TEST_F(ToolkitLuaButtonTest, RefusedKindsChangeNoSlot) {
  engine::Ref<engine::GameObject> go = Make("b");
  engine::Ref<ToolkitLuaButton> b = Button(*go, "b");
  Run("b:SetClick('OnX')");
  // Setting and firing are both refused for the two drag kinds, with the same text.
  ExpectErrors({
      {"b:SetBeginDrag('OnY')", "the event [BeginDrag] not support for ToolkitLuaButton"},
      {"b:SetEndDrag('OnY')", "the event [EndDrag] not support for ToolkitLuaButton"},
      {"b:BeginDrag()", "the event [BeginDrag] not support for ToolkitLuaButton"},
      {"b:EndDrag()", "the event [EndDrag] not support for ToolkitLuaButton"},
  });
  // Entry 0 is the click slot: a string given to SetClick is kept as a name, and the refused calls
  // after it leave it alone.
  EXPECT_EQ(b->mFuncName[0], "OnX");
  for (int i = 1; i < 5; ++i) EXPECT_NE(b->mFuncName[static_cast<size_t>(i)], "OnY");
}

TEST_F(ToolkitLuaButtonTest, EnabledFollowsTheFirstOfButtonOrColliders) {
  // With a button-colour component: it follows; writing the same value touches nothing.
  engine::Ref<engine::GameObject> go = Make("b");
  engine::Ref<toolkit::ButtonColor> colour = go->AddComponent<toolkit::ButtonColor>();
  engine::Ref<ToolkitLuaButton> b = Button(*go, "b");
  EXPECT_EQ(b->mButton.Get(), colour.Get());
  // The colour component is switched off behind the button's back, so the two disagree. Assigning
  // true, which the button already has, must not push true down to it; only the later change from
  // false to true does.
  colour->set_isEnabled(false);
  Run("b.isEnabled = true");
  EXPECT_FALSE(colour->isEnabled());
  Run("b.isEnabled = false");
  EXPECT_FALSE(b->enabled());
  EXPECT_FALSE(colour->isEnabled());
  EXPECT_EQ(Value("b.isEnabled"), "false");
  Run("b.isEnabled = true");
  EXPECT_TRUE(colour->isEnabled());
  // Without one: the 3-D collider before the 2-D one, else the 2-D one.
  engine::Ref<engine::GameObject> both = Make("c");
  engine::Ref<engine::BoxCollider> box = both->AddComponent<engine::BoxCollider>();
  engine::Ref<engine::BoxCollider2D> flat = both->AddComponent<engine::BoxCollider2D>();
  Button(*both, "c");
  // Only the first collider found is switched, so the 2-D one on the same object stays enabled.
  Run("c.isEnabled = false");
  EXPECT_FALSE(box->enabled());
  EXPECT_TRUE(flat->enabled());
  engine::Ref<engine::GameObject> go2 = Make("d");
  engine::Ref<engine::BoxCollider2D> box2 = go2->AddComponent<engine::BoxCollider2D>();
  Button(*go2, "d");
  Run("d.isEnabled = false");
  EXPECT_FALSE(box2->enabled());
}

TEST_F(ToolkitLuaButtonTest, ButtonLabelTextAndColours) {
  engine::Ref<engine::GameObject> go = Make("b");
  engine::Ref<engine::GameObject> child = Make("child");
  child->transform()->SetParent(go->transform(), false);
  engine::Ref<toolkit::Label> inner = child->AddComponent<toolkit::Label>();
  child->SetActive(false);
  engine::Ref<toolkit::Button> button = go->AddComponent<toolkit::Button>();
  engine::Ref<ToolkitLuaButton> b = Button(*go, "b");
  // The first child label, inactive included.
  EXPECT_EQ(b->mLbl.Get(), inner.Get());
  Run("b.text = 'hi'");
  EXPECT_EQ(inner->text(), "hi");
  // A plain button-colour component is no button; nil clears it.
  engine::Ref<engine::GameObject> other = Make("other");
  // The previous test shows mButton holding a plain ButtonColor found on the object, but the uiBtn
  // property is stricter: assigning one leaves the present button in place.
  script::PushObject(L(), other->AddComponent<toolkit::ButtonColor>().Get());
  lua_setglobal(L(), "plain");
  Run("b.uiBtn = plain");
  EXPECT_EQ(b->mButton.Get(), button.Get());
  // Unset tween target: the default colour, and only it is written.
  Run("b.color = Color(1, 0, 0, 1)");
  EXPECT_EQ(button->defaultColor(), engine::Color(1, 0, 0, 1));
  EXPECT_EQ(Value("b.color == Color(1, 0, 0, 1)"), "true");
  // A tween target's widget is read and written.
  button->tweenTarget = child;
  Run("b.color = Color(0, 1, 0, 1)");
  EXPECT_EQ(inner->color(), engine::Color(0, 1, 0, 1));
  // With the label cleared, reads give nil and the write below is dropped, so the old label keeps
  // 'hi'.
  Run("b.uiBtn = nil; b.label = nil");
  EXPECT_FALSE(b->mButton);
  EXPECT_EQ(Value("b.text"), "nil");
  Run("b.text = 'x'");
  EXPECT_EQ(inner->text(), "hi");
  EXPECT_EQ(Value("b.textColor"), "nil");
}

}  // namespace
}  // namespace orlith
