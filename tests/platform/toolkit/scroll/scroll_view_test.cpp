/*
 * Drives a ScrollView with presses, drags, wheel turns, bar values and springs, and checks where
 * the content ends up. Most tests build a 40 by 20 view with MakeView, move the touch with
 * PressAt, DragTo and Release, and let player.Step run frames so that momentum or a spring can
 * act. Content offsets come from ContentX and ContentY. They start at 0 and turn negative as the
 * content moves left. A drag, a glide and a bar all move the same panel transform, so the tests
 * also check that the clip offset cancels its position.
 */
#include "platform/toolkit/scroll/scroll_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/math/spring.h"
#include "platform/engine/time.h"
#include "platform/engine/value.h"
#include "platform/toolkit/panel.h"
#include "platform/toolkit/scroll/progress_bar.h"
#include "platform/toolkit/scroll/springs.h"
#include "scroll_fixture.h"

namespace toolkit {
namespace {

using engine::Vector2;
using engine::Vector3;

class ScrollViewTest : public testing::ScrollFixture {
 protected:
  // The transform and the clip offset always move opposite ways.
  void ExpectClipFollows() {
    // A sum of zero keeps the clip window fixed on screen: content moved to -10 needs a clip
    // offset of +10.
    EXPECT_FLOAT_EQ(view->transform()->localPosition().x + panel->clipOffset().x, 0);
    EXPECT_FLOAT_EQ(view->transform()->localPosition().y + panel->clipOffset().y, 0);
  }
};

TEST_F(ScrollViewTest, DragKeepsTheContentUnderTheFingerAndReportsStartAndFinish) {
  MakeView(100, 20);
  std::vector<std::string> events;
  view->AddDragStarted([&] { events.push_back("started"); });
  view->AddDragFinished([&] { events.push_back("finished"); });
  player.Step(0.1f);

  PressAt({32, 16});
  EXPECT_TRUE(events.empty());
  // With the smooth start, the movement from 32 to 27 is used up by starting the drag, so the
  // content stays at 0. The next one, 27 to 17, moves it by the full -10.
  DragTo({27, 16});  // the first drag only marks the start
  EXPECT_EQ(events, std::vector<std::string>{"started"});
  EXPECT_EQ(ContentX(), 0);
  EXPECT_TRUE(view->isDragging());
  DragTo({17, 16});
  EXPECT_FLOAT_EQ(ContentX(), -10);
  DragTo({17, 30});  // horizontal view: the vertical movement is dropped
  EXPECT_FLOAT_EQ(ContentY(), 0);
  ExpectClipFollows();
  Release();
  EXPECT_EQ(events, (std::vector<std::string>{"started", "finished"}));
  EXPECT_FALSE(view->isDragging());

  // A press and release without a drag reports nothing.
  events.clear();
  // The finish event is paired with a start, so a press that did not become a drag must not report
  // one.
  PressAt({20, 16});
  Release();
  EXPECT_TRUE(events.empty());
}

TEST_F(ScrollViewTest, MovementKindsKeepTheirAxesOfADrag) {
  using M = ScrollView::Movement;
  struct Case {
    M movement;
    Vector2 custom;
    // A custom movement scales each axis: {0.5, 1} turns (-10, -6) into (-5, -6).
    Vector2 moved;  // after a drag of (-10, -6)
  };
  const Case cases[] = {
      {M::Horizontal, {1, 0}, {-10, 0}},
      {M::Vertical, {1, 0}, {0, -6}},
      {M::Unrestricted, {1, 0}, {-10, -6}},
      {M::Custom, {0.5f, 1}, {-5, -6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.movement));
    MakeView(400, 400, c.movement);
    // Restriction and edge damping are switched off so that the offsets show the axis filter and
    // nothing else.
    view->restrictWithinPanel = false;
    view->iOSDragEmulation = false;
    view->customMovement = c.custom;
    PressAt({32, 16});
    // This drag is spent on the start. The measured one runs from (31, 15) to (21, 9), which is
    // (-10, -6).
    DragTo({31, 15});
    DragTo({21, 9});
    EXPECT_FLOAT_EQ(ContentX(), c.moved.x);
    EXPECT_FLOAT_EQ(ContentY(), c.moved.y);
    ExpectClipFollows();
    Release();
    // The next pass builds a new view, so this one has to be gone at once and not at the end of a
    // frame.
    panel->gameObject()->DestroyImmediate();
  }
}

TEST_F(ScrollViewTest, WithoutSmoothStartTheDragStartsAtThePress) {
  MakeView(100, 20);
  view->smoothDragStart = false;
  int started = 0;
  view->AddDragStarted([&] { ++started; });
  PressAt({32, 16});
  EXPECT_EQ(started, 1);
  // The press already started the drag, so its first movement counts in full: 32 to 27 gives -5.
  DragTo({27, 16});
  EXPECT_FLOAT_EQ(ContentX(), -5);
}

TEST_F(ScrollViewTest, MomentumGlidesInRealTimeLosingItsShareEachMillisecond) {
  MakeView(400, 20);
  player.Step(0.1f);
  PressAt({32, 16});
  DragTo({30, 16});
  DragTo({20, 16});
  DragTo({10, 16});
  Release();
  // A copy of the momentum at release. The loop below decays it alongside the view's own value.
  Vector3 m = view->currentMomentum();
  ASSERT_LT(m.x, 0);
  EXPECT_EQ(m.y, 0);

  engine::Time::set_timeScale(0);  // the glide runs on real time
  for (float dt : {0.016f, 0.0333f, 0.1f}) {
    SCOPED_TRACE(dt);
    const float before = ContentX();
    // Dampen returns the travel for this step and also reduces m.x in place, so m.x is the
    // momentum expected after the step and the starting value for the next pass.
    const float travel = engine::Spring::Dampen(m.x, view->dampenStrength, dt);
    player.Step(dt);
    EXPECT_NEAR(ContentX() - before, travel, 1e-4);
    EXPECT_NEAR(view->currentMomentum().x, m.x, 1e-6);
    ExpectClipFollows();
  }
  engine::Time::set_timeScale(1);
  // Twenty seconds of frames, enough for the glide to end. Momentum must then be exactly zero, or
  // the content would keep creeping in the step after.
  for (int i = 0; i < 200; ++i) player.Step(0.1f);
  EXPECT_EQ(view->currentMomentum(), Vector3::zero);  // came to rest
  const float rest = ContentX();
  player.Step(0.1f);
  EXPECT_EQ(ContentX(), rest);
}

TEST_F(ScrollViewTest, RemainingTravelIsWhereTheGlideStops) {
  MakeView(4000, 20);
  view->restrictWithinPanel = false;
  view->set_currentMomentum({-2, 0, 0});
  // Read before stepping, because the momentum it is worked out from shrinks with every frame of
  // the glide. The wide content and the lifted restriction keep an edge from cutting the travel
  // short.
  const float expected = view->remainingTravel().x;
  EXPECT_LT(expected, 0);
  for (int i = 0; i < 100; ++i) player.Step(0.1f);
  EXPECT_NEAR(ContentX(), expected, 0.01f);
}

TEST_F(ScrollViewTest, DampenStrengthsWithoutAFiniteGlideStopTheMotion) {
  // Both ends of the range: no or negative damping, and 1000 or more. Each must predict zero
  // travel, drop the momentum and leave the content at a finite 0 rather than let it run away.
  for (float strength : {0.0f, -3.0f, 1000.0f, 5000.0f}) {
    SCOPED_TRACE(strength);
    MakeView(400, 20);
    view->restrictWithinPanel = false;
    view->dampenStrength = strength;
    view->set_currentMomentum({-5, 0, 0});
    EXPECT_EQ(view->remainingTravel(), Vector3::zero);
    player.Step(0.1f);
    player.Step(0.1f);
    EXPECT_TRUE(std::isfinite(ContentX()));
    EXPECT_EQ(ContentX(), 0);
    EXPECT_EQ(view->currentMomentum(), Vector3::zero);
    panel->gameObject()->DestroyImmediate();
  }
}

TEST_F(ScrollViewTest, ReleasePastTheEdgeRestrictsBySpringOrAtOnce) {
  struct Case {
    ScrollView::DragEffect effect;
    bool instant;
  };
  for (const Case c : {Case{ScrollView::DragEffect::MomentumAndSpring, false}, Case{ScrollView::DragEffect::None, true}}) {
    SCOPED_TRACE(static_cast<int>(c.effect));
    MakeView(100, 20);
    view->dragEffect = c.effect;
    view->iOSDragEmulation = false;
    player.Step(0.1f);
    PressAt({32, 16});
    DragTo({33, 16});
    DragTo({45, 16});  // 12 past the left edge
    if (c.effect == ScrollView::DragEffect::None) {
      // Without a drag effect the edge is enforced during the drag itself, so the 12 units do not
      // show even before the release.
      EXPECT_FLOAT_EQ(ContentX(), 0);  // held inside while dragging
    } else {
      EXPECT_FLOAT_EQ(ContentX(), 12);
    }
    Release();
    SpringPanel* spring = view->GetComponent<SpringPanel>().Get();
    if (c.instant) {
      EXPECT_FLOAT_EQ(ContentX(), 0);
      // The instant case needs no spring, so the component may be absent. If it exists it must be
      // off.
      EXPECT_TRUE(spring == nullptr || !spring->enabled());
    } else {
      ASSERT_NE(spring, nullptr);
      EXPECT_TRUE(spring->enabled());
      EXPECT_EQ(spring->target, Vector3(0, 0, 0));
      // Worked out before the step, since the step changes the position that the formula starts
      // from.
      const Vector3 expected = engine::Spring::Lerp(view->transform()->localPosition(), spring->target,
                                                    spring->strength, 0.05f);
      player.Step(0.05f);
      EXPECT_NEAR(ContentX(), expected.x, 1e-4);
      // Three more seconds let the spring settle. It must land on exactly 0 and switch itself off.
      for (int i = 0; i < 30; ++i) player.Step(0.1f);
      EXPECT_EQ(ContentX(), 0);
      EXPECT_FALSE(spring->enabled());
    }
    ExpectClipFollows();
    panel->gameObject()->DestroyImmediate();
  }
}

TEST_F(ScrollViewTest, DraggingPastTheEdgeMovesHalfAsFarWithTheSpring) {
  MakeView(100, 20);
  PressAt({32, 16});
  DragTo({33, 16});
  DragTo({37, 16});  // 4 right from the edge: still inside when it began
  EXPECT_FLOAT_EQ(ContentX(), 4);
  DragTo({41, 16});  // already past: half of the next 4
  EXPECT_FLOAT_EQ(ContentX(), 6);
  // The content is past the edge when this movement begins, so all of it is halved, even though it
  // heads back: 10 left becomes 5, and 6 - 5 = 1.
  DragTo({31, 16});
  EXPECT_FLOAT_EQ(ContentX(), 1);
}

TEST_F(ScrollViewTest, SpringPanelStopsOnDisableSpringAndOnAPress) {
  MakeView(100, 20);
  player.Step(0.1f);
  SpringPanel* spring = SpringPanel::Begin(panel->gameObject(), {-30, 0, 0}, 8);
  int finished = 0;
  spring->onFinished = [&] {
    ++finished;
    // While the callback runs, current names the spring that finished.
    EXPECT_EQ(SpringPanel::current, spring);
  };
  player.Step(0.1f);
  const float moved = ContentX();
  EXPECT_LT(moved, 0);
  // Stopping leaves the content where it had got to; it neither jumps to the target nor goes back.
  view->DisableSpring();
  player.Step(0.1f);
  EXPECT_EQ(ContentX(), moved);
  spring->set_enabled(true);
  // A press takes over from a running spring, so the content does not slide away under the finger.
  PressAt({32, 16});
  EXPECT_FALSE(spring->enabled());
  Release();
  spring = SpringPanel::Begin(panel->gameObject(), {-30, 0, 0}, 8);
  spring->onFinished = [&] { ++finished; };
  for (int i = 0; i < 40; ++i) player.Step(0.1f);
  EXPECT_EQ(ContentX(), -30);
  // The two interrupted runs must not report a finish. The one count comes from the last run,
  // which reached -30.
  EXPECT_EQ(finished, 1);
  ExpectClipFollows();
}

TEST_F(ScrollViewTest, ScrollbarsFollowTheContentAndMoveIt) {
  MakeView(100, 20);
  auto hGo = engine::GameObject::Create("hbar");
  Scrollbar* h = hGo->AddComponent<Scrollbar>().Get();
  view->horizontalScrollBar = engine::Ref<ProgressBar>(h);
  view->UpdateScrollbars(true);
  EXPECT_FLOAT_EQ(h->value(), 0);
  EXPECT_FLOAT_EQ(h->barSize(), 0.4f);  // 40 of 100 in view

  struct Case {
    float move;
    float value;
    float size;
  };
  // The content can travel 100 - 40 = 60, so -30 is half way and -60 the end. At -70 the value
  // stays at 1 while 30 of 100 remain in view, giving a size of 0.3.
  const Case cases[] = {
      {-30, 0.5f, 0.4f},
      {-30, 1.0f, 0.4f},
      {-10, 1.0f, 0.3f},  // 10 past the right end: less of the content shows
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.move);
    view->MoveRelative({c.move, 0, 0});
    EXPECT_NEAR(h->value(), c.value, 1e-5);
    EXPECT_NEAR(h->barSize(), c.size, 1e-5);
  }

