#include "platform/canvas/selectable.h"

#include <gtest/gtest.h>

#include <optional>

#include "control_fixture.h"
#include "platform/canvas/canvas_group.h"
#include "platform/canvas/selectable_color_fade.h"
#include "platform/engine/render/render_frame.h"
#include "platform/engine/render/render_target.h"
#include "platform/engine/time.h"

namespace canvas {
namespace {

using engine::Color;
using engine::Vector2;

// Opens the instant transition to subclasses, as a flashing control would use it.
class Flasher : public Selectable {
  ENGINE_OBJECT(Flasher, Selectable)

 public:
  Flasher() = default;
  void Flash(SelectionState state, bool instant) { DoStateTransition(state, instant); }
};
ENGINE_DEFINE_TYPE(Flasher, "Tests.Selectable.Flasher", "Tests")

ColorBlock TestColors() {
  ColorBlock c;
  c.normalColor = Color(1, 1, 1, 1);
  c.highlightedColor = Color(0.6f, 0.6f, 0.6f, 1);
  c.pressedColor = Color(0.2f, 0.2f, 0.2f, 1);
  c.selectedColor = Color(0.8f, 0.8f, 0.8f, 1);
  c.disabledColor = Color(0.4f, 0.4f, 0.4f, 0.5f);
  c.fadeDuration = 0.1f;
  return c;
}

void ExpectColor(Color got, Color want, float tolerance = 1e-4f) {
  EXPECT_NEAR(got.r, want.r, tolerance);
  EXPECT_NEAR(got.g, want.g, tolerance);
  EXPECT_NEAR(got.b, want.b, tolerance);
  EXPECT_NEAR(got.a, want.a, tolerance);
}

class SelectableTest : public testing::ControlFixture {
 protected:
  void SetUp() override {
    ControlFixture::SetUp();
    engine::EnsureRegistered<Flasher>();
    s = MakeControl<Flasher>("selectable", {0, 0}, {40, 40});
    s->set_colors(TestColors());
    engine::Input::MovePointer({150, 150});  // away from it until a test moves there
    Frame();  // drawn once, so raycasts find it
  }
  Flasher* s = nullptr;
};

TEST_F(SelectableTest, TintFadesInUnscaledTimeThroughEachState) {
  // Scaled time stands still; the fade runs on unscaled time.
  engine::Time::set_timeScale(0);
  ExpectColor(Tint(s), Color(1, 1, 1, 1));

  MoveTo({10, 10});  // enter: the fade to highlighted starts, nothing moves this frame
  EXPECT_EQ(s->currentSelectionState(), Selectable::SelectionState::Highlighted);
  ExpectColor(Tint(s), Color(1, 1, 1, 1));
  Frame();  // a quarter of 0.1 s
  ExpectColor(Tint(s), Color(0.9f, 0.9f, 0.9f, 1));
  Frame();
  ExpectColor(Tint(s), Color(0.8f, 0.8f, 0.8f, 1));
  Frames(2);
  ExpectColor(Tint(s), Color(0.6f, 0.6f, 0.6f, 1));
  Frames(3);  // a finished fade stays on its target
  ExpectColor(Tint(s), Color(0.6f, 0.6f, 0.6f, 1));

  // A press starts from where the tint is; the fade it replaces stops.
  Press();
  EXPECT_EQ(s->currentSelectionState(), Selectable::SelectionState::Pressed);
  Frames(2);
  ExpectColor(Tint(s), Color(0.4f, 0.4f, 0.4f, 1));
  Frames(2);
  ExpectColor(Tint(s), Color(0.2f, 0.2f, 0.2f, 1));

  // Released over it: selected by the press, which outranks the pointer over it.
  Release();
  EXPECT_EQ(s->currentSelectionState(), Selectable::SelectionState::Selected);
  Frames(4);
  ExpectColor(Tint(s), Color(0.8f, 0.8f, 0.8f, 1));

  // Not interactable: disabled, faded, and no longer the selected object.
  s->set_interactable(false);
  EXPECT_EQ(s->currentSelectionState(), Selectable::SelectionState::Disabled);
  EXPECT_EQ(events->currentSelectedGameObject(), nullptr);
  Frames(4);
  ExpectColor(Tint(s), Color(0.4f, 0.4f, 0.4f, 0.5f));
}

TEST_F(SelectableTest, MultiplierAndInstantTransitions) {
  ColorBlock c = TestColors();
  c.colorMultiplier = 2;
  c.fadeDuration = 1;
  s->set_colors(c);
  s->Flash(Selectable::SelectionState::Pressed, true);
  ExpectColor(Tint(s), Color(0.4f, 0.4f, 0.4f, 2));  // kept as set; drawing clamps
  s->Flash(Selectable::SelectionState::Highlighted, false);
  Frames(4);  // 0.1 of a 1 s fade
  ExpectColor(Tint(s), Color(0.48f, 0.48f, 0.48f, 2));

  // Enabling shows the state at once; disabling takes the tint away at once.
  s->set_enabled(false);
  ExpectColor(Tint(s), Color(1, 1, 1, 1));
  Frames(2);
  ExpectColor(Tint(s), Color(1, 1, 1, 1));  // the running fade went with it
  s->set_interactable(false);
  s->set_enabled(true);
  ExpectColor(Tint(s), Color(0.8f, 0.8f, 0.8f, 1));

  // No transition: the tint is left alone.
  s->set_transition(Selectable::Transition::None);
  s->set_interactable(true);
  Frames(50);
  ExpectColor(Tint(s), Color(0.8f, 0.8f, 0.8f, 1));
}

TEST_F(SelectableTest, TheTintIsWhatTheGraphicIsDrawnWith) {
  Flasher* other = MakeControl<Flasher>("other", {100, 100}, {40, 40});
  other->set_colors(TestColors());
  s->Flash(Selectable::SelectionState::Pressed, true);
  other->Flash(Selectable::SelectionState::Highlighted, true);
  std::optional<engine::RenderTarget> got;
  engine::RenderFrame::RequestCapture([&](const engine::RenderTarget& t) { got = t; });
  Frame();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->At(20, 20), engine::Color32(51, 51, 51, 255));  // 0.2 of white over black
  EXPECT_EQ(got->At(120, 120), engine::Color32(153, 153, 153, 255));
  EXPECT_EQ(got->At(70, 70), engine::Color32(0, 0, 0, 255));
}

TEST_F(SelectableTest, FadesOnInactiveGraphicsAndAlphaOnlyFades) {
  Graphic* g = Place(MakeRect("plain", canvas->transform()), {50, 50}, {10, 10})
                   ->gameObject()->AddComponent<Image>().Get();
  auto tint = [g] { return g->canvasRenderer()->GetColor(); };
  CrossFadeColor(*g, Color(0, 0, 0, 0), 0.1f, true, false);  // colour only: alpha stays
  Frames(4);
  ExpectColor(tint(), Color(0, 0, 0, 1));
  CrossFadeAlpha(*g, 0.25f, 0.1f, true);  // alpha only
  Frames(2);
  ExpectColor(tint(), Color(0, 0, 0, 0.625f));
  // An inactive graphic takes the target at once (no routine can run there).
  g->gameObject()->SetActive(false);
  CrossFadeColor(*g, Color(1, 0, 0, 1), 5, true, true);
  ExpectColor(tint(), Color(1, 0, 0, 1));
  // Scaled time when asked: stands still with the time scale at 0.
  g->gameObject()->SetActive(true);
  engine::Time::set_timeScale(0);
  CrossFadeColor(*g, Color(0, 0, 1, 1), 0.1f, false, true);
  Frames(4);
  ExpectColor(tint(), Color(1, 0, 0, 1));
  engine::Time::set_timeScale(1);
  Frames(4);
  ExpectColor(tint(), Color(0, 0, 1, 1));
}

TEST_F(SelectableTest, ACanvasGroupAboveDecidesAndItsChangesReachTheTint) {
  EXPECT_TRUE(s->IsInteractable());
  // The group sits on the canvas, above the selectable's own object.
  engine::Ref<CanvasGroup> group = s->transform()->parent()->gameObject()->AddComponent<CanvasGroup>();
  group->set_interactable(false);
  EXPECT_FALSE(s->IsInteractable());
  EXPECT_TRUE(s->interactable());
  Frames(4);
  ExpectColor(Tint(s), Color(0.4f, 0.4f, 0.4f, 0.5f));
  group->set_interactable(true);
  Frames(4);
  ExpectColor(Tint(s), Color(1, 1, 1, 1));
  // The registry's selectables are the enabled ones.
  EXPECT_EQ(Selectable::allSelectables().size(), 1u);
  s->set_enabled(false);
  EXPECT_TRUE(Selectable::allSelectables().empty());
}

}  // namespace
}  // namespace canvas
