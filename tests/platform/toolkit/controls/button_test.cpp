/*
 * Drives colour buttons, sprite buttons and the event list behind their clicks, using direct calls
 * and messages sent by name. A call changes the button's state, which picks a colour and a sprite;
 * the colour then fades as Frame advances time, while the sprite changes at once. Frames count as
 * 0.1 s and the default fade as 0.2 s, so tests look for the halfway colour after one frame and
 * the end colour after two. The time scale and Button::current are shared by the whole process, so
 * the fixture restores the first and the click tests check that the second is null again.
 */
#include "platform/toolkit/controls/button.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "../toolkit_fixture.h"
#include "platform/engine/collider.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/toolkit/sprites.h"

namespace toolkit {
namespace {

using engine::Color;
using engine::Color32;
using engine::Ref;
using State = ButtonColor::State;

// Compares channel by channel with a small tolerance, because faded colours come from float
// interpolation.
void ExpectColor(Color got, Color want) {
  EXPECT_NEAR(got.r, want.r, 1e-4f);
  EXPECT_NEAR(got.g, want.g, 1e-4f);
  EXPECT_NEAR(got.b, want.b, 1e-4f);
  EXPECT_NEAR(got.a, want.a, 1e-4f);
}

class ButtonTest : public testing::ToolkitFixture {
 protected:
  void SetUp() override {
    ToolkitFixture::SetUp();
    panel = MakePanel();
    texture = engine::Texture2D::Create(32, 32);
    material = engine::Material::Create();
    material->set_mainTexture(Ref<engine::Texture>(texture.Get()));
    atlas = Atlas::Create("atlas");
    atlas->set_spriteMaterial(material);
    std::vector<SpriteData> records;
    // The names match the sprite names MakeButton assigns. The records share one size and
    // position, since the tests compare names and not pixels.
    for (const char* name : {"up", "over", "down", "off"}) {
      SpriteData d;
      d.name = name;
      d.width = 8, d.height = 8;
      records.push_back(d);
    }
    atlas->set_spriteList(records);
  }
  void TearDown() override {
    // One test stops scaled time; without this reset the setting would carry over into later
    // tests.
    engine::Time::set_timeScale(1);
    ToolkitFixture::TearDown();
  }

  // A colour button on a quad of colour (1, 1, 1, 1), fading 0.2 s.
  ButtonColor* MakeColorButton() {
    testing::QuadWidget* w = MakeWidget(panel->transform(), {0, 0}, 10, 10);
    // The end colours all keep alpha at 1, so a fade from white shows in the red, green and blue
    // channels alone.
    auto* b = w->gameObject()->AddComponent<ButtonColor>().Get();
    b->hover = Color(0, 0, 0, 1);
    b->pressed = Color(1, 0, 0, 1);
    b->disabledColor = Color(0, 0, 1, 1);
    return b;
  }

  // A button on a sprite "up", with a box collider.
  Button* MakeButton() {
    Sprite* s = MakeWidget<Sprite>(panel->transform(), {0, 0}, 8, 8);
    s->set_atlas(atlas);
    s->set_spriteName("up");
    s->gameObject()->AddComponent<engine::BoxCollider>();
    auto* b = s->gameObject()->AddComponent<Button>().Get();
    b->hoverSprite = "over";
    b->pressedSprite = "down";
    b->disabledSprite = "off";
    b->disabledColor = Color(0.5f, 0.5f, 0.5f, 1);
    return b;
  }

