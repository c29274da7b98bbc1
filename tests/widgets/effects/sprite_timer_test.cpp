// The sprite cooldown over stepped frames: fill and fade modes, the button it
// disables and restores, the elapsed time a start brings, an overlay destroyed
// under it, and the window button's refresh sweep.

#include "widgets/effects/sprite_timer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects_fixture.h"
#include "platform/canvas/event_handlers.h"
#include "platform/engine/reflection.h"
#include "ui/win/iwin.h"

namespace orlith {

// A window that counts its refreshes.
class RefreshCountWin : public engine::ScriptBehaviour, public IWin {
  ENGINE_SCRIPT(RefreshCountWin, engine::ScriptBehaviour)

 public:
  // Tells a click that reached the window from one held back by the button's cooldown.
  int refreshes = 0;
  void Open(engine::Value) override {}
  void Close() override {}
  void Return() override {}
  void Refresh() override { ++refreshes; }
  void Help() override {}
};

ENGINE_DEFINE_TYPE(RefreshCountWin, "Test.RefreshCountWin", "Test.Widgets")
ENGINE_REFLECT(RefreshCountWin) {}

namespace testing {
namespace {

using engine::Color;
using engine::Ref;
using Type = toolkit::BasicSprite::Type;

// Makes targets and steps the player in frames of 0.5 s. A timer builds its overlay in a frame
// after Begin, not in the call itself, so the tests step once before they ask for it.
class SpriteTimers : public EffectsFixture {
 protected:
  toolkit::Sprite* Target(Type type = Type::Simple) {
    toolkit::Sprite* s = MakeSprite<toolkit::Sprite>({0, 0}, 32, 32, "all");
    s->set_type(type);
    return s;
  }
  // Null covers two states, no timer on the sprite and a timer without an overlay. Tests that must
  // tell them apart ask for the component as well.
  static toolkit::Sprite* Overlay(toolkit::Sprite* s) {
    NUISpriteTimer* t = s->GetComponent<NUISpriteTimer>().Get();
    return t ? t->timer.Get() : nullptr;
  }
  // Whole seconds of 0.5 s frames.
  void Seconds(float s) {
    // The cast drops any part of a step: 4.5 s gives 9 frames, while 0.25 s would give none.
    for (int i = 0; i < static_cast<int>(s * 2); ++i) player.Step(0.5f);
  }
};

TEST_F(SpriteTimers, NoTimeLeftStartsNothing) {
  toolkit::Sprite* s = Target();
  // Begin takes the whole time and then the time already passed, so 5 of 5 and 6 of 5 both leave
  // nothing to count.
  NUISpriteTimer::Begin(s, 5, 5);
  NUISpriteTimer::Begin(s, 5, 6);
  NUISpriteTimer::Begin(nullptr, 5, 0);
  EXPECT_FALSE(s->GetComponent<NUISpriteTimer>());
  NUISpriteTimer::End(s);  // no timer: nothing
  NUISpriteTimer::End(nullptr);
}

TEST_F(SpriteTimers, ASimpleSpriteIsWipedOverItsTime) {
  toolkit::Sprite* s = Target();
  s->set_color({1, 0.5f, 1, 0.8f});
  NUISpriteTimer::Begin(s, 10, 0);
  player.Step(0.5f);
  toolkit::Sprite* o = Overlay(s);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->gameObject()->name(), "sprite_timer");
  EXPECT_EQ(o->transform()->parent(), s->transform());
  EXPECT_EQ(o->spriteName(), "all");
  EXPECT_EQ(o->atlas(), atlas);
  EXPECT_EQ(o->width(), 32);
  EXPECT_EQ(o->type(), Type::Filled);
  EXPECT_EQ(o->fillDirection(), toolkit::BasicSprite::FillDirection::Radial360);
  EXPECT_EQ(o->color(), Color(0.5f, 0.25f, 0.5f, 0.8f));  // halved, then the target's alpha
  // With the first step this makes 5 of the 10 seconds, so half of the sprite is still covered.
  Seconds(4.5f);
  EXPECT_NEAR(o->fillAmount(), 0.5f, 1e-4);
  // A Ref can still be asked whether its object lives after the timer has destroyed it; the raw
  // pointer `o` must not be used by then.
  Ref<engine::GameObject> overlay(o->gameObject());
  Seconds(5);
  EXPECT_FALSE(overlay.Live());
  EXPECT_FALSE(s->GetComponent<NUISpriteTimer>());
}

// Fade mode over a sliced sprite, and fill mode from a filled sprite's amount.
TEST_F(SpriteTimers, TheModeFollowsTheSpriteType) {
  toolkit::Sprite* sliced = Target(Type::Sliced);
  sliced->set_alpha(0.8f);
  toolkit::Sprite* filled = Target(Type::Filled);
  filled->set_fillAmount(0.6f);
  NUISpriteTimer::Begin(sliced, 10, 0);
  NUISpriteTimer::Begin(filled, 10, 0);
  Seconds(5);
  EXPECT_EQ(Overlay(sliced)->type(), Type::Sliced);
  EXPECT_FLOAT_EQ(sliced->GetComponent<NUISpriteTimer>()->intValue, 0.8f);
  // At half time the fade has hardly begun: 0.96875 is 1 - 0.5^5, applied to the starting alpha of
  // 0.8 that the timer keeps in intValue.
  EXPECT_NEAR(Overlay(sliced)->alpha(), 0.8f * 0.96875f, 1e-4);
  // Fill mode scales the amount the target started with: half of the time left on 0.6 gives 0.3.
  EXPECT_NEAR(Overlay(filled)->fillAmount(), 0.3f, 1e-4);
}

TEST_F(SpriteTimers, AButtonIsDisabledAndItsLookBorrowed) {
  struct Case {
    const char* name;
    Color disabled;
    std::string disabledSprite;
    Color overlay;
    // The disabled colour the button itself must hold while the timer runs, as opposed to the one
    // it gets back at the end.
    Color buttonDisabledDuring;
  };
  const Color grey{0.5f, 0.5f, 0.5f, 1};
  // When the disabled colour equals the default one, the button offers no look of its own and the
  // overlay takes the halved target colour. In the second case the overlay takes the button's grey
  // and its "red" sprite, and the button holds white meanwhile.
  const Case cases[] = {
      {"disabled colour as the default", Color::white, "", Color(0.5f, 0.5f, 0.5f, 1), Color::white},
      {"another disabled colour", grey, "red", grey, Color::white},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    toolkit::Sprite* s = Target();
    toolkit::Button* b = s->gameObject()->AddComponent<toolkit::Button>().Get();
    b->tweenTarget = Ref<engine::GameObject>(s->gameObject());
    b->set_defaultColor(Color::white);
    b->disabledColor = c.disabled;
    b->disabledSprite = c.disabledSprite;
    NUISpriteTimer::Begin(s, 2, 0);
    player.Step(0.5f);
    toolkit::Sprite* o = Overlay(s);
    ASSERT_NE(o, nullptr);
    EXPECT_FALSE(b->isEnabled());
    EXPECT_EQ(o->color(), c.overlay);
    EXPECT_EQ(b->disabledColor, c.buttonDisabledDuring);
    EXPECT_EQ(o->spriteName(), c.disabledSprite.empty() ? "all" : c.disabledSprite);
    if (!c.disabledSprite.empty()) {
      // The two sprites trade places: the overlay shows the disabled one, and the button's
      // disabled state shows the target's usual sprite beneath it.
      EXPECT_EQ(b->disabledSprite, "all");
    }
    // With the first step this is 2.5 s against a timer of 2 s, so the end has certainly been
    // handled.
    Seconds(2);
    EXPECT_FALSE(Overlay(s));
    EXPECT_TRUE(b->isEnabled());
    // The borrowed values must come back exactly, or the next time the button is disabled it would
    // show the wrong look.
    EXPECT_EQ(b->disabledColor, c.disabled);
    EXPECT_EQ(b->disabledSprite, c.disabledSprite);
  }
}

TEST_F(SpriteTimers, ANewTimerCountsItsPassedTime) {
  toolkit::Sprite* s = Target();
  NUISpriteTimer::Begin(s, 10, 4);
  player.Step(0.5f);
  // With 4 of 10 seconds passed, 0.6 is left, and the first frame takes 0.5 / 10 = 0.05 more.
  EXPECT_NEAR(Overlay(s)->fillAmount(), 0.6f - 0.05f, 1e-4);
  // A restart on a counting timer keeps the overlay.
  toolkit::Sprite* o = Overlay(s);
  NUISpriteTimer::Begin(s, 4, 0);
  player.Step(0.5f);
  EXPECT_EQ(Overlay(s), o);
  // The restart replaces both times, so one frame of the new 4 s leaves 1 - 0.5 / 4 = 0.875.
  EXPECT_NEAR(o->fillAmount(), 0.875f, 1e-4);
}

TEST_F(SpriteTimers, AnOverlayDestroyedByAScriptGivesTheButtonBack) {
  toolkit::Sprite* s = Target();
  toolkit::Button* b = s->gameObject()->AddComponent<toolkit::Button>().Get();
  NUISpriteTimer::Begin(s, 5, 0);
  player.Step(0.5f);
  ASSERT_FALSE(b->isEnabled());
  // The overlay goes while its timer still has 4.5 s to run. The two frames that follow are far
  // too short to end the timer by time, so the button's return comes from the missing overlay.
  engine::Destroy(Overlay(s)->gameObject());
  player.Step(0.5f);
  player.Step(0.5f);
  EXPECT_TRUE(b->isEnabled());
  EXPECT_FALSE(s->GetComponent<NUISpriteTimer>());
}

TEST_F(SpriteTimers, AnEndBeforeTheSetUpLeavesNothingBehind) {
  toolkit::Sprite* s = Target();
  toolkit::Button* b = s->gameObject()->AddComponent<toolkit::Button>().Get();
  NUISpriteTimer::Begin(s, 5, 0);
  // End arrives before any frame has run. The step after it must not build an overlay or disable
  // the button for a timer that has already ended.
  NUISpriteTimer::End(s);
  player.Step(0.5f);
  EXPECT_TRUE(b->isEnabled());
  EXPECT_EQ(s->transform()->childCount(), 0);
  EXPECT_FALSE(s->GetComponent<NUISpriteTimer>());
}

TEST_F(SpriteTimers, ATargetWithoutItsRecordRemovesTheTimer) {
  toolkit::Sprite* s = Target();
  // The name has no record in the atlas, so there is nothing to copy into an overlay and the timer
  // takes itself off in its first frame.
  s->set_spriteName("missing");
  NUISpriteTimer::Begin(s, 5, 0);
  player.Step(0.5f);
  EXPECT_FALSE(s->GetComponent<NUISpriteTimer>());
  EXPECT_EQ(s->transform()->childCount(), 0);
}

// ---- window button

class WinButtons : public SpriteTimers {
 protected:
  void SetUp() override {
    SpriteTimers::SetUp();
    // The script type is registered before AddComponent is asked to create one.
    engine::EnsureRegistered<RefreshCountWin>();
    win = engine::GameObject::Create("win")->AddComponent<RefreshCountWin>().Get();
  }
  // Sends the click through the event system's handler interface, the route a pointer click takes,
  // instead of calling the button's own methods.
  static void Click(engine::Component* button) {
    canvas::PointerEventData e;
    canvas::ExecuteEvents::Execute<canvas::IPointerClickHandler>(button->gameObject(), e,
                                                                 &canvas::IPointerClickHandler::OnPointerClick);
  }
  RefreshCountWin* win = nullptr;
};

TEST_F(WinButtons, ARefreshCooldownShowsOneSweep) {
  toolkit::Sprite* s = Target();
  NUIWinButton* b = s->gameObject()->AddComponent<NUIWinButton>().Get();
  b->set_win(win);
  b->set_action(WinButton::Action::Refresh);
  b->set_refreshCD(2);
  int timers = 0;
  // The clicks fall at 0, 0.5 and 1 s, all inside the cooldown of 2 s, so the first one refreshes
  // and the other two must neither refresh nor start the sweep again.
  for (int i = 0; i < 3; ++i) {
    Click(b);
    if (s->GetComponent<NUISpriteTimer>()) ++timers;
    player.Step(0.5f);
  }
  EXPECT_EQ(win->refreshes, 1);
  EXPECT_EQ(timers, 3);  // one timer, seen each time
  ASSERT_NE(Overlay(s), nullptr);
  Ref<engine::GameObject> overlay(Overlay(s)->gameObject());
  // This fourth frame brings the time to 2 s, counted from the first click. Had a later click
  // restarted the sweep, the overlay would still be alive.
  player.Step(0.5f);
  EXPECT_FALSE(overlay.Live());
}

TEST_F(WinButtons, NoCooldownOrNoSpriteNoSweep) {
  toolkit::Sprite* s = Target();
  NUIWinButton* b = s->gameObject()->AddComponent<NUIWinButton>().Get();
  b->set_win(win);
  b->set_action(WinButton::Action::Refresh);
  Click(b);
  EXPECT_FALSE(s->GetComponent<NUISpriteTimer>());
  // This button has a cooldown but no sprite to sweep over, the reverse of the one above.
  NUIWinButton* bare = engine::GameObject::Create("bare")->AddComponent<NUIWinButton>().Get();
  bare->set_win(win);
  bare->set_action(WinButton::Action::Refresh);
  bare->set_refreshCD(2);
  Click(bare);
  EXPECT_FALSE(bare->GetComponent<NUISpriteTimer>());
  // Both clicks reached the window: a sweep that cannot be shown does not hold back the refresh.
  EXPECT_EQ(win->refreshes, 2);
}

}  // namespace
}  // namespace testing
}  // namespace orlith
