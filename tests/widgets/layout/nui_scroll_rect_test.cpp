// What only the widget face has: press states, the drag plane, NUIDragScrollRect.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/toolkit/input/event_camera.h"
#include "scroll_rig.h"

namespace orlith::test {
namespace {

using Type = ScrollEventType;

class NUIScrollRectTest : public ::testing::Test {
 protected:
  WidgetRig rig{ContentLayout{}};
};

TEST_F(NUIScrollRectTest, PressStatesAndTheFirstDrag) {
  // A press and a release without a drag: no drag events, and no bounce while pressed.
  rig.Press({50, 50});
  EXPECT_TRUE(rig.model().IsDragging());
  rig.Release();
  EXPECT_FALSE(rig.model().IsDragging());
  EXPECT_TRUE(rig.events.empty());

  // The first drag records where it began; the content follows from the second.
  rig.Press({50, 50});
  rig.DragTo({50, 70});
  EXPECT_EQ(rig.events, std::vector<Type>{Type::BeginDrag});
  EXPECT_EQ(rig.Content().yMin(), -200);
  rig.DragTo({50, 80});
  EXPECT_EQ(rig.Content().yMin(), -190);
  rig.Release();
  EXPECT_EQ(rig.Count(Type::EndDrag), 1);

  // The controller scheme ignores pointer input.
  toolkit::EventCamera::set_currentScheme(toolkit::ControlScheme::Controller);
  rig.Press({50, 50});
  EXPECT_FALSE(rig.model().IsDragging());
  toolkit::EventCamera::set_currentScheme(toolkit::ControlScheme::Mouse);
}

TEST_F(NUIScrollRectTest, APressedViewWaitsWithItsBounceAndFollowsTheContent) {
  rig.model().set_normalizedPosition({0, 1.5f});  // 100 past the top end
  rig.Press({50, 50});
  rig.Frames(30);
  EXPECT_EQ(rig.Content().yMin(), -300);  // held by the press
  EXPECT_EQ(rig.Count(Type::BounceTop), 0);
  rig.Release();
  rig.Frames(60);
  EXPECT_EQ(rig.Content().yMin(), -200);
  EXPECT_EQ(rig.Count(Type::BounceTop), 1);
}

TEST_F(NUIScrollRectTest, ATiltedViewportMeasuresTheDragOnItsPlane) {
  // Tilted 60 degrees about x: 10 pixels up the screen are 20 units along the plane.
  rig.view()->transform()->set_localRotation(engine::Quaternion::Euler({60, 0, 0}));
  rig.Press({50, 50});
  rig.DragTo({50, 50});
  rig.DragTo({50, 60});
  EXPECT_NEAR(rig.Content().yMin(), -180, 1e-3f);
  rig.Release();
  // Edge on to the camera, the plane meets no ray: drags are ignored.
  rig.view()->transform()->set_localRotation(engine::Quaternion::Euler({90, 0, 0}));
  rig.Press({50, 50});
  rig.DragTo({50, 50});
  rig.DragTo({50, 90});
  EXPECT_NEAR(rig.Content().yMin(), -180, 1e-3f);
  EXPECT_EQ(rig.Count(Type::BeginDrag), 1);
}

TEST_F(NUIScrollRectTest, WithoutARectTheViewportIsAPlainWidgetAdded) {
  Ref<engine::GameObject> go = engine::GameObject::Create("bare");
  auto* scroll = go->AddComponent<NUIScrollRect>().Get();
  toolkit::RectBase* view = scroll->Viewport();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->gameObject(), go.Get());
  EXPECT_EQ(scroll->Viewport(), view);
  EXPECT_FALSE(scroll->IsActive());  // no content: input does nothing
  scroll->OnPress(true);
  EXPECT_FALSE(scroll->IsDragging());
}

TEST_F(NUIScrollRectTest, AnItemForwardsToTheScrollRectAboveAndIsRetargetedAfterARelease) {
  toolkit::Widget* item = rig.Widget("item", rig.content()->transform(), {0, 250}, {100, 50});
  auto* forward = item->gameObject()->AddComponent<NUIDragScrollRect>().Get();
  rig.Frame();  // starts: finds the scroll rect above
  ASSERT_EQ(forward->scrollRect.Get(), rig.scroll());

  rig.touch().pos = {50, 50};
  toolkit::CurrentInput::lastHit.point = {50, 50, 0};
  forward->OnPress(true);
  rig.touch().pos = {50, 50};
  forward->OnDrag({});
  rig.touch().pos = {50, 60};
  forward->OnDrag({});
  EXPECT_EQ(rig.Content().yMin(), -190);

  // Moved under another scroll rect while pressed: the next release retargets it.
  toolkit::Widget* other = rig.Widget("other", nullptr, {0, 0}, {100, 100});
  auto* second = other->gameObject()->AddComponent<NUIScrollRect>().Get();
  item->transform()->SetParent(other->transform(), false);
  forward->OnPress(false);
  EXPECT_EQ(rig.Count(Type::EndDrag), 1);
  EXPECT_EQ(forward->scrollRect.Get(), second);

  // Disabling an item while it is pressed releases its scroll rect.
  forward->scrollRect = Ref<NUIScrollRect>(rig.scroll());
  forward->OnPress(true);  // a script's target: found by hand, kept
  EXPECT_TRUE(rig.model().IsDragging());
  forward->set_enabled(false);
  EXPECT_FALSE(rig.model().IsDragging());
  EXPECT_EQ(forward->scrollRect.Get(), rig.scroll());
}

}  // namespace
}  // namespace orlith::test