  Panel* panel = nullptr;
  Ref<engine::Texture2D> texture;
  Ref<engine::Material> material;
  Ref<Atlas> atlas;
};

// Each case starts from a fresh white widget and goes through the same steps: unchanged right
// after the call, halfway after one frame, at the end after two, and still there after a third.
TEST_F(ButtonTest, StateColoursFadeOverTheDurationFrameByFrame) {
  struct Case {
    const char* name;
    void (*act)(ButtonColor&);
    Color end;
  };
  const Case cases[] = {
      {"hover", [](ButtonColor& b) { b.OnHover(true); }, Color(0, 0, 0, 1)},
      {"press", [](ButtonColor& b) { b.OnPress(true); }, Color(1, 0, 0, 1)},
      {"select", [](ButtonColor& b) { b.OnSelect(true); }, Color(0, 0, 0, 1)},
      {"disable", [](ButtonColor& b) { b.set_isEnabled(false); }, Color(0, 0, 1, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ButtonColor* b = MakeColorButton();
    // Runs before the action so that the fade is measured from a button that has already started.
    Frame();
    c.act(*b);
    ExpectColor(b->targetWidget()->color(), Color::white);  // nothing moves before a frame
    Frame();                                                 // 0.1 s of 0.2
    ExpectColor(b->targetWidget()->color(), Color::Lerp(Color::white, c.end, 0.5f));
    // The fill of that frame drew the faded colour.
    const Color32 drawn = b->targetWidget()->geometry().colors()[0];
    EXPECT_EQ(drawn, Color32(Color::Lerp(Color::white, c.end, 0.5f)));
    Frame();
    ExpectColor(b->targetWidget()->color(), c.end);
    Frame();
    ExpectColor(b->targetWidget()->color(), c.end);
    // Removes the widget so that the next case has the panel to itself.
    b->gameObject()->DestroyImmediate();
  }
}

TEST_F(ButtonTest, FadesRunOnRealTimeAndAZeroDurationLandsAtOnce) {
  ButtonColor* b = MakeColorButton();
  Frame();
  // With scaled time stopped, a fade that used it would stay white; the halfway grey after one
  // frame shows that real time is used.
  engine::Time::set_timeScale(0);
  b->OnHover(true);
  Frame();
  ExpectColor(b->targetWidget()->color(), Color(0.5f, 0.5f, 0.5f, 1));
  b->duration = 0;
  // No Frame follows: with a zero duration the call itself must set the colour.
  b->OnHover(false);
  ExpectColor(b->targetWidget()->color(), Color::white);
}

// Losing hover during a press leaves the state at Pressed but is remembered, and the release
// consults it. Dragged off gives Normal, still over gives Hover.
TEST_F(ButtonTest, ReleaseReturnsToHoverOnlyWhileThePointerIsOver) {
  ButtonColor* b = MakeColorButton();
  b->duration = 0;
  Frame();
  b->OnHover(true);
  b->OnPress(true);
  EXPECT_EQ(b->state(), State::Pressed);
  b->OnHover(false);  // dragged off while pressed: stays pressed
  EXPECT_EQ(b->state(), State::Pressed);
  b->OnPress(false);
  EXPECT_EQ(b->state(), State::Normal);
  b->OnHover(true);
  b->OnPress(true);
  b->OnPress(false);
  EXPECT_EQ(b->state(), State::Hover);
}

// Disabling has to act on the collider, the sprite and the state within the call, while the colour
// still takes two frames. Messages sent in between must change none of this, and enabling restores
// the collider, the sprite and clicks.
TEST_F(ButtonTest, DisabledButtonIgnoresMessagesAndSwitchesItsCollider) {
  Button* b = MakeButton();
  int clicks = 0;
  b->onClick.Add([&] { ++clicks; });
  Frame();
  b->set_isEnabled(false);
  auto* box = b->gameObject()->GetComponent<engine::BoxCollider>().Get();
  EXPECT_FALSE(box->enabled());
  EXPECT_FALSE(b->isEnabled());
  EXPECT_EQ(b->targetSprite()->spriteName(), "off");
  b->gameObject()->SendMessage("OnHover", engine::Value(true));
  b->gameObject()->SendMessage("OnPress", engine::Value(true));
  b->gameObject()->SendMessage("OnClick");
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(b->state(), State::Disabled);
  Frame();
  Frame();
  ExpectColor(b->targetWidget()->color(), Color(0.5f, 0.5f, 0.5f, 1));

  b->set_isEnabled(true);
  EXPECT_TRUE(box->enabled());
  EXPECT_EQ(b->targetSprite()->spriteName(), "up");
  b->gameObject()->SendMessage("OnClick");
  EXPECT_EQ(clicks, 1);
}

// Switching the component off differs from set_isEnabled(false): the colour jumps back to white
// instead of fading on, and the state ends as Normal, not Disabled.
TEST_F(ButtonTest, SwitchedOffComponentRestsAtItsColourAndTakesNoClick) {
  Button* b = MakeButton();
  int clicks = 0;
  b->onClick.Add([&] { ++clicks; });
  Frame();
  b->OnHover(true);
  Frame();  // halfway to the hover colour
  b->set_enabled(false);
  ExpectColor(b->targetWidget()->color(), Color::white);
  EXPECT_FALSE(b->isEnabled());
  // Messages still reach a switched-off component; it ignores them.
  b->gameObject()->SendMessage("OnClick");
  b->gameObject()->SendMessage("OnHover", engine::Value(true));
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(b->state(), State::Normal);
}

// The true passed to SetState asks for an immediate change, so no frames are needed between cases.
// Normal comes last to show the way back from another state.
TEST_F(ButtonTest, EachStateShowsItsSpriteAndEmptyNamesShowTheNormalOne) {
  Button* b = MakeButton();
  b->duration = 0;
  Frame();
  EXPECT_EQ(b->normalSprite(), "up");
  struct Case {
    State state;
    const char* shown;
  };
  for (const Case& c : {Case{State::Hover, "over"}, Case{State::Pressed, "down"}, Case{State::Disabled, "off"},
                        Case{State::Normal, "up"}}) {
    b->SetState(c.state, true);
    EXPECT_EQ(b->targetSprite()->spriteName(), c.shown);
  }
  // With no name of its own, the hover state falls back to the normal sprite "up".
  b->hoverSprite.clear();
  b->SetState(State::Hover, true);
  EXPECT_EQ(b->targetSprite()->spriteName(), "up");
  b->SetState(State::Normal, true);
  b->set_normalSprite("over");  // shown at once in the normal state
  EXPECT_EQ(b->targetSprite()->spriteName(), "over");
}

// Two clicks over three entries: the first run calls all three, the second skips the used one-shot
// entry. The throwing entry runs both times, hence two logged exceptions.
TEST_F(ButtonTest, AThrowingClickEntryIsLoggedPerCallAndTheRestStillRun) {
  engine::LogCapture log;
  Button* b = MakeButton();
  std::vector<std::string> calls;
  Button* seen = nullptr;
  b->onClick.Add([&] { calls.push_back("first"); throw std::runtime_error("click broke"); });
  b->onClick.Add([&] { calls.push_back("once"); }, /*oneShot=*/true);
  b->onClick.Add([&] {
    calls.push_back("last");
    // Copied inside the entry because Button::current is set just while the click runs and is null
    // afterwards.
    seen = Button::current;
  });
  Frame();
  b->gameObject()->SendMessage("OnClick");
  b->gameObject()->SendMessage("OnClick");
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "once", "last", "first", "last"}));
  EXPECT_EQ(log.Count(engine::LogType::Exception), 2);
  EXPECT_TRUE(log.Contains(engine::LogType::Exception, "click broke"));
  EXPECT_EQ(seen, b);
  EXPECT_EQ(Button::current, nullptr);
}

// The first entry destroys the button in the middle of its own click, with another entry still
// waiting in the list. From then on the test goes through the Ref and does not touch b; the last
// Frame checks that updates go on without it.
TEST_F(ButtonTest, AClickEntryMayDestroyTheButton) {
  Button* b = MakeButton();
  Ref<engine::GameObject> go(b->gameObject());
  b->onClick.Add([&] { go->DestroyImmediate(); });
  b->onClick.Add([] {});
  Frame();
  b->OnClick();
  EXPECT_FALSE(go.Live());
  EXPECT_EQ(Button::current, nullptr);
  Frame();
}

}  // namespace
}  // namespace toolkit

