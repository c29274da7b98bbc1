// The advisor marker over a line-up of four slots 100 apart (0 and 2 chosen), with
// drop areas of 80 x 80 and the marker 50 above a slot; drag statuses are raised by
// hand, as the drag component would.
#include "game/ui/advisor_tag_drag.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/player.h"
#include "platform/toolkit/scroll/springs.h"
#include "platform/toolkit/toolkit_types.h"
#include "tests/platform/toolkit/toolkit_fixture.h"
#include "tests/support/png_frame.h"
#include "tests/support/temp_dir.h"

namespace orlith {
namespace {

using engine::Vector3;

// Drives the marker as a player would, by raising drag statuses and moving its transform, then
// reads the chosen index, the spring's target and the panel it draws in. The slots' tags and
// active flags are the state the marker judges by, and the tests change them midway. Springs
// advance only when player_ is stepped, so a target can be checked straight after a drop but an
// arrival needs Settle. The last test draws real frames instead.
class AdvisorTagDragTest : public ::testing::Test {
 protected:
  void SetUp() override {
    toolkit::EnsureToolkitTypes();
    auto root = engine::GameObject::Create("lineup");
    panel_ = root->AddComponent<toolkit::Panel>();
    panel_->set_depth(5);
    for (int i = 0; i < 4; ++i) {
      auto slot = engine::GameObject::Create("slot");
      slot->transform()->SetParent(root->transform(), false);
      slot->transform()->set_localPosition({100.0f * static_cast<float>(i), 0, 0});
      if (i == 0 || i == 2) slot->set_tag(AdvisorTagDrag::kSelectedTag);
      slots_.push_back(slot);
    }
    auto markerGo = engine::GameObject::Create("marker");
    markerGo->transform()->SetParent(root->transform(), false);
    tag_ = markerGo->AddComponent<AdvisorTagDrag>();
    tag_->panel = panel_;
    // The resting place is the slot's position plus this, so slot 2 at x 200 gives (200, 50, 0).
    tag_->offect = {0, 50, 0};
    // The area is centred on the slot itself, not on the raised marker: slot 2 takes drops with x
    // between 160 and 240 and y between -40 and 40.
    tag_->itemSize = {80, 80};
    for (auto& s : slots_) tag_->heros.emplace_back(s->transform());
    tag_->HasAdvisor = true;
  }

  engine::GameObject& marker() { return *tag_->gameObject(); }
  Vector3 At() { return marker().transform()->localPosition(); }
  toolkit::SpringPosition* Spring() { return marker().GetComponent<toolkit::SpringPosition>().Get(); }
  // A drag from the current place to local (x, y), then the release.
  void DragAndDrop(float x, float y) {
    // The order matters: the drag must have begun before the release counts, and the place is set
    // in between because the release judges where the marker is at that moment.
    tag_->drag->onDragStatus().Raise(tag_->drag.Get(), toolkit::kDragBegan);
    marker().transform()->set_localPosition({x, y, 0});
    tag_->drag->onDragStatus().Raise(tag_->drag.Get(), toolkit::kReleasedAfterDrag);
  }
  void Settle() {
    // 200 steps of 0.02 make four seconds of game time, enough for a spring to end and its
    // finishing work to run.
    for (int i = 0; i < 200; ++i) player_.Step(0.02f);
  }

