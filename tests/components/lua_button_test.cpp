// Script buttons: slots bound by name or function, dispatch arguments, owners and
// parameters, the canvas click and drag kinds driven by real input, and every
// script error text.
#include <gtest/gtest.h>

#include <string>

#include "components/buttons/lua_button_ui.h"
#include "components/toolkit/lua_button_legacy.h"
#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_types.h"
#include "platform/canvas/event_system.h"
#include "platform/canvas/graphic_raycaster.h"
#include "platform/canvas/image.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/camera.h"
#include "platform/engine/input.h"
#include "platform/engine/screen.h"
#include "tests/components/components_fixture.h"

namespace orlith {
namespace {

using engine::LogType;
using test::ComponentsTest;

// Puts an event system and a raycasting canvas on a 200x200 screen, so that simulated pointer
// input can reach a button through the platform rather than through direct calls. Tests read
// results through Seen(), which returns the notes since its last call, joined by '|', and empties
// them. A bare Seen() therefore discards what the setup left behind.
class LuaButtonTest : public ComponentsTest {
 protected:
  void SetUp() override {
    ComponentsTest::SetUp();
    canvas::EnsureCanvasTypes();
    engine::Screen::SetSize(200, 200);
    Start();
    events_ = engine::GameObject::Create("events");
    events_->AddComponent<canvas::EventSystem>();
    canvasGo_ = engine::GameObject::Create("canvas");
    canvasGo_->AddComponent<canvas::RectTransform>();
    canvasGo_->AddComponent<canvas::Canvas>();
    canvasGo_->AddComponent<canvas::GraphicRaycaster>();
    // Note joins its arguments into one string. It counts them with select('#', ...), so a nil
    // argument still shows: Note('fn', true, nil) gives "fn,true,nil". It is defined after Start
    // because Run needs the script state.
    Run("function Note(...) local s = {} for i = 1, select('#', ...) do s[i] = tostring(select(i, ...)) end "
        "note(table.concat(s, ',')) end");
  }
  void TearDown() override {
    // Input is reset before the objects go, so that no pointer position or held button carries
    // over into the next test. The Live checks allow for a test that destroyed the objects itself.
    engine::Input::Reset();
    if (canvasGo_.Live()) canvasGo_->DestroyImmediate();
    if (events_.Live()) events_->DestroyImmediate();
    engine::Screen::Reset();
    ComponentsTest::TearDown();
  }

  // A button of kind T drawn by an image at (50, 50)-(100, 100), global `global`.
  template <class T>
  engine::Ref<T> MakeButton(const std::string& global) {
    engine::Ref<engine::GameObject> go = engine::GameObject::Create(global);
    auto* rt = go->AddComponent<canvas::RectTransform>().Get();
    rt->SetParent(canvasGo_->transform(), false);
    // With both anchors and the pivot at the lower left corner, anchoredPosition is the offset of
    // the button's own lower left corner. A position of 50 and a size of 50 then cover 50 to 100
    // on both axes, with the centre at (75, 75).
    rt->set_anchorMin({0, 0});
    rt->set_anchorMax({0, 0});
    rt->set_pivot({0, 0});
    rt->set_sizeDelta({50, 50});
    rt->set_anchoredPosition({50, 50});
    // The raycaster finds graphics, so without the image no pointer event would reach the button.
    go->AddComponent<canvas::Image>();
    engine::Ref<T> b = go->AddComponent<T>();
    script::PushObject(L(), b.Get());
    lua_setglobal(L(), global.c_str());
    return b;
  }
  // Runs a frame after each change of input, so that the event system sees the move, the press and
  // the release one by one. The default point is the centre of the button made by MakeButton.
  void Click(engine::Vector2 at = {75, 75}, int button = 0) {
    engine::Input::MovePointer(at);
    Frame();
    engine::Input::PressMouseButton(button);
    Frame();
    engine::Input::ReleaseMouseButton(button);
    Frame();
  }

