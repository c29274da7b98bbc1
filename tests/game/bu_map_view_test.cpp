// The battle map view with the touch moved by hand, as the event camera would: an
// orthographic camera maps the 64 x 32 screen one to one onto world units.
#include "game/battle/bu_map_view.h"

#include <gtest/gtest.h>

#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math/spring.h"
#include "platform/engine/player.h"
#include "platform/engine/screen.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"
#include "platform/toolkit/current_input.h"
#include "platform/toolkit/scroll/springs.h"

namespace orlith {
namespace {

using engine::Vector2;
using engine::Vector3;

// Moves a BU_MapView by feeding it presses and drags through a Touch and the toolkit's
// CurrentInput, then stepping a Player for whatever happens over time. PressAt has to come before
// DragTo, since it resets the touch that DragTo builds on. The view sits under a parent left at
// the origin, so its local position can be compared directly with the world positions of the
// anchors it follows. Input, screen size and time scale are shared statics, and TearDown puts them
// back.
class BU_MapViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Screen::SetSize(64, 32);
    auto camGo = engine::GameObject::Create("camera");
    // The orthographic size is half the visible height, so 16 covers 32 units for 32 pixels. With
    // the camera at (32, 16), the middle of the screen, pixel (0, 0) falls on world (0, 0).
    camGo->transform()->set_position({32, 16, -10});
    camera_ = camGo->AddComponent<engine::Camera>().Get();
    camera_->set_orthographic(true);
    camera_->set_orthographicSize(16);
    toolkit::CurrentInput::camera = camera_;
    // The static points at a member of the fixture, so TearDown must clear it before the fixture
    // goes away.
    toolkit::CurrentInput::touch = &touch_;
    root_ = engine::GameObject::Create("battle");
    auto mapGo = engine::GameObject::Create("map");
    mapGo->transform()->SetParent(root_->transform(), false);
    view_ = mapGo->AddComponent<BU_MapView>();
    // These bounds are wide enough not to cut the short drags below; tests about clamping narrow
    // them.
    view_->min = {-500, -500};
    view_->max = {500, 500};
  }
  void TearDown() override {
    toolkit::CurrentInput::camera = nullptr;
    toolkit::CurrentInput::touch = nullptr;
    toolkit::CurrentInput::lastHit = {};
    engine::Time::set_timeScale(1);
    engine::Screen::Reset();
  }

  BU_MapView& view() { return *view_; }
  Vector3 Local() { return view_->transform()->localPosition(); }

  // Equal pos and lastPos mean that the press itself carries no movement. The hit point can reuse
  // the screen coordinates because one pixel is one world unit.
  void PressAt(Vector2 screen) {
    touch_.pos = touch_.lastPos = screen;
    touch_.totalDelta = {0, 0};
    toolkit::CurrentInput::lastHit.point = {screen.x, screen.y, 0};
    view().Press(true);
  }
  // The order matters: lastPos and totalDelta both need the old pos, so pos is overwritten last.
  // Going from (10, 10) to (10, 25) and then (17, 5) leaves a totalDelta of (7, -5).
  void DragTo(Vector2 screen) {
    touch_.lastPos = touch_.pos;
    touch_.totalDelta = touch_.totalDelta + (screen - touch_.pos);
    touch_.pos = screen;
    view().Drag();
  }
  void Frames(int n, float dt = 0.02f) {
    for (int i = 0; i < n; ++i) player_.Step(dt);
  }

  engine::Player player_;
  engine::Camera* camera_ = nullptr;
  toolkit::Touch touch_;
  engine::Ref<engine::GameObject> root_;
  engine::Ref<BU_MapView> view_;
};

// Smoothing is off, so the first step counts too. That step is 15 straight up and moves nothing;
// the second is (7, -20), of which only the 7 arrives.
TEST_F(BU_MapViewTest, OnlyTheHorizontalPartOfADragMovesTheMap) {
  view().smoothDragStart = false;
  PressAt({10, 10});
  DragTo({10, 25});
  EXPECT_EQ(Local(), (Vector3{0, 0, 0}));
  DragTo({17, 5});
  EXPECT_EQ(Local(), (Vector3{7, 0, 0}));
  EXPECT_GT(view().momentum().x, 0);
}

// The first step of 4 is swallowed and the next one of 5 counts in full, so the map ends at 5 and
// not at 9.
TEST_F(BU_MapViewTest, ASmoothStartDiscountsTheMovementBeforeTheFirstDragStep) {
  PressAt({10, 10});
  DragTo({14, 10});  // the threshold's worth: taken as the start
  EXPECT_EQ(Local().x, 0);
  DragTo({19, 10});
  EXPECT_EQ(Local().x, 5);
}

TEST_F(BU_MapViewTest, APressSnapsHalvesToEvenAndStopsFollowingAndTheSpring) {
  auto target = engine::GameObject::Create("anchor");
  view().Follow(target->transform());
  // MoveTo leaves a SpringPosition on the object, and the last check of this test dereferences
  // that component.
  view().MoveTo(Vector2{10, 10});
  view().Follow(target->transform());  // the spring mover is off again
  // The value 2.5 tells the rounding rules apart: half to even gives 2, half away from zero would
  // give 3.
  view().transform()->set_localPosition({2.5f, 3.5f, 7});
  PressAt({0, 0});
  EXPECT_EQ(Local(), (Vector3{2, 4, 7}));
  EXPECT_FALSE(view().isFollow());
  view().MoveTo(Vector2{40, 0});  // ignored while pressed
  EXPECT_FALSE(view_->gameObject()->GetComponent<toolkit::SpringPosition>()->enabled());
}

