// The item tweens of both faces: fades through their shared base, the canvas
// tween's two-step spring and the widget tween's one four-component spring.

#include <gtest/gtest.h>

#include <cmath>

#include "core/ui_extend.h"
#include "scroll_rig.h"
#include "ui/wrap/ui_wrap_item_tween.h"
#include "widgets/layout/nui_wrap_item_tween.h"

namespace orlith::test {
namespace {

// An item of the face's kind with a tween on it, under the rig's view.
WrapItemTween* TweenedItem(Face face, Rig& rig) {
  // The reference form of dynamic_cast throws if the model is not a component, so a wrong rig
  // stops the test here instead of passing on a null parent.
  auto* parent = dynamic_cast<engine::Component&>(rig.model()).transform();
  Ref<engine::GameObject> go = engine::GameObject::Create("item");
  go->transform()->SetParent(parent, false);
  if (face == Face::Canvas) {
    auto* rt = go->AddComponent<canvas::RectTransform>().Get();
    // The canvas resize test counts from this width: its first step to 114.25 is 100 plus 14.25.
    rt->set_sizeDelta({100, 100});
    return go->AddComponent<UIWrapItemTween>().Get();
  }
  auto* w = go->AddComponent<toolkit::testing::QuadWidget>().Get();
  w->set_width(100);
  w->set_height(100);
  return go->AddComponent<NUIWrapItemTween>().Get();
}

class WrapItemTweenFade : public ::testing::TestWithParam<Face> {};

// A fade runs at a constant rate of 1 / fadeTime, so it lasts the alpha still to cover times
// fadeTime. From 0.5 down to 0 at 0.2 s that is 0.1 s, or 6 frames of 1/60 s; a full fade takes
// 12.
TEST_P(WrapItemTweenFade, FadesTakeWhatIsLeftOfTheFadeTime) {
  struct Case {
    const char* name;
    float fadeTime;
    float startAlpha;
    bool startActive;
    bool show;
    int frames;  // at 1/60 s until the fade is done
    bool activeAfter;
  };
  const Case cases[] = {
      {"hiding from half way takes half the time", 0.2f, 0.5f, true, false, 6, false},
      {"showing an inactive item fades it in from 0", 0.2f, 1.0f, false, true, 12, true},
      {"hiding an inactive item is at once", 0.2f, 1.0f, false, false, 0, false},
      {"no fade time jumps in the first frame", 0.0f, 1.0f, true, false, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Rig> rig = MakeRig(GetParam());
    WrapItemTween* tween = TweenedItem(GetParam(), *rig);
    rig->Frame();  // at rest: the tween has disabled itself
    EXPECT_FALSE(tween->enabled());
    tween->fadeTime = c.fadeTime;
    tween->set_alpha(c.startAlpha);
    // Sets the starting state on the object itself, past the tween, so that the call below is the
    // only one that can start a fade.
    tween->gameObject()->SetActive(c.startActive);
    tween->SetActive(c.show, true);
    // An inactive item must become active at once, or the fade could not be seen, and its alpha of
    // 1 must drop to 0 first.
    if (c.show && !c.startActive) {
      EXPECT_TRUE(tween->gameObject()->activeSelf());
      EXPECT_EQ(tween->alpha(), 0);
    }
    // Checks that the end value is not reached early; with 0 or 1 expected frames the loop does
    // not run.
    for (int i = 0; i < c.frames - 1; ++i) {
      rig->Frame();
      EXPECT_NE(tween->alpha(), c.show ? 1.0f : 0.0f) << "frame " << i;
    }
    // With 0 frames expected, the alpha and active state must already be final when SetActive
    // returns.
    if (c.frames > 0) rig->Frame();
    EXPECT_EQ(tween->alpha(), c.show ? 1.0f : 0.0f);
    EXPECT_EQ(tween->gameObject()->activeSelf(), c.activeAfter);
  }
}

INSTANTIATE_TEST_SUITE_P(BothFaces, WrapItemTweenFade, ::testing::Values(Face::Canvas, Face::Widget),
                         [](const auto& p) { return p.param == Face::Canvas ? "Canvas" : "Widget"; });

TEST(UIWrapItemTweenTest, AMoveOf100CoversAbout14UnitsAFrameAndArrivesWithin0316) {
  CanvasRig rig{ContentLayout{}};
  // The cast holds because TweenedItem adds this very type for the canvas face.
  auto* tween = static_cast<UIWrapItemTween*>(TweenedItem(Face::Canvas, rig));
  rig.Frame();
  tween->SetPosition({100, 0}, true);
  rig.Frame();
  EXPECT_NEAR(tween->transform()->localPosition().x, 14.25f, 0.01f);
  float last = 0;
  // The tween disables itself on arrival, which ends the loop; the cap of 120 frames keeps a
  // spring that never settles from hanging the test.
  for (int i = 0; i < 120 && tween->enabled(); ++i) {
    // Taken before the frame runs, so after the loop it holds the distance left just before the
    // landing frame, which then jumps to exactly 100.
    last = 100 - tween->transform()->localPosition().x;
    rig.Frame();
  }
  EXPECT_FALSE(tween->enabled());
  EXPECT_EQ(tween->transform()->localPosition().x, 100);
  EXPECT_GT(last, 0.316f);  // the frame before the last was still further off
  // A resize springs too and keeps the frame until it is done.
  tween->SetRegion({100, 0}, {200, 100}, true);
  rig.Frame();
  const engine::Vector2 size = UIExtend::GetSize(*engine::Cast<canvas::RectTransform>(tween->transform()));
  EXPECT_NEAR(size.x, 114.25f, 0.01f);
  rig.Frames(120);
  EXPECT_EQ(UIExtend::GetSize(*engine::Cast<canvas::RectTransform>(tween->transform())).x, 200);
  // No strength: it lands at once.
  tween->strength = 0;
  // With no strength, a single frame must cover the whole way from x = 100 and also switch the
  // tween off.
  tween->SetPosition({-30, 5}, true);
  rig.Frame();
  EXPECT_EQ(tween->transform()->localPosition(), engine::Vector3(-30, 5, 0));
  EXPECT_FALSE(tween->enabled());
}

TEST(UIWrapItemTweenTest, PositionWithoutATweenSetsTheItemAndAddsNothing) {
  CanvasRig rig{ContentLayout{}};
  Ref<engine::GameObject> go = engine::GameObject::Create("plain");
  // The z of 3 is there to be lost: the canvas face writes a z of 0 along with the new x and y.
  go->AddComponent<canvas::RectTransform>()->set_localPosition({1, 2, 3});
  UIWrapItemTween::Position(go.Get(), {7, 8}, false);
  EXPECT_EQ(go->transform()->localPosition(), engine::Vector3(7, 8, 0));
  EXPECT_FALSE(go->GetComponent<UIWrapItemTween>().Live());
  // Without a tween there is nothing to fade, so the object itself is switched off directly.
  UIWrapItemTween::Active(go.Get(), false, false);
  EXPECT_FALSE(go->activeSelf());
  EXPECT_FALSE(go->GetComponent<UIWrapItemTween>().Live());
}

TEST(NUIWrapItemTweenTest, PositionAndSizeMoveTogetherAndArriveWithin125) {
  WidgetRig rig{ContentLayout{}};
  auto* tween = static_cast<NUIWrapItemTween*>(TweenedItem(Face::Widget, rig));
  auto* rect = tween->gameObject()->GetComponent<toolkit::RectBase>().Get();
  rect->set_anchorRegion({{0, 0}, 100, 100});
  rig.Frame();
  // The four components are centre x, centre y, width and height, sprung as one vector.
  tween->SetRegion(engine::Vector4(50, 0, 200, 100), true);
  float lastSq = 0;
  for (int i = 0; i < 120 && tween->enabled(); ++i) {
    const auto r = rect->anchorRegion();
    // Squared distance over the two components that change, since the spring settles on all of
    // them together rather than on each alone.
    lastSq = (50 - r.centre.x) * (50 - r.centre.x) + (200 - r.width) * (200 - r.width);
    rig.Frame();
    if (i == 0) {
      const auto now = rect->anchorRegion();
      // With a shared factor f, x is 50f and the width has grown by 100f, so the growth is twice
      // x; the tolerance of 1 absorbs the rounding of the width.
      EXPECT_NEAR(now.width - 100, now.centre.x * 2, 1.0f);  // together, one factor (whole widths)
    }
  }
  EXPECT_FALSE(tween->enabled());
  EXPECT_GT(lastSq, 1.25f);
  EXPECT_EQ(rect->anchorRegion(), (toolkit::RectBase::AnchorRegion{{50, 0}, 200, 100}));

  // Position keeps the current size; the local z stays.
  tween->transform()->set_localPosition({50, 0, 4});
  NUIWrapItemTween::Position(tween->gameObject(), {10, 20}, false);
  EXPECT_EQ(rect->anchorRegion(), (toolkit::RectBase::AnchorRegion{{10, 20}, 200, 100}));
  EXPECT_EQ(tween->transform()->localPosition().z, 4);

  // Hiding smoothly leaves the region until the fade ends; disabling then lands it.
  tween->SetRegion(engine::Vector4(90, 20, 200, 100), false);
  tween->SetActive(false, true);
  // Given while the fade runs, this target has to wait: x stays at 90 until the item goes
  // inactive, then becomes 0 without springing.
  tween->SetRegion(engine::Vector4(0, 0, 200, 100), true);
  rig.Frame();
  EXPECT_EQ(rect->anchorRegion().centre.x, 90);
  // Together with the frame above this makes 14 frames, about 0.233 s, within which the tween's
  // default fade must end.
  rig.Frames(13);
  EXPECT_FALSE(tween->gameObject()->activeSelf());
  EXPECT_EQ(rect->anchorRegion().centre.x, 0);
}

}  // namespace
}  // namespace orlith::test
