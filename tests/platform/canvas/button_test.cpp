/*
 * Drives a button through simulated pointer and key input and checks which of its click callbacks
 * run, and in what order. Code listeners and authored calls both append to one shared list, so a
 * single comparison proves presence and sequence together. Every test starts from a 40 by 40
 * button at the screen's bottom-left corner with one of each kind attached. The later tests load a
 * panel from scene text and copy it, and destroy a button that refers to itself.
 */
#include "platform/canvas/button.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "control_fixture.h"
#include "platform/engine/log.h"
#include "platform/engine/reflection.h"
#include "platform/engine/scene_file.h"
#include "platform/engine/template.h"
#include "platform/engine/time.h"

namespace canvas {
namespace {

using engine::Color;
using engine::Ref;

std::vector<std::string> gCalls;

// The target of authored calls.
class Receiver : public engine::Behaviour {
  ENGINE_OBJECT(Receiver, engine::Behaviour)

 public:
  Receiver() = default;
  void OnClicked() { gCalls.push_back("authored " + name()); }
};
// The quoted type name is what scene text uses to ask for this component, so it must match the
// "type" entry in the panel below.
ENGINE_DEFINE_TYPE(Receiver, "Tests.Button.Receiver", "Tests")
ENGINE_REFLECT(Receiver) { r.Method("OnClicked", &Receiver::OnClicked); }

class ButtonTest : public testing::ControlFixture {
 protected:
  void SetUp() override {
    ControlFixture::SetUp();
    // The list is a global and outlives each fixture, so entries from an earlier test would
    // otherwise leak into this one.
    gCalls.clear();
    engine::EnsureRegistered<Receiver>();
    button = MakeControl<Button>("button", {0, 0}, {40, 40});
    receiver = button->gameObject()->AddComponent<Receiver>().Get();
    // Added before the listener on purpose of order: the tests expect "listener" first all the
    // same, so kind decides the sequence and not time of adding.
    button->onClick().AddPersistentCall({Ref<engine::Object>(receiver), "OnClicked"});
    button->onClick().AddListener([] { gCalls.push_back("listener"); });
    // One step gives the image its depth, which raycasts read, before a test clicks.
    Frame();
  }
  Button* button = nullptr;
  Receiver* receiver = nullptr;
};

TEST_F(ButtonTest, ClickCallsListenersThenAuthoredCallsOnlyWhenUsable) {
  ClickAt({10, 10});
  EXPECT_EQ(gCalls, (std::vector<std::string>{"listener", "authored button"}));

  struct Case {
    const char* what;
    void (*before)(Button&);
    int mouseButton;
  };
  const Case cases[] = {
      {"secondary button", [](Button&) {}, 1},
      {"not interactable", [](Button& b) { b.set_interactable(false); }, 0},
      {"disabled", [](Button& b) { b.set_enabled(false); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gCalls.clear();
    c.before(*button);
    MoveTo({100, 100});
    // 20 steps of 0.025 s make 0.5 s, so no case counts as a repeat of the click before it.
    Frames(20);  // past the double-click time
    ClickAt({10, 10}, c.mouseButton);
    EXPECT_TRUE(gCalls.empty());
    // Both switches go back on, so each case differs from a usable button in one respect only.
    button->set_interactable(true);
    button->set_enabled(true);
  }
}

TEST_F(ButtonTest, AThrowingListenerIsLoggedAndTheOthersStillRun) {
  // Sits between the fixture's listener and the next one, so the expected list shows that calls on
  // both sides of the throw are made.
  button->onClick().AddListener([] { throw std::runtime_error("click failed"); });
  button->onClick().AddListener([] { gCalls.push_back("after the throw"); });
  engine::LogCapture logs;
  ClickAt({10, 10});
  EXPECT_EQ(gCalls, (std::vector<std::string>{"listener", "after the throw", "authored button"}));
  EXPECT_TRUE(logs.Contains(engine::LogType::Exception, "click failed"));
}

TEST_F(ButtonTest, SubmitClicksAndFlashesPressedThenFadesBackInUnscaledTime) {
  ColorBlock c;
  c.pressedColor = Color(0.2f, 0.2f, 0.2f, 1);
  c.selectedColor = Color(0.8f, 0.8f, 0.8f, 1);
  c.fadeDuration = 0.1f;
  button->set_colors(c);
  button->Select();
  // 4 steps of 0.025 s cover the 0.1 s fade, so the tint has settled on the selected colour before
  // the key is pressed.
  Frames(4);
  // Scaled time stands still from here on, so the hold and the fade can only finish on unscaled
  // time.
  engine::Time::set_timeScale(0);
  engine::Input::PressKey(engine::KeyCode::Return);
  Frame();
  engine::Input::ReleaseKey(engine::KeyCode::Return);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"listener", "authored button"}));
  EXPECT_NEAR(Tint(button).r, 0.2f, 1e-5f);  // at once
  Frames(3);
  EXPECT_NEAR(Tint(button).r, 0.2f, 1e-5f);  // held for the fade duration
  Frame();
  // The hold took 4 steps after the submit, 0.1 s; these 4 are the equally long fade from 0.2 to
  // 0.8.
  Frames(4);
  EXPECT_NEAR(Tint(button).r, 0.8f, 1e-5f);  // then back to selected
}

TEST_F(ButtonTest, AuthoredCallsComeFromSceneFilesAndSurviveCopies) {
  const char* text = R"({"objects": [
    {"name": "panel", "components": [{"type": "Tests.Button.Receiver", "id": 1}],
     "children": [{"name": "ok", "components": [
       {"type": "Engine.UI.Button", "fields": {
         "m_OnClick": {"calls": [{"target": {"ref": 1}, "method": "OnClicked"}]},
         "m_Colors": {"m_PressedColor": [0, 0, 0, 1], "m_FadeDuration": 0.5}}}]}]}]})";
  std::vector<Ref<engine::GameObject>> roots;
  engine::LogCapture logs;
  ASSERT_TRUE(engine::LoadTemplateText(text, "panel.json", roots));
  EXPECT_EQ(logs.Count(engine::LogType::Error), 0);
  Ref<engine::GameObject> copy = engine::Instantiate(roots[0].Get());
  Button* ok = copy->transform()->GetChild(0)->gameObject()->GetComponent<Button>().Get();
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->colors().fadeDuration, 0.5f);
  EXPECT_EQ(ok->colors().pressedColor, Color(0, 0, 0, 1));
  EXPECT_EQ(ok->colors().normalColor, Color(1, 1, 1, 1));  // what the file left out keeps its default
  PointerEventData e = LeftButton();
  ok->OnPointerClick(e);
  // The name is the copy's, so the reference to id 1 was redirected from the loaded panel to its
  // clone. No "listener" appears because that one belongs to the fixture's own button.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"authored panel(Clone)"}));
}

TEST_F(ButtonTest, ADestroyedButtonLetsGoOfWhatItsEventHeld) {
  // Calls and member listeners hold their objects; a button wired to itself would
  // otherwise keep its own memory alive.
  Ref<Button> held(button);
  Ref<Receiver> receiverHeld(receiver);
  // Already includes the reference taken by `held`, which also keeps the memory valid for the
  // reads after the destruction.
  uint32_t before = held->RefCount();
  button->onClick().AddPersistentCall({Ref<engine::Object>(button), "Select"});
  button->onClick().AddListener(button, &Button::Select);
  EXPECT_GT(held->RefCount(), before);
  uint32_t receiverRefs = receiverHeld->RefCount();
  button->gameObject()->DestroyImmediate();
  // At most, rather than equal, since destruction may release other references to the button too.
  EXPECT_LE(held->RefCount(), before);
  EXPECT_LT(receiverHeld->RefCount(), receiverRefs);
  EXPECT_EQ(button->onClick().GetPersistentEventCount(), 0);
  EXPECT_EQ(button->onClick().listenerCount(), 0u);
}

}  // namespace
}  // namespace canvas
