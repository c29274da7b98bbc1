/*
 * Runs scripted gui code through a Player and checks the control list and the pixels that result.
 * A test queues pointer input or sets a field on the panel, calls Step, then looks up controls
 * recorded by the last gui pass. The player makes two gui passes in a frame, so the panel's draw
 * code runs twice per Step, while a click must still count once. Panel fields carry values both
 * ways: the test writes the scroll request and reads back presses, toggle state and the clamped
 * scroll.
 */
#include "platform/engine/gui/gui.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/player.h"
#include "platform/engine/render/render_frame.h"
#include "platform/engine/screen.h"

namespace engine {
namespace {

// A closed tag yields a run without its markup, and six hex digits mean full alpha. A bad hex
// digit or a closing tag without an opener leaves the whole text as one run in the default colour.
TEST(GuiRichText, ColourTagsSplitIntoRunsBrokenTagsStayText) {
  const Color32 white(255, 255, 255, 255);
  struct Case {
    std::string_view text;
    std::vector<std::pair<std::string, Color32>> runs;
  };
  const Case cases[] = {
      {"plain", {{"plain", white}}},
      {"<color=#ff0000ff>red</color> rest", {{"red", Color32(255, 0, 0, 255)}, {" rest", white}}},
      {"<color=#00ff00>g</color>", {{"g", Color32(0, 255, 0, 255)}}},
      {"<color=#zz0000ff>x", {{"<color=#zz0000ff>x", white}}},
      {"a</color>b", {{"a</color>b", white}}},
      {"<color=#ffeb04ff>[1] w</color>\nstack", {{"[1] w", Color32(255, 235, 4, 255)}, {"\nstack", white}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<RichRun> runs = ParseRichColor(c.text, white);
    ASSERT_EQ(runs.size(), c.runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].text, c.runs[i].first);
      EXPECT_EQ(runs[i].color, c.runs[i].second);
    }
  }
}

// Draws one window with a button, a toggle and a long scrolled list.
class Panel final : public ScriptBehaviour {
  ENGINE_SCRIPT(Panel, ScriptBehaviour)

 public:
  int presses = 0;
  bool on = false;
  // Scroll offset requested by the test. It is copied into scroll in each pass, so scroll
  // afterwards holds what BeginScrollView made of it.
  float asked = 0;
  Vector2 scroll;
  int rows = 100;

 protected:
  void OnDrawGui() override {
    Gui::Window(
        0, Rect(10, 10, 300, 200),
        [this](int32_t) {
          Gui::BeginHorizontal();
          // This line runs in both passes of a frame, so a button that answered true in each would
          // add two for one click.
          if (Gui::Button("Press")) ++presses;
          on = Gui::Toggle(on, "On");
          Gui::EndHorizontal();
          Gui::BeginVertical("box");
          scroll.y = asked;
          scroll = Gui::BeginScrollView(scroll);
          for (int i = 0; i < rows; ++i) Gui::Label("row " + std::to_string(i));
          Gui::EndScrollView();
          Gui::EndVertical();
        },
        "Panel");
  }
};
ENGINE_DEFINE_TYPE(Panel, "Test.GuiPanel", "Test")

const Gui::Control* Find(Gui::Kind kind, std::string_view label) {
  // Returns the first match, or null if there is none. The pointer refers to the last pass's list,
  // so use it before the next Step.
  for (const Gui::Control& c : Gui::lastPassControls()) {
    if (c.kind == kind && c.label == label) return &c;
  }
  return nullptr;
}

// Control rects measure y down from the top, the pointer measures it up from the bottom. On a 480
// high screen, a rect at y 30 with height 20 is clicked at 480 - 40 = 440. Press and release are
// both queued before the next frame.
void ClickAt(const Rect& r) {
  Input::MovePointer(Vector2(r.x + r.width / 2, static_cast<float>(Screen::height()) - (r.y + r.height / 2)));
  Input::PressMouseButton(0);
  Input::ReleaseMouseButton(0);
}

class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Screen::SetSize(640, 480);
    Gui::Reset();
    panel_ = GameObject::Create("Panel")->AddComponent<Panel>();
  }
  void TearDown() override { Screen::Reset(); }
  Player player_{Player::Options{.guiPassCount = 2}};
  Ref<Panel> panel_;
};

