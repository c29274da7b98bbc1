// The script classes "Win" and "MsgBox" from Lua: windows opened by name, from a
// template and on themselves, closed, their hooks heard by "onEvent"; boxes queued in
// every form and answered through the box's own "HandleClick".

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/template.h"
#include "platform/script/objects.h"
#include "tests/support/lua_state.h"
#include "tests/ui/msg_box_support.h"
#include "tests/ui/win_support.h"
#include "ui/msgbox/msg_box.h"
#include "ui/status/ui_status_bar.h"
#include "ui/win/win.h"

namespace orlith {

// A box that writes down what it shows and builds.
class ScriptBox : public MsgBox {
  ENGINE_SCRIPT(ScriptBox, MsgBox)

 public:
  std::vector<std::string> notes;
  // Counts the buttons of the message now shown: BuildButton adds one and OnClear sets it back to
  // 0.
  int32_t buttons = 0;

  void OnShow(const std::string& msg) override { notes.push_back("show " + msg); }
  void OnLayout() override {}
  // Returning 0 lets the box move on without a wait, so one HandleClick ends a message and shows
  // the next within the same call. The tests below rely on this and step no frames.
  float OnExit() override {
    notes.push_back("exit");
    return 0;
  }
  void OnClear() override { buttons = 0; }
  void BuildButton(std::string_view txt, const MsgStyle*) override {
    notes.push_back("button " + std::string(txt));
    ++buttons;
  }
  // Toggles and inputs go into the notes, but their counts stay 0, so there are none whose values
  // could be read back.
  void BuildToggle(std::string_view txt, const MsgStyle*) override { notes.push_back("toggle " + std::string(txt)); }
  void BuildInput(std::string_view txt, const MsgStyle*) override { notes.push_back("input " + std::string(txt)); }
  int32_t ButtonCount() const override { return buttons; }
  int32_t ToggleCount() const override { return 0; }
  int32_t InputCount() const override { return 0; }
  engine::Component* ButtonAt(int32_t) const override { return nullptr; }
  engine::Component* ToggleAt(int32_t) const override { return nullptr; }
  engine::Component* InputAt(int32_t) const override { return nullptr; }
  bool CheckToggle(int32_t) const override { return false; }
  std::optional<std::string> CheckInput(int32_t) const override { return std::nullopt; }
};

ENGINE_DEFINE_TYPE(ScriptBox, "Test.ScriptBox", "Test.UI")
ENGINE_REFLECT(ScriptBox) {}

namespace {

class WindowScripts : public test::LuaStateTest<> {
 protected:
  void SetUp() override {
    engine::EnsureRegistered<ScriptBox>();
    // Both classes are registered as the state is opened, so every script run by these tests can
    // use Win and MsgBox.
    OpenState([](lua_State* L) {
      Win::Register(L);
      MsgBox::Register(L);
    });
    // Joins the arguments of one call with spaces into one entry of events. select('#', ...)
    // counts nil arguments too, so a hook without a value reads "bag OnOpen nil" instead of losing
    // its last word.
    Run("events = {} function note(...) local t = {} for i = 1, select('#', ...) do t[i] = tostring((select(i, ...))) "
        "end events[#events + 1] = table.concat(t, ' ') end");
  }
  // Closes the Lua state while wins_ and boxes_ still exist, as fixture members are destroyed
  // after TearDown.
  void TearDown() override { CloseState(); }
  std::string Events() {
    // Joins the entries with "; " and starts a new list, so a call returns just what was noted
    // since the one before.
    Run("joined = table.concat(events, '; ') events = {}");
    lua_getglobal(L, "joined");
    // Copied before the pop, because Lua vouches for the pointer only while the string is on its
    // stack.
    std::string out = lua_tostring(L, -1);
    lua_pop(L, 1);
    return out;
  }
  // A plain window's template (Win's own hooks report).
  engine::Ref<engine::GameObject> Plain(const std::string& name) {
    auto go = engine::GameObject::CreateTemplate(name);
    go->AddComponent<canvas::RectTransform>()->set_sizeDelta({100, 60});
    go->AddComponent<Win>();
    return go;
  }
  testing::WinEnv wins_;
  testing::MsgBoxEnv boxes_;
};

TEST_F(WindowScripts, WindowsOpenAndCloseAndReportTheirHooks) {
  wins_.MakeRoot();
  engine::Ref<engine::GameObject> tpl = Plain("bag");
  script::PushObject(L, tpl.Get());
  lua_setglobal(L, "tpl");
  Run(R"(
    Win.onEvent = function(win, hook, arg) note(win == bag and "bag" or tostring(win), hook, arg) end
    bag = nil
    Win.CreateWin("bag", tpl, 7)
    bag = Win.Get("bag", true)
    note("state", bag.State, bag.IsOpen)
  )");
  // OnInit runs inside CreateWin, before the script holds the window.
  EXPECT_NE(Events().find(" OnInit 7; state 3 true"), std::string::npos);
  // The first frame opens the window, the second runs the visibility pass that gives it the focus.
  wins_.Step(2);
  Run("note('state', bag.State)");
  // Opened after a frame, then given the focus by the visibility pass it queued.
  EXPECT_EQ(Events(), "bag OnOpen nil; bag OnFocus true; state 4");
  // The window is already open, so it is disposed and initialised in place; no OnOpen follows.
  Run("bag:Open('again')");
  EXPECT_EQ(Events(), "bag OnDispose nil; bag OnInit again");
  // The window is closed but still registered: Win.Get without its second argument passes over
  // closed windows and returns nil.
  Run("Win.Close('bag') note('state', bag.State, Win.Get('bag') == nil)");
  EXPECT_EQ(Events(), "bag OnClose nil; bag OnDispose nil; state 0 true");
  // Open by name reuses the registered window; on the window, the same.
  Run("Win.Open('bag', 'named') bag:Close() bag:Open() note('open', bag.IsOpen)");
  EXPECT_EQ(Events(), "bag OnInit named; bag OnClose nil; bag OnDispose nil; bag OnInit nil; open true");
  // The handler is removed after CloseAll and before the last open, so the closing is still heard
  // and the OnInit of that open is not.
  Run("Win.CloseAll() Win.onEvent = nil bag:Open() note('cleared', Win.onEvent == nil)");
  EXPECT_EQ(Events(), "bag OnClose nil; bag OnDispose nil; cleared true");
}

TEST_F(WindowScripts, AFailingHandlerIsLoggedAndTheWindowGoesOn) {
  wins_.MakeRoot();
  engine::Ref<engine::GameObject> tpl = Plain("bag");
  script::PushObject(L, tpl.Get());
  lua_setglobal(L, "tpl");
  // The handler fails from OnInit on. Unlike an exception from a C++ hook, which closes the
  // window, an error in the script's handler is logged and the opening continues.
  Run("Win.onEvent = function() error('handler broke') end Win.CreateWin('bag', tpl)");
  wins_.Step(2);
  EXPECT_EQ(Win::Get("bag", false)->State(), Win::WinState::Opened);
  EXPECT_TRUE(wins_.Logged("handler broke"));
}

TEST_F(WindowScripts, WrongArgumentsAreRefused) {
  EXPECT_FALSE(ErrorOf("Win.Open({})").empty());
  // Too few and too many arguments end in the same message; even CloseAll, which takes none,
  // refuses a surplus one.
  for (const char* call : {"Win.Open()", "Win.Close()", "Win.CreateWin('x')", "Win.Get()",
                           "Win.Open('a', 1, 2)", "Win.CloseAll(1)"}) {
    SCOPED_TRACE(call);
    EXPECT_NE(ErrorOf(call).find("invalid arguments to method: Win"), std::string::npos);
  }
  // The property takes a function, or nil to remove the handler.
  EXPECT_NE(ErrorOf("Win.onEvent = 5").find("function expected"), std::string::npos);
  // The argument count fits here, so the error is about the second argument: a Lua function cannot
  // be turned into an engine value.
  EXPECT_NE(ErrorOf("Win.Open('a', function() end)").find("Value expected"), std::string::npos);
}

TEST_F(WindowScripts, BoxesQueueInEveryFormAndAnswerThroughTheBox) {
  Run(R"(
    MsgBox.Show("plain")
    MsgBox.Show("pick", "A|B", function(i, box) note("clicked", i, box == MsgBox.Instance) end, false)
    MsgBox.Show("form", "OK", "On", "Name", function(i) note("form", i) end, true)
    MsgBox.Show("again", function(i) note("default button", i) end)
  )");
  // The four messages were queued with no box in existence. The new box takes the first as soon as
  // it is added, with no frame in between.
  auto box = engine::GameObject::Create("box")->AddComponent<ScriptBox>();
  // Buttons are built before the text is shown, and a message without captions gets the default
  // button.
  EXPECT_EQ(box->notes, (std::vector<std::string>{"button 确定", "show plain"}));
  Run("box = MsgBox.Instance note('buttons', box.ButtonCount) box:HandleClick(0)");
  EXPECT_EQ(Events(), "buttons 1");
  // "A|B" was split at the bar into two buttons, so index 1 is B. The callback receives that index
  // and the box itself.
  Run("note('buttons', box.ButtonCount) box:HandleClick(1)");
  EXPECT_EQ(Events(), "buttons 2; clicked 1 true");
  // exit set: the box stays until the script ends it.
  Run("box:HandleClick(0) note('stays', box.ButtonCount) MsgBox.Exit()");
  // Answers "again", which MsgBox.Exit brought up; its callback was given without captions, so it
  // belongs to the default button.
  Run("box:HandleClick(0)");
  EXPECT_EQ(Events(), "form 0; stays 1; default button 0");
  EXPECT_EQ(box->notes, (std::vector<std::string>{"button 确定", "show plain", "exit", "button A", "button B",
                                                  "show pick", "exit", "button OK", "toggle On", "input Name",
                                                  "show form", "exit", "button 确定", "show again", "exit"}));
  // A Wait message has no button, so a click cannot end it and the script has to call Exit.
  Run("MsgBox.Wait('hold') note(MsgBox.Instance.ButtonCount)");
  EXPECT_EQ(Events(), "0");
}

TEST_F(WindowScripts, OneFunctionShownTwiceIsOneMessage) {
  auto box = engine::GameObject::Create("box")->AddComponent<ScriptBox>();
  Run(R"(
    MsgBox.Wait("first")
    local f = function() end
    MsgBox.Show("same", "A", f, false)
    MsgBox.Show("same", "A", f, false)
    MsgBox.Show("same", "A", function() end, false)
    MsgBox.Exit() MsgBox.Instance:HandleClick(0) MsgBox.Instance:HandleClick(0)
  )");
  // The two calls sharing f became one message, while the third, with equal text but a new
  // function, stayed separate. After "first", "same" is therefore shown twice, not three times.
  EXPECT_EQ(box->notes, (std::vector<std::string>{"show first", "exit", "button A", "show same", "exit", "button A",
                                                  "show same", "exit"}));
}

TEST_F(WindowScripts, BadBoxCallsAreRefused) {
  // HandleClick is in the list because it belongs to a box: called on the class, without one, it
  // is refused like a wrong argument list.
  for (const char* call : {"MsgBox.Show()", "MsgBox.Show(1)", "MsgBox.Show('a', nil, true, 3)", "MsgBox.Wait()",
                           "MsgBox.Exit(1)", "MsgBox.HandleClick(0)"}) {
    SCOPED_TRACE(call);
    EXPECT_NE(ErrorOf(call).find("invalid arguments to method: MsgBox"), std::string::npos);
  }
  // With text and captions given as strings, the error names the type the bad argument should
  // have: a function in third place, a boolean in fourth, where a nil callback is accepted.
  EXPECT_NE(ErrorOf("MsgBox.Show('a', 'b', 5)").find("function expected"), std::string::npos);
  EXPECT_NE(ErrorOf("MsgBox.Show('a', 'b', nil, 1)").find("boolean expected"), std::string::npos);
}

// A box and a status bar that wake inside a template's copy, with nothing to show,
// cannot hide their objects while the copy is being activated: they hide at the end
// of that frame instead of staying up (and the engine's refusal is not hit).
TEST_F(WindowScripts, InstancesWakingInATemplatesCopyHideAtTheEndOfTheFrame) {
  auto tpl = engine::GameObject::CreateTemplate("scene");
  auto box = engine::GameObject::CreateTemplate("box");
  box->AddComponent<ScriptBox>();
  // The box is attached before the bar, so in a copy child 0 is the box and child 1 the status
  // bar.
  box->transform()->SetParent(tpl->transform(), false);
  auto bar = engine::GameObject::CreateTemplate("bar");
  bar->AddComponent<UIStatusBar>();
  bar->transform()->SetParent(tpl->transform(), false);
  engine::Ref<engine::GameObject> copy = engine::Instantiate(tpl.Get());
  engine::Transform* t = copy->transform();
  // Still active, because the hide asked for during waking is put off to the end of the frame.
  EXPECT_TRUE(t->GetChild(0)->gameObject()->activeSelf());
  wins_.Step();
  EXPECT_FALSE(t->GetChild(0)->gameObject()->activeSelf());
  EXPECT_FALSE(t->GetChild(1)->gameObject()->activeSelf());
  // Hiding does not unregister the box: the inactive copy is still the instance.
  EXPECT_EQ(MsgBox::Instance(), t->GetChild(0)->gameObject()->GetComponent<ScriptBox>().Get());
  EXPECT_FALSE(wins_.Logged("already being activated"));
  // Asked again before the frame ends, the last wish counts: a message shows.
  engine::Ref<engine::GameObject> second = engine::Instantiate(tpl.Get());
  // Comes between the second copy's waking and the end of that frame, while its hide is still
  // pending. The message must cancel that hide, or the box would vanish with its text.
  MsgBox::Show("now");
  wins_.Step();
  EXPECT_TRUE(second->transform()->GetChild(0)->gameObject()->activeSelf());
}

}  // namespace
}  // namespace orlith
