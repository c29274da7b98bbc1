// One table of scroll scenarios, run on the canvas face (UIScrollRect) and the
// widget face (NUIScrollRect) alike, at 1/60 s unscaled frames; then the rows that
// only one face has.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "platform/canvas/layout_element.h"
#include "platform/canvas/layout_size_fitter.h"
#include "scroll_rig.h"

namespace orlith::test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
using Type = ScrollEventType;

// A whole view's overstretch moves the content by this much of a view.
const float kRubber = (1 - 1 / (100 * 0.55f / 100 + 1)) * 100;  // 35.48

// Drags the content up by `by` from the middle of the view; the rig stays pressed.
void DragUp(Rig& rig, float by) {
  rig.Press({50, 50});
  rig.BeginDrag({50, 50});
  rig.DragTo({50, 50 + by});
}

struct Scenario {
  const char* name;
  ContentLayout layout;
  std::function<void(Rig&)> run;
};

const Scenario kScenarios[] = {
    {"a whole view's overstretch moves a third of it, and the bounce fires once after release", {},
     [](Rig& rig) {
       DragUp(rig, 300);  // 200 to the end, then 100 past it
       EXPECT_NEAR(rig.Content().yMin(), kRubber, 1e-3f);
       rig.Frames(10);
       EXPECT_EQ(rig.Count(Type::BounceBottom), 0);  // not while dragged
       rig.Release();
       EXPECT_EQ(rig.Count(Type::EndDrag), 1);
       for (int i = 0; i < 60; ++i) {
         rig.Frame();
         EXPECT_GE(rig.Content().yMin(), -1e-4f);  // the return does not overshoot the end
       }
       EXPECT_EQ(rig.Content().yMin(), 0);
       EXPECT_EQ(rig.Count(Type::BounceBottom), 1);
       // Still latched: the return's last reported offset was not 0.
       DragUp(rig, 100);
       rig.Release();
       rig.Frames(60);
       EXPECT_EQ(rig.Count(Type::BounceBottom), 1);
       // A change reported in bounds (offset exactly 0) re-arms it.
       rig.model().ScrollTo(kNaN, -50, 0);
       rig.Frame();
       DragUp(rig, 150);
       rig.Release();
       rig.Frames(60);
       EXPECT_EQ(rig.Count(Type::BounceBottom), 2);
       EXPECT_EQ(rig.Count(Type::BeginDrag), 3);
     }},
    {"a clamped wheel never leaves the bounds", {},
     [](Rig& rig) {
       rig.model().movementType = ScrollMovement::Clamped;
       rig.model().scrollSensitivity = 1;
       rig.Wheel(50);
       EXPECT_EQ(rig.Content().yMin(), -150);
       EXPECT_EQ(rig.Content().xMin(), 0);  // the widget's one value moves x too, held at its end
       rig.Wheel(500);
       EXPECT_EQ(rig.Content().yMin(), 0);
       rig.Frames(5);
       EXPECT_EQ(rig.Content().yMin(), 0);
       EXPECT_EQ(rig.model().velocity.y, 0);
       rig.model().scrollSensitivity = kNaN;  // read as 0: no wheel
       rig.Wheel(-50);
       EXPECT_EQ(rig.Content().yMin(), 0);
     }},
    {"inertia loses all but the rate each second and stops below 1 unit a second", {},
     [](Rig& rig) {
       rig.model().velocity = {0, 100};
       rig.Frames(60);
       EXPECT_NEAR(rig.model().velocity.y, 13.5f, 0.05f);
       EXPECT_GT(rig.Content().yMin(), -200 + 40);
       rig.Frames(84);  // 2.4 s in all: below 1 by now
       EXPECT_EQ(rig.model().velocity.y, 0);
       const float rest = rig.Content().yMin();
       rig.Frames(10);
       EXPECT_EQ(rig.Content().yMin(), rest);
       EXPECT_EQ(rig.Count(Type::BeginAutoScroll), 1);
       EXPECT_EQ(rig.Count(Type::EndAutoScroll), 1);
     }},
    {"ScrollNormalized(0.5, NaN, 0.2) moves x alone, animated, until a press ends it", {},
     [](Rig& rig) {
       rig.model().ScrollNormalized(0.5f, kNaN, 0.2f);
       EXPECT_TRUE(rig.model().IsTargetMove());
       rig.Frames(5);
       EXPECT_LT(rig.Content().xMin(), 0);
       EXPECT_GT(rig.Content().xMin(), -100);
       EXPECT_EQ(rig.Content().yMin(), -200);
       EXPECT_TRUE(rig.model().IsTargetMove());
       EXPECT_EQ(rig.Count(Type::BeginAutoScroll), 1);
       rig.Press({50, 50});
       EXPECT_FALSE(rig.model().IsTargetMove());
       EXPECT_EQ(rig.Count(Type::EndAutoScroll), 1);
       rig.Release();
     }},
    {"a target move runs to within 0.1 of its target", {},
     [](Rig& rig) {
       rig.model().ScrollNormalized(kNaN, 0.0f, 0.1f);  // to the bottom end
       rig.Frames(120);
       EXPECT_FALSE(rig.model().IsTargetMove());
       EXPECT_NEAR(rig.Content().yMin(), 0, 0.1f);
     }},
    {"a short content rests against the top with its pivot at the top",
     {.size = {100, 50}, .pivotTop = true},
     [](Rig& rig) {
       rig.model().ScrollToBottom(0);
       EXPECT_EQ(rig.Content().yMax(), 100);
       rig.model().ScrollToTop(0);
       EXPECT_EQ(rig.Content().yMax(), 100);
       EXPECT_EQ(rig.ContentPosition().y, 100);
       EXPECT_EQ(rig.model().GetMaxScrollOffset().y, 0);
       EXPECT_EQ(rig.model().verticalNormalizedPosition(), 0);
     }},
    {"a border of 20 at the top fires on entering and leaving; 0 at the bottom never", {},
     [](Rig& rig) {
       rig.model().border = {0, 0, 0, 20};
       rig.model().ScrollTo(kNaN, -190, 0);  // 10 from the top end
       rig.Frame();
       rig.model().ScrollTo(kNaN, -170, 0);  // 30 from it
       rig.Frame();
       rig.model().ScrollToBottom(0);
       rig.Frame();
       EXPECT_EQ(rig.events, (std::vector<Type>{Type::ScrollToTop, Type::ScrollLeaveTop}));
       EXPECT_FALSE(rig.model().IsTopBorder());
     }},
    {"disabling mid-drag ends the drag without EndDrag", {},
     [](Rig& rig) {
       DragUp(rig, 10);
       EXPECT_TRUE(rig.model().IsDragging());
       rig.SetEnabled(false);
       EXPECT_FALSE(rig.model().IsDragging());
       EXPECT_EQ(rig.model().velocity.y, 0);
       rig.SetEnabled(true);
       rig.Frame();
       EXPECT_EQ(rig.Count(Type::BeginDrag), 1);
       EXPECT_EQ(rig.Count(Type::EndDrag), 0);
     }},
    {"under a turned, scaled parent drags and jumps move by viewport units", {.holderScale = 2.0f},
     [](Rig& rig) {
       const engine::Rect c = rig.Content();
       EXPECT_NEAR(c.xMin(), -200, 1e-3f);
       EXPECT_NEAR(c.yMin(), -200, 1e-3f);
       EXPECT_NEAR(c.width, 300, 1e-3f);
       rig.model().ScrollToBottom(0);
       EXPECT_NEAR(rig.Content().yMin(), 0, 1e-3f);
       rig.model().ScrollToLeft(0);
       EXPECT_NEAR(rig.Content().xMin(), 0, 1e-3f);
       DragUp(rig, -30);
       EXPECT_NEAR(rig.Content().yMin(), -30, 1e-3f);
       rig.Release();
     }},
    {"a time scale of 0 does not stop the glide (it runs on unscaled time)", {},
     [](Rig& rig) {
       engine::Time::set_timeScale(0);
       rig.model().velocity = {0, 100};
       rig.Frame();
       engine::Time::set_timeScale(1);
       EXPECT_GT(rig.Content().yMin(), -200 + 1);
     }},
    {"a target move on an axis that does not scroll lands at once", {},
     [](Rig& rig) {
       rig.model().horizontal = false;
       rig.model().ScrollTo(-100, kNaN, 0.2f);
       EXPECT_EQ(rig.Content().xMin(), -100);
       EXPECT_FALSE(rig.model().IsTargetMove());
       rig.model().ScrollOffset({50, 0}, 0.2f);
       EXPECT_EQ(rig.Content().xMin(), -50);
       EXPECT_FALSE(rig.model().IsTargetMove());
     }},
    {"bars are set silently, so overscrolled content stays where it is pulled", {},
     [](Rig& rig) {
       BarProbe& bar = rig.AddVerticalBar();
       rig.Frame();  // the canvas takes its laid-out rects here
       DragUp(rig, 300);
       rig.Frame();
       EXPECT_EQ(bar.notified, 0);
       EXPECT_NEAR(rig.Content().yMin(), kRubber, 1e-3f);
       EXPECT_NEAR(bar.size(), (100 - kRubber) / 300, 1e-4f);
       rig.Release();
       rig.Frames(60);
       EXPECT_EQ(rig.Content().yMin(), 0);
       EXPECT_EQ(bar.value(), 0);
       EXPECT_EQ(bar.notified, 0);
       // The user's own move of the bar moves the content.
       bar.SetValue(1);
       EXPECT_EQ(rig.Content().yMin(), -200);
     }},
    {"a bar set while disabled is hooked once on enabling and unhooked on disabling", {},
     [](Rig& rig) {
       rig.SetEnabled(false);
       BarProbe& bar = rig.AddVerticalBar();
       rig.SetEnabled(true);
       rig.SetEnabled(false);
       bar.SetValue(0);
       EXPECT_EQ(rig.Content().yMin(), -200);  // not hooked while disabled
       rig.SetEnabled(true);
       bar.SetValue(0.5f);
       EXPECT_EQ(rig.Content().yMin(), -100);
     }},
    {"ScrollTo holds each part to the in-bounds positions", {},
     [](Rig& rig) {
       rig.model().ScrollTo(kNaN, 500, 0);
       EXPECT_EQ(rig.Content().yMin(), 0);
       rig.model().ScrollTo(kNaN, -1000, 0);
       EXPECT_EQ(rig.Content().yMin(), -200);
       rig.model().ScrollTo({-80, -50}, 0);
       EXPECT_EQ(rig.Content().xMin(), -80);
       EXPECT_EQ(rig.Content().yMin(), -50);
     }},
    {"odd rates and elasticities keep the position finite", {},
     [](Rig& rig) {
       for (float rate : {kNaN, -1.0f}) {
         rig.model().decelerationRate = rate;
         rig.model().velocity = {0, 100};
         rig.Frame();
         EXPECT_EQ(rig.model().velocity.y, 0);
         EXPECT_EQ(rig.Content().yMin(), -200);
       }
       rig.model().decelerationRate = 2;  // read as 1: no slowing
       rig.model().velocity = {0, 60};
       rig.Frames(2);
       EXPECT_EQ(rig.model().velocity.y, 60);
       rig.model().velocity = {};
       rig.model().elasticity = kNaN;
       rig.model().set_normalizedPosition({0, 1.5f});  // jumps are not clamped: 100 past the top end
       EXPECT_EQ(rig.Content().yMin(), -300);
       rig.Frames(10);
       EXPECT_EQ(rig.Content().yMin(), -200);
     }},
    {"a move through a degenerate parent is skipped", {.holderScale = 0.0f},
     [](Rig& rig) {
       rig.model().ScrollOffset({0, 30}, 0);
       rig.model().velocity = {0, 100};
       rig.Frames(3);
       const Vector3 p = rig.ContentPosition();
       EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
     }},
};

