// Window buttons (commands, the refresh cooldown on real time), announcement
// buttons (actions and the window argument) and the animation adapter's flags.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/canvas/event_handlers.h"
#include "platform/engine/application.h"
#include "platform/engine/game_object.h"
#include "platform/engine/player.h"
#include "platform/engine/reflection.h"
#include "platform/engine/time.h"
#include "ui/anim/animation_adapter.h"
#include "ui/buttons/anno_button.h"
#include "ui/buttons/win_button.h"
#include "ui/ui_startup.h"
#include "platform/engine/ticks.h"
#include "tests/ui/win_support.h"

namespace orlith {

// A window that writes down each command.
class NoteWin : public engine::ScriptBehaviour, public IWin {
  ENGINE_SCRIPT(NoteWin, engine::ScriptBehaviour)

 public:
  // Not owned, and used by every command without a check, so a test must set it before a button
  // can reach the window.
  std::vector<std::string>* notes = nullptr;
  void Open(engine::Value) override { notes->push_back("open"); }
  void Close() override { notes->push_back("close"); }
  void Return() override { notes->push_back("return"); }
  void Refresh() override { notes->push_back("refresh"); }
  void Help() override { notes->push_back("help"); }
};

class CountingWinButton : public WinButton {
  ENGINE_SCRIPT(CountingWinButton, WinButton)

 public:
  // Goes up once for each OnRefreshCD call, which shows how many cooldowns the button has started.
  int sweeps = 0;
  void OnRefreshCD() override { ++sweeps; }
};

// Overrides only the members without an index or name; the other forms come from the base class,
// and the last test checks two of them.
class StillAnimation : public AnimationAdapter {
  ENGINE_SCRIPT(StillAnimation, AnimationAdapter)

 public:
  bool isForward() const override { return true; }
  void Reset() override {}
  void Play() override {}
  void Pause() override {}
  void Stop() override {}
  bool isPlaying() const override { return false; }
  bool isPause() const override { return false; }
};

ENGINE_DEFINE_TYPE(NoteWin, "Test.NoteWin", "Test.UI")
ENGINE_REFLECT(NoteWin) {}
ENGINE_DEFINE_TYPE(CountingWinButton, "Test.CountingWinButton", "Test.UI")
ENGINE_REFLECT(CountingWinButton) {}
ENGINE_DEFINE_TYPE(StillAnimation, "Test.StillAnimation", "Test.UI")
ENGINE_REFLECT(StillAnimation) {}

namespace {

class ButtonsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiTypes();
    engine::EnsureRegistered<NoteWin, CountingWinButton, StillAnimation>();
    // The list of opened URLs is shared by the whole process, so it is emptied on both sides of a
    // test.
    engine::Application::ClearOpenedURLs();
  }
  void TearDown() override {
    engine::Application::ClearOpenedURLs();
    // The cooldown test sets the time scale to 0, which would otherwise stop game time for the
    // tests after it.
    engine::Time::set_timeScale(1);
  }
  template <class T>
  T* Make(const std::string& name) {
    return engine::GameObject::Create(name)->AddComponent<T>().Get();
  }
  // A click as the event system delivers it.
  static void Click(engine::Component* button) {
    // Goes through the handler interface on the button's object and not through a method of the
    // button, so the test also covers that the button implements the handler.
    canvas::PointerEventData e;
    canvas::ExecuteEvents::Execute<canvas::IPointerClickHandler>(button->gameObject(), e,
                                                                 &canvas::IPointerClickHandler::OnPointerClick);
  }
  // The order of these members matters. scope_ is built from ticks_, env_ comes after both so that
  // its player starts on the manual ticks, and player_ refers into env_. They are destroyed in
  // reverse, so the tick source outlasts the player.
  engine::ManualTicks ticks_;
  engine::ScopedTickSource scope_{ticks_};
  testing::WinEnv env_;
  engine::Player& player_ = env_.player;
  std::vector<std::string> notes_;
};