TEST_F(GuiTest, OneClickPressesOnceAcrossTheFramesGuiPasses) {
  player_.Step(0.02f);
  const Gui::Control* button = Find(Gui::Kind::Button, "Press");
  const Gui::Control* toggle = Find(Gui::Kind::Toggle, "On");
  ASSERT_TRUE(button && toggle);
  // The rects are copied because the steps below run new passes, after which the list describes
  // those instead.
  const Rect buttonRect = button->rect, toggleRect = toggle->rect;
  EXPECT_GE(buttonRect.y, 10 + Gui::kLineHeight);  // below the title bar
  EXPECT_GT(toggleRect.x, buttonRect.xMax());     // beside it in the row

  ClickAt(buttonRect);
  player_.Step(0.02f);
  EXPECT_EQ(panel_->presses, 1);
  player_.Step(0.02f);  // no new click
  EXPECT_EQ(panel_->presses, 1);
  ClickAt(toggleRect);
  player_.Step(0.02f);
  EXPECT_TRUE(panel_->on);
  EXPECT_TRUE(Find(Gui::Kind::Toggle, "On")->state);
  ClickAt(Rect(600, 400, 2, 2));  // outside every control
  player_.Step(0.02f);
  EXPECT_EQ(panel_->presses, 1);
  EXPECT_TRUE(panel_->on);
}

TEST_F(GuiTest, ScrollViewClampsSoTheLargestFloatShowsTheEnd) {
  // OnDrawGui sends this request again in every pass, so only clamping inside the scroll view can
  // bring it into range.
  panel_->asked = std::numeric_limits<float>::max();
  player_.Step(0.02f);  // the content is measured
  player_.Step(0.02f);
  const Gui::Control* view = nullptr;
  for (const Gui::Control& c : Gui::lastPassControls()) {
    if (c.kind == Gui::Kind::ScrollView) view = &c;
  }
  ASSERT_TRUE(view);
  const Gui::Control* last = Find(Gui::Kind::Label, "row 99");
  const Gui::Control* first = Find(Gui::Kind::Label, "row 0");
  ASSERT_TRUE(last && first);
  EXPECT_TRUE(last->shown);
  EXPECT_FALSE(first->shown);
  EXPECT_LE(last->rect.yMax(), view->rect.yMax() + 0.5f);
  // Together with the check above, this puts the bottom of the last row within one line height of
  // the view's bottom, so the view has not scrolled past its content.
  EXPECT_GT(last->rect.yMax(), view->rect.yMax() - Gui::kLineHeight);
  EXPECT_GT(panel_->scroll.y, 0);

  panel_->asked = -5;
  player_.Step(0.02f);
  EXPECT_EQ(panel_->scroll.y, 0);
  EXPECT_TRUE(Find(Gui::Kind::Label, "row 0")->shown);
}

TEST_F(GuiTest, OnlyTheLastPassIsDrawnAsOverlayItemsAfterEverythingElse) {
  // Requested before Step, which produces the frame. Rows of the target count from the bottom, so
  // height - 12 is 12 pixels below the top, two inside the window.
  RenderFrame::RequestCapture([&](const RenderTarget& frame) {
    // The window's background colour at its top-left inside.
    EXPECT_NE(frame.At(12, frame.height - 12), Color32(0, 0, 0, 255));
    // The window ends at x 310, so this pixel keeps the black background.
    EXPECT_EQ(frame.At(400, frame.height - 300), Color32(0, 0, 0, 255));
  });
  player_.Step(0.02f);
  EXPECT_EQ(Gui::lastPassControls().front().kind, Gui::Kind::Window);
  // Two passes laid out the same controls; the list holds one pass's worth.
  size_t windows = 0;
  for (const Gui::Control& c : Gui::lastPassControls()) windows += c.kind == Gui::Kind::Window;
  EXPECT_EQ(windows, 1u);
}

}  // namespace
}  // namespace engine