  engine::Player player_;
  engine::Ref<toolkit::Panel> panel_;
  std::vector<engine::Ref<engine::GameObject>> slots_;
  engine::Ref<AdvisorTagDrag> tag_;
};

TEST_F(AdvisorTagDragTest, ADragDrawsAboveTheLineUpAndADropOnAChosenSlotMarksIt) {
  tag_->set_CurSelect(0);
  EXPECT_EQ(Spring()->target, (Vector3{0, 50, 0}));  // shown already: sprung there
  Settle();
  tag_->drag->onDragStatus().Raise(tag_->drag.Get(), toolkit::kDragBegan);
  toolkit::Panel* own = marker().GetComponent<toolkit::Panel>().Get();
  ASSERT_NE(own, nullptr);
  // Ten above the line-up panel's depth of 5.
  EXPECT_EQ(own->depth(), 15);
  EXPECT_EQ(tag_->widget->panel(), own);
  // 30 right of slot 2 and 30 above it, both under the half size of 40, so this is a hit although
  // the marker is off centre.
  marker().transform()->set_localPosition({230, 30, 0});
  tag_->drag->onDragStatus().Raise(tag_->drag.Get(), toolkit::kReleasedAfterDrag);
  EXPECT_EQ(tag_->index(), 2);
  ASSERT_NE(Spring(), nullptr);
  EXPECT_EQ(Spring()->target, (Vector3{200, 50, 0}));
  Settle();
  EXPECT_EQ(At(), (Vector3{200, 50, 0}));
  // The drag's own panel stays through the spring back and is removed when the spring finishes,
  // hence the Settle before this check.
  EXPECT_FALSE(marker().GetComponent<toolkit::Panel>().Live());
  EXPECT_EQ(tag_->widget->panel(), panel_.Get());  // back in the line-up's panel
}

TEST_F(AdvisorTagDragTest, DropsOffTheChosenAreasSpringBack) {
  struct Case {
    const char* what;
    float x, y;
  };
  // Slot 0's area ends at x 40 and slot 1's starts at 60, so 50 hits neither. 240 is 200 + 40 and
  // y 40 is 0 + 40: a point exactly on the edge counts as outside. Slot 1 at 100 is hit but not
  // tagged.
  for (Case c : {Case{"an empty slot", 100, 0}, Case{"between slots", 50, 0}, Case{"the right edge", 240, 0},
                 Case{"the top edge", 200, 40}, Case{"a slot switched off", 200, 0}}) {
    SCOPED_TRACE(c.what);
    slots_[2]->SetActive(std::string_view(c.what) != "a slot switched off");
    // Puts the mark and the marker back on slot 0, so that each case starts from the same state.
    tag_->set_CurSelect(0);
    Settle();
    DragAndDrop(c.x, c.y);
    EXPECT_EQ(tag_->index(), 0);
    EXPECT_EQ(Spring()->target, (Vector3{0, 50, 0}));
  }
}

TEST_F(AdvisorTagDragTest, WithoutAMarkADropOutsideHidesTheMarkerAtSlotZero) {
  // No mark was set, so there is no slot to spring back to. The marker is hidden and placed at
  // once, and its panel goes without a frame being stepped.
  DragAndDrop(50, 0);
  EXPECT_FALSE(marker().activeSelf());
  EXPECT_EQ(At(), (Vector3{0, 50, 0}));
  EXPECT_FALSE(marker().GetComponent<toolkit::Panel>().Live());  // its drag panel gone
  tag_->drag->onDragStatus().Raise(tag_->drag.Get(), toolkit::kReleasedWithoutDrag);  // ignored
  EXPECT_EQ(tag_->index(), -1);
}

TEST_F(AdvisorTagDragTest, TheMarkFollowsTheLineUp) {
  tag_->set_CurSelect(2);
  slots_[2]->set_tag("Untagged");
  // No frame runs in this test, so reading CurSelect must itself re-check the tags and move the
  // marker. Slot 2 lost its tag, and slot 0 is the one still chosen.
  EXPECT_EQ(tag_->CurSelect(), 0);
  EXPECT_EQ(Spring()->target, (Vector3{0, 50, 0}));
  slots_[0]->set_tag("Untagged");
  EXPECT_EQ(tag_->CurSelect(), -1);
  EXPECT_FALSE(marker().activeSelf());
  slots_[3]->set_tag(AdvisorTagDrag::kSelectedTag);
  slots_[3]->SetActive(false);  // chosen, though switched off
  // A switched-off slot can still hold the mark, though it refuses a drop. The marker was hidden,
  // so it appears in place instead of travelling from its old slot.
  EXPECT_EQ(tag_->CurSelect(), 3);
  EXPECT_TRUE(marker().activeSelf());
  EXPECT_EQ(At(), (Vector3{300, 50, 0}));  // put there, not sprung
  tag_->HasAdvisor = false;
  EXPECT_EQ(tag_->CurSelect(), -1);
  EXPECT_FALSE(marker().activeSelf());
  tag_->HasAdvisor = true;
  tag_->set_CurSelect(9);  // out of range: hidden, the mark kept
  EXPECT_FALSE(marker().activeSelf());
}

TEST_F(AdvisorTagDragTest, AGoneMarkerNeitherHearsTheDragNorFinishesItsSpring) {
  tag_->set_CurSelect(0);
  DragAndDrop(200, 0);
  // Both references are taken before the component is destroyed, because tag_ cannot be used to
  // reach them afterwards.
  engine::Ref<toolkit::DragObject> drag = tag_->drag;
  engine::Ref<engine::GameObject> go(tag_->gameObject());
  // Only the component goes. The game object, its spring and the drag panel live on, with the
  // spring towards slot 2 still under way.
  tag_->DestroyImmediate();
  EXPECT_EQ(drag->onDragStatus().Count(), 0u);
  Settle();  // the spring ends with nothing to call back
  // The panel survives because the step that removes it at the spring's end belonged to the
  // destroyed component.
  EXPECT_TRUE(go->GetComponent<toolkit::Panel>().Live());
}

TEST(AdvisorTagDragAlone, WithoutSlotsTheMarkerStaysWhereItIs) {
  engine::Player player;
  toolkit::EnsureToolkitTypes();
  auto go = engine::GameObject::Create("marker");
  go->transform()->set_localPosition({7, 8, 0});
  auto tag = go->AddComponent<AdvisorTagDrag>();
  tag->HasAdvisor = true;
  // With no slots to choose from the answer is -1 even with an advisor, and the position is not
  // reset to some slot's place.
  EXPECT_EQ(tag->CurSelect(), -1);
  EXPECT_EQ(go->transform()->localPosition(), (Vector3{7, 8, 0}));
}

// The line-up drawn: two slots whose widgets lie above the marker's within the
// line-up's panel, and the marker dragged over the first one, drawn above it.
class AdvisorTagDragFrameTest : public toolkit::testing::ToolkitFixture {};

TEST_F(AdvisorTagDragFrameTest, TheDraggedMarkerIsDrawnAboveTheLineUp) {
  toolkit::Panel* lineup = MakePanel("lineup");
  lineup->set_depth(5);
  std::vector<engine::Ref<engine::GameObject>> slots;
  for (int i = 0; i < 2; ++i) {
    // The slots cover x 8 to 24 and 38 to 54, both with y 8 to 24.
    const engine::Vector2 at{8.0f + 30.0f * static_cast<float>(i), 8};
    toolkit::testing::QuadWidget* slot = MakeWidget(lineup->transform(), at, 16, 16, 50, "slot");
    slot->set_color(i == 0 ? engine::Color::red : engine::Color::green);
    slot->gameObject()->set_tag(AdvisorTagDrag::kSelectedTag);
    slots.emplace_back(slot->gameObject());
  }
  toolkit::testing::QuadWidget* look = MakeWidget(lineup->transform(), {0, 0}, 10, 10, 0, "marker");
  look->set_color(engine::Color::blue);
  engine::Ref<AdvisorTagDrag> tag = look->gameObject()->AddComponent<AdvisorTagDrag>();
  tag->panel = engine::Ref<toolkit::Panel>(lineup);
  tag->offect = {4, 4, 0};
  tag->itemSize = {16, 16};
  for (auto& s : slots) tag->heros.emplace_back(s->transform());
  tag->HasAdvisor = true;
  tag->set_CurSelect(0);
  // Gives the spring time to bring the marker to (8 + 4, 8 + 4). It then covers 12 to 22 both
  // ways, so pixel (16, 16) lies in both marker and slot, and the colour tells which is on top.
  for (int i = 0; i < 40; ++i) Frame();
  const auto rest = Frame(true);
  ASSERT_TRUE(rest);
  EXPECT_EQ(rest->At(16, 16), engine::Color32(255, 0, 0, 255));  // at rest the slot lies above it

  tag->drag->onDragStatus().Raise(tag->drag.Get(), toolkit::kDragBegan);
  // The marker now covers x 36 to 46: pixel 40 is shared with the second slot and must be blue,
  // while 50 is the slot alone and stays green.
  look->transform()->set_localPosition({36, 12, 0});  // over the second slot's left side
  const auto dragged = Frame(true);
  ASSERT_TRUE(dragged);
  test::TempDir temp{"advisor-png"};
  test::SaveFramePng(*dragged, "advisor_dragged.png", temp.Path(""));
  EXPECT_EQ(dragged->At(40, 16), engine::Color32(0, 0, 255, 255));
  EXPECT_EQ(dragged->At(50, 16), engine::Color32(0, 255, 0, 255));
  test::ExpectFrameMatchesPng(*dragged, std::filesystem::path(ORLITH_GAME_TEST_DATA) / "advisor_dragged.png");
}

}  // namespace
}  // namespace orlith