namespace toolkit {
namespace {

// Covers changes to the list made by its own entries: a removed entry is skipped even in the
// current run, and an added one waits for a later run.
TEST(EventList, EntriesMayAddAndRemoveEntriesWhileTheListRuns) {
  EventList list;
  std::vector<std::string> calls;
  // Captured by reference because the id is not known until the second Add returns, after the
  // first entry was made.
  int second = 0;
  list.Add([&] {
    calls.push_back("first");
    list.Remove(second);  // not called in this run
    list.Add([&] { calls.push_back("added"); });
  });
  second = list.Add([&] { calls.push_back("second"); });
  list.Add([&] { calls.push_back("third"); });
  list.Execute();
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));
  calls.clear();
  // Drops the entries of the first part, including "added", so that the one-shot entry is alone.
  list.Clear();
  list.Add([&] {
    calls.push_back("once");
    list.Execute();  // re-entry does not run a one-shot entry twice
  }, /*oneShot=*/true);
  // The entry is called once although Execute is entered three times: here, from inside the entry,
  // and on the next line. Afterwards the list is empty.
  list.Execute();
  list.Execute();
  EXPECT_EQ(calls, (std::vector<std::string>{"once"}));
  EXPECT_TRUE(list.Empty());
}

}  // namespace
}  // namespace toolkit
