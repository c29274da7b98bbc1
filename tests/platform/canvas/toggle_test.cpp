#include "platform/canvas/toggle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control_fixture.h"
#include "platform/canvas/toggle_group.h"
#include "platform/engine/log.h"

namespace canvas {
namespace {

using engine::Ref;

class ToggleTest : public testing::ControlFixture {
 protected:
  Toggle* MakeToggle(const std::string& name, bool on, ToggleGroup* group = nullptr) {
    Toggle* t = MakeControl<Toggle>(name, {0, 0}, {10, 10});
    t->SetIsOnWithoutNotify(on);
    if (group) t->set_group(Ref<ToggleGroup>(group));
    t->onValueChanged().AddListener([this, name](bool v) { changes.push_back(name + (v ? " on" : " off")); });
    return t;
  }
  ToggleGroup* MakeGroup(bool allowSwitchOff) {
    auto* g = engine::GameObject::Create("group")->AddComponent<ToggleGroup>().Get();
    g->set_allowSwitchOff(allowSwitchOff);
    return g;
  }
  void Click(Toggle* t) {
    PointerEventData e = LeftButton();
    t->OnPointerClick(e);
  }
  std::vector<bool> States(std::initializer_list<Toggle*> ts) {
    std::vector<bool> out;
    for (Toggle* t : ts) out.push_back(t->isOn());
    return out;
  }
  std::vector<std::string> changes;
};

TEST_F(ToggleTest, AloneItFlipsAndNotifiesOnlyOnChange) {
  Toggle* t = MakeToggle("t", false);
  Click(t);
  EXPECT_TRUE(t->isOn());
  t->set_isOn(true);  // no change, no call
  t->SetIsOnWithoutNotify(false);
  PointerEventData right = LeftButton();
  right.button = InputButton::Right;
  t->OnPointerClick(right);  // not the primary button
  t->set_interactable(false);
  Click(t);
  t->set_interactable(true);
  BaseEventData submit;
  t->OnSubmit(submit);
  EXPECT_TRUE(t->isOn());
  EXPECT_EQ(changes, (std::vector<std::string>{"t on", "t on"}));
}

TEST_F(ToggleTest, AGroupKeepsOneOnAndRefusesTurningTheLastOneOff) {
  ToggleGroup* g = MakeGroup(false);
  Toggle* a = MakeToggle("a", false, g);
  Toggle* b = MakeToggle("b", false, g);
  Toggle* c = MakeToggle("c", false, g);
  Frame();  // the group starts: the first toggle goes on
  EXPECT_EQ(States({a, b, c}), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(changes, (std::vector<std::string>{"a on"}));

  changes.clear();
  Click(c);  // the others go off first, then c reports
  EXPECT_EQ(States({a, b, c}), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(changes, (std::vector<std::string>{"a off", "c on"}));

  changes.clear();
  Click(c);  // the last one on stays on, and nothing is raised
  c->set_isOn(false);
  EXPECT_EQ(States({a, b, c}), (std::vector<bool>{false, false, true}));
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(g->GetFirstActiveToggle(), c);

  // Switching off allowed: the last one may go off.
  g->set_allowSwitchOff(true);
  Click(c);
  EXPECT_FALSE(g->AnyTogglesOn());
  EXPECT_EQ(changes, (std::vector<std::string>{"c off"}));

  // Without notifying, the others still go off, silently.
  changes.clear();
  a->SetIsOnWithoutNotify(true);
  b->SetIsOnWithoutNotify(true);
  EXPECT_EQ(States({a, b, c}), (std::vector<bool>{false, true, false}));
  EXPECT_TRUE(changes.empty());

  // Everything off, even where switching off is not allowed.
  g->set_allowSwitchOff(false);
  g->SetAllTogglesOff();
  EXPECT_FALSE(g->AnyTogglesOn());
  EXPECT_EQ(changes, (std::vector<std::string>{"b off"}));
}

TEST_F(ToggleTest, MembershipFollowsActivityAndAssignment) {
  ToggleGroup* g = MakeGroup(false);
  Toggle* a = MakeToggle("a", true, g);
  Toggle* b = MakeToggle("b", true, g);  // joining on turns the one on before it off
  EXPECT_EQ(States({a, b}), (std::vector<bool>{false, true}));

  // A disabled toggle is out of the group: it neither goes off nor blocks.
  b->set_enabled(false);
  a->set_isOn(true);
  EXPECT_TRUE(b->isOn());
  EXPECT_EQ(g->ActiveToggles(), (std::vector<Toggle*>{a}));
  b->set_enabled(true);  // rejoins while on: the other goes off
  EXPECT_EQ(States({a, b}), (std::vector<bool>{false, true}));

  // Enabling the group repairs several on: the first stays.
  g->set_enabled(false);
  a->set_isOn(true);
  EXPECT_EQ(States({a, b}), (std::vector<bool>{true, true}));
  g->set_enabled(true);
  EXPECT_EQ(States({a, b}), (std::vector<bool>{true, false}));

  // Leaving the group, b is free again.
  b->set_group({});
  b->set_isOn(true);
  EXPECT_EQ(States({a, b}), (std::vector<bool>{true, true}));
  EXPECT_EQ(g->toggles().size(), 1u);

  // A toggle that is not in the group is refused by it.
  engine::LogCapture logs;
  g->NotifyToggleOn(*b);
  EXPECT_TRUE(a->isOn());
  EXPECT_TRUE(logs.Contains(engine::LogType::Error, "is not in ToggleGroup"));
}

TEST_F(ToggleTest, TheCheckmarkFadesWithTheValue) {
  Toggle* t = MakeToggle("t", false);
  Graphic* check = Place(MakeRect("check", t->transform()), {0, 0}, {5, 5})->gameObject()->AddComponent<Image>().Get();
  t->set_graphic(Ref<Graphic>(check));
  EXPECT_EQ(check->canvasRenderer()->GetAlpha(), 1.0f);  // the alpha of the renderer is its own
  EXPECT_EQ(check->canvasRenderer()->GetColor().a, 0.0f);  // off: hidden at once
  t->set_isOn(true);
  Frames(2);
  EXPECT_NEAR(check->canvasRenderer()->GetColor().a, 0.5f, 1e-5f);
  Frames(2);
  EXPECT_NEAR(check->canvasRenderer()->GetColor().a, 1.0f, 1e-5f);
  t->set_toggleTransition(Toggle::ToggleTransition::None);
  t->set_isOn(false);
  EXPECT_EQ(check->canvasRenderer()->GetColor().a, 0.0f);
}

}  // namespace
}  // namespace canvas