TEST_F(ButtonsTest, AWinButtonSendsItsCommandToALiveWindow) {
  NoteWin* win = Make<NoteWin>("win");
  win->notes = &notes_;
  CountingWinButton* button = Make<CountingWinButton>("button");
  button->set_win(win);
  EXPECT_EQ(button->win(), win);
  struct Case {
    WinButton::Action action;
    const char* note;
  };
  // The last two rows must do nothing: None, and 9, a number cast to the enum to stand for an
  // unknown action.
  const Case cases[] = {{WinButton::Action::Close, "close"},
                        {WinButton::Action::Return, "return"},
                        {WinButton::Action::Refresh, "refresh"},
                        {WinButton::Action::Help, "help"},
                        {WinButton::Action::None, nullptr},
                        {static_cast<WinButton::Action>(9), nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.action));
    notes_.clear();
    button->set_action(c.action);
    Click(button);
    // The toolkit's clicks arrive as the message "OnClick".
    button->gameObject()->SendMessage("OnClick");
    // Each command is expected twice, once from the pointer click and once from the message.
    EXPECT_EQ(notes_, c.note ? (std::vector<std::string>{c.note, c.note}) : std::vector<std::string>{});
  }
  // Null is an accepted value and takes the window off the button.
  button->set_win(nullptr);
  EXPECT_EQ(button->win(), nullptr);
}

TEST_F(ButtonsTest, RefreshClicksWaitOutTheCooldownInRealTime) {
  NoteWin* win = Make<NoteWin>("win");
  win->notes = &notes_;
  CountingWinButton* button = Make<CountingWinButton>("button");
  button->set_win(win);
  button->set_action(WinButton::Action::Refresh);
  button->set_refreshCD(2);
  engine::Time::set_timeScale(0);  // game time stands still; the cooldown does not
  // Three clicks within one second, then one after the cooldown.
  for (int frame = 0; frame < 3; ++frame) {
    // The clicks come 0.3 seconds apart. The first is let through and starts the 2 second
    // cooldown; the next two, 0.3 and 0.6 seconds later, fall inside it.
    player_.Step(0.3f);
    Click(button);
  }
  EXPECT_EQ(notes_, std::vector<std::string>{"refresh"});
  EXPECT_EQ(button->sweeps, 1);
  // Five more steps put the next click 2.1 seconds after the first one, just past the cooldown.
  for (int frame = 0; frame < 5; ++frame) player_.Step(0.3f);
  Click(button);
  EXPECT_EQ(notes_, (std::vector<std::string>{"refresh", "refresh"}));
  EXPECT_EQ(button->sweeps, 2);

  // A dead window gets nothing, but the cooldown still starts.
  for (int frame = 0; frame < 10; ++frame) player_.Step(0.3f);
  // The ten steps above add 3 seconds, so the last cooldown is over and only the destroyed window
  // can keep the note from being written.
  engine::DestroyImmediate(win->gameObject());
  Click(button);
  EXPECT_EQ(button->sweeps, 3);
  EXPECT_EQ(notes_.size(), 2u);
  // The next allowed time lies ahead again, so the click counted as a refresh although no window
  // received it.
  EXPECT_GT(button->mNextRefreshTime, engine::Time::realtimeSinceStartup());
}

