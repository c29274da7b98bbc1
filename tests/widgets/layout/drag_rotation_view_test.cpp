// The drag rotation view: placement on each axis, brightness, depth bands, angle
// wrapping, the glide and its end, alignment, and the edges the layout leaves open
// (no parent, no children, the Z axis all round).

#include "widgets/layout/drag_rotation_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/game_object.h"
#include "widgets/layout/binders.h"
#include "widgets_fixture.h"

namespace orlith {
namespace {

using engine::Ref;
using engine::Transform;
using engine::Vector3;
using toolkit::testing::QuadWidget;

class DragRotationViewTest : public testing::WidgetsFixture {
 protected:
  // A view under a holder object with children "D", "C", "B", "A" (made in that
  // order; names sort them), each a 10 x 10 widget.
  DragRotationView* Make(DragRotationView::ViewAxis axis = DragRotationView::ViewAxis::Y, int n = 4) {
    panel = MakePanel();
    Ref<engine::GameObject> holder = engine::GameObject::Create("holder");
    holder->transform()->SetParent(panel->transform(), false);
    Ref<engine::GameObject> go = engine::GameObject::Create("view");
    go->transform()->SetParent(holder->transform(), false);
    widgets.assign(static_cast<size_t>(n), nullptr);
    for (int i = n - 1; i >= 0; --i) {
      widgets[static_cast<size_t>(i)] =
          MakeWidget(go->transform(), {0, 0}, 10, 10, 0, std::string(1, static_cast<char>('A' + i)));
    }
    view = go->AddComponent<DragRotationView>().Get();
    view->set_Axis(axis);
    view->CheckChilds();
    return view;
  }
  Vector3 At(int i) const { return widgets[static_cast<size_t>(i)]->transform()->localPosition(); }