  // And the other way: the bar's value scrolls the view.
  h->set_value(0.25f);
  // A quarter of the travel of 60 is 15, so the content goes to -15, also from beyond the end.
  EXPECT_FLOAT_EQ(ContentX(), -15);
  ExpectClipFollows();
  h->set_value(0);
  EXPECT_FLOAT_EQ(ContentX(), 0);
}

TEST_F(ScrollViewTest, VerticalBarsCountFromTheTop) {
  MakeView(40, 100, ScrollView::Movement::Vertical);
  // The content is 100 high, so a bottom at -90 puts its top at 10, the upper edge of a view 20
  // high and centred on 0. The travel is 80, and half of it is the 40 expected below.
  content->transform()->set_localPosition({-20, -90, 0});  // top edge on the view's top
  auto vGo = engine::GameObject::Create("vbar");
  Scrollbar* v = vGo->AddComponent<Scrollbar>().Get();
  v->fillDirection = ProgressBar::FillDirection::TopToBottom;
  view->verticalScrollBar = engine::Ref<ProgressBar>(v);
  view->UpdateScrollbars(true);
  EXPECT_FLOAT_EQ(v->value(), 0);
  view->MoveRelative({0, 80, 0});  // now the bottom shows
  EXPECT_NEAR(v->value(), 1, 1e-5);
  v->set_value(0.5f);
  EXPECT_FLOAT_EQ(ContentY(), 40);
}

TEST_F(ScrollViewTest, WheelPushesTheContentAlongItsAxis) {
  MakeView(400, 20);
  view->restrictWithinPanel = false;
  player.Step(0.1f);
  view->OnScroll(1);
  player.Step(0.1f);
  const float first = ContentX();
  EXPECT_LT(first, 0);
  view->OnScroll(-1);  // a turn the other way drops what was left
  for (int i = 0; i < 5; ++i) player.Step(0.1f);
  EXPECT_GT(ContentX(), first);
}

TEST_F(ScrollViewTest, BoundsAreKeptUntilInvalidated) {
  MakeView(100, 20);
  EXPECT_FLOAT_EQ(view->bounds().size().x, 100);
  MakeWidget(panel->transform(), {80, -10}, 60, 20, 0, "more");
  EXPECT_FLOAT_EQ(view->bounds().size().x, 100);
  view->InvalidateBounds();
  // The content spans -20 to 80 and the new widget 80 to 140, so together they measure 160.
  EXPECT_FLOAT_EQ(view->bounds().size().x, 160);
}

TEST_F(ScrollViewTest, DragListenersCanBeRemovedEvenWhileTheyRun) {
  MakeView(100, 20);
  int a = 0, b = 0;
  int idB = 0;
  // Removes the next listener while the list is being run; idB is captured by reference because it
  // is assigned afterwards. The removed listener must not be called in this same round.
  const int idA = view->AddDragFinished([&] {
    ++a;
    view->RemoveDragFinished(idB);
  });
  idB = view->AddDragFinished([&] { ++b; });
  // An exception from one listener must be logged and must not escape from Release.
  const int idThrow = view->AddDragFinished([] { throw std::runtime_error("listener broke"); });
  engine::LogCapture log;
  PressAt({32, 16});
  DragTo({30, 16});
  Release();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
  EXPECT_TRUE(log.Contains(engine::LogType::Exception, "listener broke"));
  view->RemoveDragFinished(idA);
  view->RemoveDragFinished(idThrow);
  PressAt({32, 16});
  DragTo({30, 16});
  Release();
  EXPECT_EQ(a, 1);
}

TEST_F(ScrollViewTest, AListenerMayDestroyTheViewWhileTheDragStarts) {
  MakeView(100, 20);
  // Tells whether the view still exists. After the drag the raw view pointer dangles, so the test
  // asks this reference and does not call Release.
  engine::Ref<ScrollView> alive(view);
  view->AddDragStarted([this] { panel->gameObject()->DestroyImmediate(); });
  PressAt({32, 16});
  DragTo({30, 16});
  EXPECT_FALSE(alive.Live());
}

TEST_F(ScrollViewTest, ContentThatFitsIgnoresTheDragWhenAsked) {
  // The content is 30 wide in a view of 40, so there is nothing to scroll.
  MakeView(30, 20);
  view->disableDragIfFits = true;
  int started = 0;
  view->AddDragStarted([&] { ++started; });
  PressAt({32, 16});
  DragTo({30, 16});
  DragTo({20, 16});
  Release();
  EXPECT_EQ(started, 0);
  EXPECT_EQ(ContentX(), 0);
}

TEST_F(ScrollViewTest, EventCameraMessagesReachTheViewByName) {
  MakeView(100, 20);
  engine::GameObject* go = panel->gameObject();
  // The messages are sent directly, without the fixture's helpers, so the test keeps the touch
  // position, total delta and last hit up to date itself.
  touch.pos = {32, 16};
  CurrentInput::lastHit.point = {32, 16, 0};
  go->SendMessage("OnPress", engine::Value(true));
  for (Vector2 to : {Vector2(30, 16), Vector2(20, 16)}) {
    touch.totalDelta = touch.totalDelta + (to - touch.pos);
    touch.pos = to;
    go->SendMessage("OnDrag", engine::Value(to));
  }
  // The first OnDrag marks the start; the second moves the touch from 30 to 20.
  EXPECT_FLOAT_EQ(ContentX(), -10);
  go->SendMessage("OnPress", engine::Value(false));
  EXPECT_FALSE(view->isDragging());
  go->SendMessage("OnScroll", engine::Value(2.0f));
  player.Step(0.1f);
  EXPECT_NE(ContentX(), -10);
}

TEST_F(ScrollViewTest, DisabledViewLeavesTheBarsAndStopsGliding) {
  MakeView(400, 20);
  auto hGo = engine::GameObject::Create("hbar");
  Scrollbar* h = hGo->AddComponent<Scrollbar>().Get();
  view->horizontalScrollBar = engine::Ref<ProgressBar>(h);
  view->UpdateScrollbars(true);
  view->set_currentMomentum({-3, 0, 0});
  // Disabling must stop the pending momentum and unhook the bar. Enabling hooks the bar up again,
  // and half of the travel of 400 - 40 = 360 gives -180.
  view->set_enabled(false);
  player.Step(0.1f);
  EXPECT_EQ(ContentX(), 0);
  h->set_value(1);  // no longer hooked
  EXPECT_EQ(ContentX(), 0);
  view->set_enabled(true);
  h->set_value(0.5f);
  EXPECT_FLOAT_EQ(ContentX(), -180);
}

}  // namespace
}  // namespace toolkit