// Max is applied first and min last. For x, -100 is already below max -10 and is then raised to
// 10; for y, 100 is cut to -10 and raised to 10. ClampPosition also returns a z of 0, whatever z
// it was given.
TEST_F(BU_MapViewTest, MinWinsWhereItExceedsMax) {
  view().min = {10, 10};
  view().max = {-10, -10};
  view().LocalMoveTo({-100, 100});
  EXPECT_EQ(Local(), (Vector3{10, 10, 0}));
  EXPECT_EQ(view().ClampPosition({0, 0, 5}), (Vector3{10, 10, 0}));
}

// MoveTo takes a place on the map and negates it to get the map's own position, so (100, 20)
// becomes (-100, -20). LocalMoveTo takes the position as it is: x 100 fits under 150, while y 20
// is cut to 10. They also set different lock times, 1 and 3.
TEST_F(BU_MapViewTest, MoveToSpringsToTheNegatedPlaceAndLocalMoveToJumps) {
  view().max = {150, 10};
  view().MoveTo(Vector2{100, 20});
  auto* spring = view_->gameObject()->GetComponent<toolkit::SpringPosition>().Get();
  ASSERT_NE(spring, nullptr);
  EXPECT_TRUE(spring->enabled());
  EXPECT_EQ(spring->target, (Vector3{-100, -20, 0}));
  EXPECT_EQ(spring->strength, 13);
  EXPECT_EQ(view().lockTime, 1);
  view().LocalMoveTo({100, 20});
  EXPECT_EQ(Local(), (Vector3{100, 10, 0}));
  EXPECT_EQ(view().lockTime, 3);
  view().MoveTo(nullptr);  // nothing
  EXPECT_EQ(spring->target, (Vector3{-100, -20, 0}));
}

TEST_F(BU_MapViewTest, FollowingJumpsWithinSixTimesTheTimeScaleAndSpringsBeyond) {
  auto target = engine::GameObject::Create("anchor");
  target->transform()->set_position({3, 0, 0});
  view().Follow(target->transform());
  Frames(1);
  EXPECT_EQ(Local(), (Vector3{3, 0, 0}));  // within 6: straight there

  // At scale 0 the jump distance is 6 x 0 = 0, so even the 3 units from 3 to 6 are covered by the
  // spring. It still moves, by a full step of 0.02.
  engine::Time::set_timeScale(0);  // the step runs on unscaled time
  target->transform()->set_position({6, 0, 0});
  Frames(1);
  const float x = Local().x;
  EXPECT_GT(x, 3);
  EXPECT_LT(x, 6);
  EXPECT_FLOAT_EQ(x, engine::Spring::Lerp(3.0f, 6.0f, 13, 0.02f));

  engine::Time::set_timeScale(1);
  target->transform()->set_position({100, 0, 0});
  Frames(1);
  EXPECT_LT(Local().x, 100);
  EXPECT_TRUE(view().isFollow());
}

// The anchor lies to the left while the drags go right, so the direction tells the phases apart: a
// map that is still moving right after the release is gliding, not following.
TEST_F(BU_MapViewTest, AReleasedMapGlidesThenWaitsThenFollowsItsDefault) {
  auto anchor = engine::GameObject::Create("anchor");
  anchor->transform()->set_position({-40, 0, 0});
  view().defaultFollow = engine::Ref<engine::Transform>(anchor->transform());
  view().smoothDragStart = false;
  PressAt({10, 10});
  DragTo({30, 10});
  DragTo({50, 10});
  view().Press(false);
  const float released = Local().x;
  Frames(1);
  EXPECT_GT(Local().x, released);  // gliding
  Frames(400);                      // 8 s: the glide ends and a second of lock runs out
  EXPECT_TRUE(view().isFollow());
  // Two more seconds bring the map to the anchor. It lands on the exact place because the last
  // stretch, within 6 units, is a jump and not a spring step.
  Frames(100);
  EXPECT_FLOAT_EQ(Local().x, -40);
}

// A press can end without a release event, either because the surface that forwards it is switched
// off or because the view itself is. Both must clear the pressed state.
TEST_F(BU_MapViewTest, SwitchingTheSurfaceOrTheViewOffMidPressEndsThePress) {
  auto surface = engine::GameObject::Create("surface");
  engine::Ref<BU_MapViewDrag> drag = surface->AddComponent<BU_MapViewDrag>();
  drag->mapView = view_;
  toolkit::CurrentInput::lastHit.point = {0, 0, 0};
  drag->OnPress(true);
  EXPECT_TRUE(view().pressed());
  drag->set_enabled(false);
  EXPECT_FALSE(view().pressed());

  view().Press(true);
  view().set_enabled(false);
  view().set_enabled(true);
  EXPECT_FALSE(view().pressed());
  // The anchor is 4 units away, inside the jump distance, so a single frame is enough to show that
  // following works again.
  auto anchor = engine::GameObject::Create("anchor");
  anchor->transform()->set_position({4, 0, 0});
  view().Follow(anchor->transform());
  Frames(1);
  EXPECT_EQ(Local().x, 4);  // not stuck waiting for a release
}

}  // namespace
}  // namespace orlith