  engine::Ref<engine::GameObject> events_, canvasGo_;
};

// The handler gets the owner's table, the pressed state, the transfer and the parameter, in that
// order. An absent one is left out and the later ones move up, so a handler can't rely on fixed
// positions.
TEST_F(LuaButtonTest, DispatchArguments) {
  engine::Ref<LuaButtonCom> b = MakeButton<LuaButtonCom>("b");
  engine::Ref<LuaCmp> owner = Add("owner");
  Run("tbl = {name = 'o', OnPress = function(...) Note('name', ...) end}; owner.luaTable = tbl");
  Run("fn = function(...) Note('fn', ...) end");
  engine::Ref<engine::GameObject> transfer = engine::GameObject::Create("transfer");
  script::PushObject(L(), transfer.Get());
  lua_setglobal(L(), "tr");
  Frame();  // Start
  struct Case {
    const char* owner;     // "owner" or "nil"
    const char* bind;      // "fn" or "'OnPress'"
    const char* transfer;  // "tr", "false"
    const char* param;     // a Lua value, or "" for none
    const char* expected;  // evaluated in Lua
  };
  // The fourth row has a parameter but no transfer, so 'p' comes right after true. Without an
  // owner a function is still called, only without the table, whereas a name has no table to be
  // looked up in and nothing runs.
  const Case cases[] = {
      {"owner", "fn", "false", "", "'fn,' .. tostring(tbl) .. ',true'"},
      {"owner", "fn", "tr", "", "'fn,' .. tostring(tbl) .. ',true,' .. tostring(tr)"},
      {"owner", "fn", "tr", "7", "'fn,' .. tostring(tbl) .. ',true,' .. tostring(tr) .. ',7'"},
      {"owner", "fn", "false", "'p'", "'fn,' .. tostring(tbl) .. ',true,p'"},
      {"owner", "'OnPress'", "false", "", "'name,' .. tostring(tbl) .. ',true'"},
      {"owner", "'OnPress'", "tr", "7", "'name,' .. tostring(tbl) .. ',true,' .. tostring(tr) .. ',7'"},
      {"nil", "fn", "tr", "7", "'fn,true,' .. tostring(tr) .. ',7'"},
      {"nil", "'OnPress'", "tr", "7", "''"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.owner) + " " + c.bind + " " + c.transfer + " " + c.param);
    // ClearEvent has to drop the parameter as well as the slots. The fourth row sets 'p' and the
    // fifth expects none, yet a SetPress without a second argument of its own would leave the old
    // value in place.
    Run(std::string("b.luaCmp = ") + c.owner + "; b:ClearEvent(); b.transfer = " + c.transfer);
    Run(std::string("b:SetPress(") + c.bind + (*c.param ? std::string(", ") + c.param : "") + ")");
    Seen();
    Run("b:Press(true)");
    // The expected text is evaluated in Lua because tostring of a table or object holds an address
    // that isn't known beforehand.
    EXPECT_EQ(Seen(), Value(c.expected));
  }
  // A transfer destroyed since is no argument.
  Run("b.luaCmp = nil; b:ClearEvent(); b.transfer = tr; b:SetPress(fn)");
  transfer->DestroyImmediate();
  Seen();
  Run("b:Press(false)");
  EXPECT_EQ(Seen(), "fn,false");
}

// Follows one button through rebinding, parameter changes, a change of owner and destruction. The
// steps build on each other: the name bound first is still needed several lines later.
TEST_F(LuaButtonTest, SlotsOwnersAndParameters) {
  engine::Ref<LuaButtonCom> b = MakeButton<LuaButtonCom>("b");
  engine::Ref<LuaCmp> owner = Add("owner");
  Run("owner.luaTable = {OnClick = function() note('name') end}");
  Run("b.luaCmp = owner");
  Frame();
  EXPECT_EQ(owner->onBindLua.size(), 1u) << "joined once though set before Start";
  // A slot keeps a name and a function side by side, so setting the function doesn't erase
  // 'OnClick'.
  Run("fn = function() note('fn') end; b:SetClick('OnClick'); b:SetClick(fn); b:SetClick(fn)");
  EXPECT_EQ(b->mFunc[0].get()->Holds(), 1) << "the same function twice keeps one hold";
  Seen();
  Run("b:Click()");
  EXPECT_EQ(Seen(), "fn") << "the function wins over the name";
  // Binding a new table runs the owner's onBindLua list, which the button has joined. Its held
  // function goes, and the name is looked up in the new table.
  Run("owner.luaTable = {OnClick = function() note('rebound') end}");
  Seen();
  Run("b:Click()");
  EXPECT_EQ(Seen(), "rebound") << "a rebind drops the function, the name stays";
  // Passing nil clears the name too, so the following Click finds nothing to call and raises no
  // error.
  Run("b:SetClick(nil)");
  Run("b:Click()");
  EXPECT_EQ(Seen(), "");
  // A third argument replaces the one parameter of all slots; a held table is released.
  Run("b:SetClick(fn, {}); b:SetPress(fn, 'x')");
  EXPECT_EQ(Value("b.param"), "x");
  Run("b:SetPress(fn)");
  EXPECT_EQ(Value("b.param"), "x") << "two arguments leave the parameter";
  Run("held = {}; b.param = held");
  ASSERT_TRUE(b->param().table);
  // A native handle is taken before the parameter changes, so that the table's reference can still
  // be read once the button holds 3 instead.
  script::LuaTablePtr table = b->param().table;
  Run("b.param = 3");
  EXPECT_LE(table->Ref(), 0) << "the replaced table is released";
  // Changing owners leaves the old lists.
  engine::Ref<LuaCmp> other = Add("other");
  Run("b.luaCmp = other");
  EXPECT_EQ(owner->onBindLua.size(), 0u);
  EXPECT_EQ(other->onBindLua.size(), 1u);
  // The button has to take itself out of both lists of its current owner, or the owner would keep
  // entries for an object that is gone.
  b->DestroyImmediate();
  EXPECT_EQ(other->onBindLua.size(), 0u);
  EXPECT_EQ(other->onDispose.size(), 0u);
}

// Assigning true fills the transfer with the button itself, but only while none is set. A
// destroyed transfer still counts as set although it reads as nil, and only false empties it.
TEST_F(LuaButtonTest, TransferVariables) {
  engine::Ref<LuaButtonCom> b = MakeButton<LuaButtonCom>("b");
  engine::Ref<engine::GameObject> t = engine::GameObject::Create("t");
  script::PushObject(L(), t.Get());
  lua_setglobal(L(), "t");
  Run("b.transferSelf = true; b.transfer = true");
  EXPECT_EQ(Value("b.transfer == b"), "true");
  Run("b.transfer = t; b.transfer = true");
  EXPECT_EQ(Value("b.transfer == t"), "true") << "true keeps a set transfer";
  t->DestroyImmediate();
  EXPECT_EQ(Value("b.transferSelf"), "false");
  Run("b.transfer = true");
  EXPECT_EQ(Value("b.transfer"), "nil") << "true keeps even a destroyed transfer";
  Run("b.transfer = false; b.transfer = true");
  EXPECT_EQ(Value("b.transfer == b"), "true");
}

// The double click fires on the second click of a row, after that click's own event, and not again
// on the third. In each click the release is reported before the click.
TEST_F(LuaButtonTest, ClickCountsAndDisabledButtonsFromInput) {
  engine::Ref<LuaButtonCom> b = MakeButton<LuaButtonCom>("b");
  Run("b:SetClick(function() note('click') end); b:SetDoubleClick(function() note('double') end)");
  Run("b:SetPress(function(down) note(down and 'down' or 'up') end)");
  Seen();
  Click();
  Click();
  Click();
  EXPECT_EQ(Seen(), "down|up|click|down|up|click|double|down|up|click");
  b->set_enabled(false);
  Click({75, 75});
  EXPECT_EQ(Seen(), "") << "input is ignored";
  Run("b:Click()");
  EXPECT_EQ(Seen(), "click") << "scripts can still fire it";
}

// The error is raised on the press, before the note. The "up" that follows shows that the
// exception stopped in the dispatch and that the slot stayed bound for the release.
TEST_F(LuaButtonTest, AFailingHandlerIsLoggedAndInputGoesOn) {
  engine::Ref<LuaButtonCom> b = MakeButton<LuaButtonCom>("b");
  Run("b:SetPress(function(down) if down then error('press broke') end note('up') end)");
  Seen();
  Click();
  EXPECT_TRUE(log_.Contains(LogType::Exception, "press broke"));
  EXPECT_EQ(Seen(), "up");
}

TEST_F(LuaButtonTest, DragUsesThePrimaryButtonAndMapsThroughThePressCamera) {
  engine::Ref<LuaButtonDrag> d = MakeButton<LuaButtonDrag>("d");
  Run("d:SetDrag(function(v) note(string.format('%g,%g', v.x, v.y)) end)");
  // The event is built by hand and passed straight to OnDrag, so neither the raycaster nor the
  // event system takes part. With no press camera set, the delta is passed on in pixels.
  canvas::PointerEventData e;
  e.button = canvas::InputButton::Left;
  e.delta = {4, -2};
  Seen();
  d->OnDrag(e);
  EXPECT_EQ(Seen(), "4,-2") << "overlay: the pixels themselves";
  e.button = canvas::InputButton::Right;
  d->OnDrag(e);
  EXPECT_EQ(Seen(), "") << "a secondary button drags nothing";
  // Through an orthographic camera of size 100 on a 200x200 screen at the origin:
  // screen (4, -2) is world (-96, -102); the button is turned 90 degrees and scaled 2.
  engine::Ref<engine::GameObject> camGo = engine::GameObject::Create("cam");
  engine::Camera* cam = camGo->AddComponent<engine::Camera>().Get();
  cam->set_orthographic(true);
  cam->set_orthographicSize(100);
  d->transform()->set_localRotation(engine::Quaternion::Euler(0, 0, 90));
  d->transform()->set_localScale({2, 2, 1});
  e.button = canvas::InputButton::Left;
  e.pointerPressRaycast.camera = engine::Ref<engine::Camera>(cam);
  const engine::Vector3 world = cam->ScreenToWorldPoint({4, -2, 0});
  // Undoing a turn of 90 degrees takes (x, y) to (y, -x), so (-96, -102) becomes (-102, 96), and
  // halving for the scale gives (-51, 48). The button's position plays no part, which is why x
  // equals world.y / 2.
  const engine::Vector3 expected = d->transform()->InverseTransformVector(world);
  const engine::Vector2 got = d->DragMovement(e);
  EXPECT_NEAR(got.x, expected.x, 1e-4f);
  EXPECT_NEAR(got.y, expected.y, 1e-4f);
  EXPECT_NEAR(got.x, world.y / 2, 1e-3f) << "rotation and scale undone";
  // The camera isn't under the canvas and TearDown doesn't know it, so the test removes it itself.
  camGo->DestroyImmediate();
}

TEST_F(LuaButtonTest, Presentation) {
  engine::Ref<LuaButtonCom> b = MakeButton<LuaButtonCom>("b");
  canvas::Button* button = b->gameObject()->AddComponent<canvas::Button>().Get();
  engine::Ref<engine::GameObject> lblGo = engine::GameObject::Create("label");
  lblGo->AddComponent<canvas::RectTransform>();
  canvas::Text* label = lblGo->AddComponent<canvas::Text>().Get();
  script::PushObject(L(), button);
  lua_setglobal(L(), "btn");
  script::PushObject(L(), label);
  lua_setglobal(L(), "lbl");
  EXPECT_EQ(Value("b.text"), "nil");
  // The platform button sits on the same object, yet it isn't picked up by itself: the link exists
  // only after uiBtn is assigned.
  EXPECT_EQ(Value("b.uiBtn"), "nil");
  Run("b.uiBtn = btn; b.label = lbl");
  Run("b.uiBtn = lbl");
  EXPECT_EQ(Value("b.uiBtn == btn"), "true") << "another kind keeps the link";
  Run("b.text = 'hello'; b.textColor = Color(1, 0, 0, 1)");
  EXPECT_EQ(label->text(), "hello");
  EXPECT_EQ(label->color().r, 1.0f);
  // No target graphic: the colour set's normal colour, and only that entry changes.
  const canvas::ColorBlock before = button->colors();
  Run("b.color = Color(0, 1, 0, 1)");
  EXPECT_EQ(button->colors().normalColor.g, 1.0f);
  EXPECT_EQ(button->colors().normalColor.r, 0.0f);
  EXPECT_EQ(button->colors().pressedColor.r, before.pressedColor.r);
  EXPECT_EQ(Value("b.color.g"), "1");
  // One assignment switches off both the linked button's interactable flag and the component
  // itself.
  Run("b.isEnabled = false");
  EXPECT_FALSE(button->interactable());
  EXPECT_FALSE(b->enabled());
  EXPECT_EQ(Value("b.isEnabled"), "false");
  // Nil removes the link, unlike the object of another kind above, which was ignored.
  Run("b.uiBtn = nil");
  EXPECT_EQ(Value("b.uiBtn"), "nil");
  lblGo->DestroyImmediate();
}

TEST_F(LuaButtonTest, LegacyButtonDispatchesWithItsOwnWarning) {
  engine::Ref<engine::GameObject> go = engine::GameObject::Create("legacy");
  engine::Ref<LuaButtonLegacy> b = go->AddComponent<LuaButtonLegacy>();
  engine::Ref<LuaCmp> owner = Add("owner");
  Run("tbl = {OnScroll = function(...) Note('name', ...) end}; owner.luaTable = tbl");
  b->mLuaContainer = owner;
  // An empty held function makes LuaCall fall back to the name in the owner's table. The handler
  // then gets that table followed by the value.
  HeldFunction none;
  Seen();
  b->LuaCall(none, "OnScroll", 0.5f);
  EXPECT_EQ(Seen(), Value("'name,' .. tostring(tbl) .. ',0.5'"));
  Run("dead = function() end");
  lua_getglobal(L(), "dead");
  HeldFunction held;
  held.Set(script::ToLuaFunction(L(), -1));
  lua_pop(L(), 1);
  // Disposing the state leaves the held function dead. The call that follows must only warn, and
  // the result is read from the native log because no script can run any more.
  LuaManager::mainState()->Dispose();
  b->LuaCall(held, "OnScroll", true);
  EXPECT_TRUE(log_.Contains(LogType::Warning, "LuaButtonLegacy Func not alive"));
  go->DestroyImmediate();
}

TEST_F(LuaButtonTest, ScriptErrors) {
  MakeButton<LuaButtonCom>("b");
  MakeButton<LuaButtonDrag>("d");
  Add("cmp");
  // Calls written with a dot pass self by hand, so b.SetClick(b) has a self but no handler. A
  // missing, surplus or wrongly typed argument gives the "invalid arguments" text, while an event
  // the kind doesn't have gives "not support" even when its arguments are right. A transfer is
  // emptied with false, so nil is refused.
  ExpectErrors({
      {"b.SetClick(b)", "invalid arguments to method: LuaButton.SetClick"},
      {"d.SetEndDrag(d)", "invalid arguments to method: LuaButton.SetEndDrag"},
      {"b.Click()", "invalid arguments to method: LuaButton.Click"},
      {"b.Press(b)", "invalid arguments to method: LuaButton.Press"},
      {"d.Drag(d)", "invalid arguments to method: LuaButton.Drag"},
      {"b:Drag(Vector2(1, 1))", "the event [Drag] not support for LuaButtonCom"},
      {"b:SetDrag('x')", "the event [Drag] not support for LuaButtonCom"},
      {"d:SetClick('x')", "the event [Click] not support for LuaButtonDrag"},
      {"b.ClearEvent(b, 1)", "invalid arguments to method: Button.ClearEvent"},
      {"b.ClearEvent(cmp)", "invalid arguments to method: Button.ClearEvent"},
      {"b.transfer = 3", "invalid arguments to method: Button.set_transfer"},
      {"b.transfer = nil", "invalid arguments to method: Button.set_transfer"},
      {"b.luaCmp = b", "invalid arguments to method: Button.set_luaCmp"},
      {"b.isEnabled = 1", "invalid arguments to method: Button.isEnabled"},
  });
}

}  // namespace
}  // namespace orlith