  toolkit::Panel* panel = nullptr;
  DragRotationView* view = nullptr;
  std::vector<QuadWidget*> widgets;
};

TEST_F(DragRotationViewTest, ChildrenOnTheCircleDarkenTowardTheBack) {
  Make();
  ExpectNear(At(0), {0, 0, -300});
  ExpectNear(At(1), {300, 0, 0});
  ExpectNear(At(2), {0, 0, 300});
  ExpectNear(At(3), {-300, 0, 0});
  EXPECT_EQ(widgets[0]->color(), engine::Color(1, 1, 1, 1));
  EXPECT_EQ(widgets[2]->color(), engine::Color(0.5f, 0.5f, 0.5f, 1));
  EXPECT_EQ(widgets[1]->color(), engine::Color(0.75f, 0.75f, 0.75f, 1));
  for (QuadWidget* w : widgets) EXPECT_TRUE(w->gameObject()->GetComponent<DragRotationContents>().Live());
}

TEST_F(DragRotationViewTest, AnglesWrapIntoTheHalfOpenCircle) {
  Make();
  struct Case {
    float set, stored;
  } cases[] = {{190, -170}, {-180, 180}, {540, 180}, {-190, 170}, {45, 45}};
  for (const Case& c : cases) {
    view->set_Angle(c.set);
    EXPECT_FLOAT_EQ(view->Angle(), c.stored) << c.set;
  }
  EXPECT_FLOAT_EQ(DragRotationView::RoundAngle360(-90), 270);
  EXPECT_EQ(DragRotationView::RoundAngle360(-1e-6f), 0);
}

TEST_F(DragRotationViewTest, DepthBandsFromBackToFront) {
  Make();
  QuadWidget* extra = MakeWidget(widgets[0]->transform(), {0, 0}, 4, 4, 5, "extra");  // in the nearest child
  widgets[0]->set_depth(3);
  view->widgetDepthOffset = 10;
  view->set_Angle(1);  // lays out again
  EXPECT_EQ(widgets[0]->depth(), 33);
  EXPECT_EQ(extra->depth(), 35);
  EXPECT_EQ(widgets[2]->depth(), 0);  // the farthest: band 0
}

TEST_F(DragRotationViewTest, BoundWidgetsKeepTheirColourAndDepth) {
  Make();
  auto* colour = widgets[2]->gameObject()->AddComponent<BindWidgetColor>().Get();
  (void)colour;
  widgets[2]->set_color({0.2f, 0.4f, 0.6f, 1});
  auto* depth = widgets[2]->gameObject()->AddComponent<BindWidgetDepth>().Get();
  (void)depth;
  widgets[2]->set_depth(77);
  view->set_Angle(10);
  EXPECT_EQ(widgets[2]->color(), engine::Color(0.2f, 0.4f, 0.6f, 1));
  EXPECT_EQ(widgets[2]->depth(), 77);
}

TEST_F(DragRotationViewTest, GlideEndsOnceAndAlignmentStopsOnAChild) {
  Make();
  int stops = 0;
  view->onStopMove = Callback<void()>([&stops] { ++stops; });
  view->set_Effect(DragRotationView::DragEffect::Align);
  view->OnPress(widgets[0]->transform(), true);
  for (int i = 0; i < 5; ++i) view->Drag(12, 0);
  EXPECT_TRUE(view->isRotating());
  view->OnPress(widgets[0]->transform(), false);
  for (int i = 0; i < 300; ++i) Frame();
  EXPECT_EQ(stops, 1);
  EXPECT_FALSE(view->isRotating());
  const float rest = view->Angle();
  EXPECT_NEAR(std::fmod(std::fabs(rest) + 1e-3f, 90.0f), 0, 0.05) << rest;  // on a child
  // A negative glide rotates too, but reads as not rotating.
  view->set_Angle(0);
  view->AlignChild(widgets[1]->transform());  // B at +90: back by 90
  EXPECT_LT(view->currentMomentum(), 0);
  EXPECT_FALSE(view->isRotating());
}

TEST_F(DragRotationViewTest, ZAxisAnglesAllRoundAndEdgesLeftOpen) {
  Make(DragRotationView::ViewAxis::Z);
  const float want[] = {0, 90, 180, -90};
  for (int i = 0; i < 4; ++i) {
    const float got = view->GetChildAngle(widgets[static_cast<size_t>(i)]->transform());
    EXPECT_NEAR(DragRotationView::RoundAngle(got - want[i]), 0, 1e-3) << i << ": " << got;  // 180 and -180 alike
  }
  view->Drag(30, 0);  // no child pressed: no turn on Z
  EXPECT_EQ(view->Angle(), 0);
  view->OnPress(widgets[1]->transform(), true);
  view->Drag(0, 30);
  EXPECT_NE(view->Angle(), 0);

  // No parent, or a flat one: scale 1. No children: CurIndex 0, nothing aligns.
  Ref<engine::GameObject> lone = engine::GameObject::Create("lone");
  auto* alone = lone->AddComponent<DragRotationView>().Get();
  EXPECT_EQ(alone->GetScale(widgets[0]->transform()), 1);
  alone->CheckChilds();
  EXPECT_EQ(alone->CurIndex(), 0);
  alone->set_CurIndex(2);
  alone->AlignChild(widgets[0]->transform());
  EXPECT_EQ(alone->currentMomentum(), 0);
  view->transform()->parent()->set_localScale({1, 1, 0});
  EXPECT_EQ(view->GetScale(widgets[0]->transform()), 1);
}

TEST_F(DragRotationViewTest, InactiveChildrenCountAndAnEmptyViewKeepsItsList) {
  Make();
  widgets[3]->gameObject()->SetActive(false);
  view->CheckChilds();
  EXPECT_EQ(view->childs().size(), 4u);
  for (QuadWidget* w : widgets) w->transform()->SetParent(panel->transform(), false);
  view->CheckChilds();
  EXPECT_EQ(view->childs().size(), 4u);
  EXPECT_EQ(view->CurIndex(), 0);
}

}  // namespace
}  // namespace orlith