class ScrollScenarios : public ::testing::TestWithParam<Face> {};

TEST_P(ScrollScenarios, EachRowHolds) {
  for (const Scenario& s : kScenarios) {
    SCOPED_TRACE(s.name);
    std::unique_ptr<Rig> rig = MakeRig(GetParam(), s.layout);
    s.run(*rig);
  }
}

INSTANTIATE_TEST_SUITE_P(BothFaces, ScrollScenarios, ::testing::Values(Face::Canvas, Face::Widget),
                         [](const auto& p) { return p.param == Face::Canvas ? "Canvas" : "Widget"; });

// A jump first runs the layout still pending, once after enabling: the forced canvas
// update runs the scroll rect's own rebuild, so later jumps of the frame take the
// content as it is. Here a size fitter gives the content the height a layout
// element asks for (its bottom stays; the view is 100 high).
TEST(CanvasScrollRect, AJumpForcesOneCanvasUpdateAfterEnabling) {
  CanvasRig rig({});
  auto* asked = rig.content()->gameObject()->AddComponent<canvas::LayoutElement>().Get();
  auto* fitter = rig.content()->gameObject()->AddComponent<canvas::ContentSizeFitter>().Get();
  fitter->set_verticalFit(canvas::ContentSizeFitter::FitMode::PreferredSize);
  asked->set_preferredHeight(300);
  rig.Frame();
  struct Step {
    const char* name;
    bool reenable;
    float height;  // asked before the jump
    float yMin;    // after the jump to the middle
  };
  const Step steps[] = {
      {"laid out since enabling: the pending 500 waits, the middle of 300", false, 500, -100},
      {"re-enabled: the pending 700 is laid out first", true, 700, -300},
      {"the same frame again: the pending 900 waits", false, 900, -300},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    if (s.reenable) {
      rig.SetEnabled(false);
      rig.SetEnabled(true);
    }
    asked->set_preferredHeight(s.height);
    rig.model().set_verticalNormalizedPosition(0.5f);
    EXPECT_NEAR(rig.Content().yMin(), s.yMin, 1e-3f);
  }
  rig.Frame();
  EXPECT_NEAR(rig.Content().height, 900, 1e-3f);
}

}  // namespace
}  // namespace orlith::test