TEST_F(ButtonsTest, AnAnnoButtonPerformsItsAction) {
  // The window action opens a registered window; its OnInit sees the argument.
  env_.MakeRoot();
  // Opened once up front, so `shop` can be asked later for the argument it got last.
  testing::RecWin* shop = env_.OpenNew("Shop");
  std::vector<std::string> opened;
  AnnoButton* button = Make<AnnoButton>("anno");
  struct Case {
    AnnoButton::Option option;
    const char* function;
    const char* param;
    std::vector<std::string> urls;
    std::vector<std::string> opened;
  };
  // Each row holds what one delivery should cause. DoScript, None and the two rows with an empty
  // function expect neither a URL nor a window.
  const Case cases[] = {
      {AnnoButton::Option::OpenURL, "https://example.org/news", "", {"https://example.org/news"}, {}},
      {AnnoButton::Option::OpenWin, "Shop", "12", {}, {"Shop:12"}},
      {AnnoButton::Option::OpenWin, "Shop", "abc", {}, {"Shop:abc"}},
      {AnnoButton::Option::OpenWin, "Shop", "", {}, {"Shop:none"}},
      {AnnoButton::Option::OpenWin, "Shop", "1.5", {}, {"Shop:1.5"}},
      {AnnoButton::Option::DoScript, "x = 1", "", {}, {}},
      {AnnoButton::Option::None, "Shop", "", {}, {}},
      {AnnoButton::Option::OpenURL, "", "", {}, {}},
      {AnnoButton::Option::OpenWin, "", "12", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.function) + " " + c.param);
    opened.clear();
    // Called to drop the notes left by the setup or by the row before, which would otherwise be
    // counted for this one.
    env_.TakeNotes();
    engine::Application::ClearOpenedURLs();
    button->option = c.option;
    button->function = c.function;
    button->param = c.param;
    Click(button);
    button->gameObject()->SendMessage("OnClick");  // as the toolkit delivers a click
    for (const std::string& note : env_.TakeNotes()) {
      // "Shop init " is 10 characters long, so "Shop init 12" becomes "Shop:12"; rfind from
      // position 0 matches at the start of the note only.
      if (note.rfind("Shop init ", 0) == 0) opened.push_back("Shop:" + note.substr(10));
    }
    // The last row also has the parameter "12" but opens nothing, so lastArg would still be that
    // of an earlier row; the first condition leaves it out.
    if (!c.opened.empty() && c.param == std::string("12")) {
      EXPECT_EQ(shop->lastArg.code(), engine::TypeCode::Int32);
    }
    // Each action once per delivery.
    auto twice = [](const std::vector<std::string>& v) {
      // {"Shop:12"} becomes {"Shop:12", "Shop:12"}, and an empty list stays empty, so rows without
      // an effect still demand none.
      std::vector<std::string> out = v;
      out.insert(out.end(), v.begin(), v.end());
      return out;
    };
    EXPECT_EQ(engine::Application::openedURLs(), twice(c.urls));
    EXPECT_EQ(opened, twice(c.opened));
  }
  // Text that reads as a 32-bit integer is passed as a number, other text as a string; the largest
  // such integer is 2147483647.
  EXPECT_EQ(AnnoButton::WinArgument("12").code(), engine::TypeCode::Int32);
  EXPECT_EQ(AnnoButton::WinArgument("-7").ToString(), "-7");
  EXPECT_EQ(AnnoButton::WinArgument("99999999999").code(), engine::TypeCode::String) << "past 32 bits";
  // The leading space is not skipped: the whole text has to be the number.
  EXPECT_EQ(AnnoButton::WinArgument(" 12").code(), engine::TypeCode::String);
}

TEST_F(ButtonsTest, TheAdapterKeepsItsFlagsApartAndItsTimeOutAtLeastOneSecond) {
  StillAnimation* a = Make<StillAnimation>("anim");
  EXPECT_TRUE(a->canForward());
  EXPECT_TRUE(a->canReverse());
  EXPECT_FALSE(a->playActive());
  EXPECT_FALSE(a->reverseInactive());
  EXPECT_FLOAT_EQ(a->timeout(), 5);
  a->set_reverseInactive(true);
  a->set_canForward(false);
  EXPECT_EQ(static_cast<uint32_t>(a->mPlayTag), 10u);
  // Switching one flag on and off again must leave the others as they were, so the value returns
  // to 10.
  a->set_playActive(true);
  a->set_playActive(false);
  EXPECT_EQ(static_cast<uint32_t>(a->mPlayTag), 10u);
  struct Case {
    float set, stored;
  };
  // Values below 1 are raised to 1, negative ones too, while 1 itself and 3 are kept.
  for (const Case& c : {Case{0.2f, 1}, Case{3, 3}, Case{-4, 1}, Case{1, 1}}) {
    a->set_timeout(c.set);
    EXPECT_FLOAT_EQ(a->timeout(), c.stored) << c.set;
  }
  // These two forms are not overridden by StillAnimation, so the base class answers, and it says
  // no.
  EXPECT_FALSE(a->IsPlaying(0));
  EXPECT_FALSE(a->IsPause("any"));
}

}  // namespace
}  // namespace orlith
