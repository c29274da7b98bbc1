/*
 * Runs SpringPosition on plain objects and SpringPanel on a scroll view, frame by frame, until
 * they reach their targets. Begin puts a spring on an object or retargets the one already there,
 * and player.Step moves it. On arrival the spring switches itself off and calls onFinished.
 * Several tests compare against engine::Spring::Lerp or exact end positions, so both the pace and
 * the final landing are fixed.
 */
#include "platform/toolkit/scroll/springs.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/engine/log.h"
#include "platform/engine/math/spring.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"
#include "platform/toolkit/scroll/progress_bar.h"
#include "platform/toolkit/scroll/scroll_view.h"
#include "scroll_fixture.h"

namespace toolkit {
namespace {

using engine::Vector3;

class SpringsTest : public testing::ScrollFixture {};

TEST_F(SpringsTest, PositionSpringStepsPerMillisecondAndLandsOnTheTarget) {
  auto go = engine::GameObject::Create("mover");
  SpringPosition* sp = SpringPosition::Begin(go.Get(), {100, 50, 0}, 13);
  int finished = 0;
  sp->onFinished = [&] {
    ++finished;
    EXPECT_EQ(SpringPosition::current, sp);
    // The spring is already off when the callback runs.
    EXPECT_FALSE(sp->enabled());
  };
  // Frames that are not whole milliseconds round half to even.
  for (float dt : {0.0166f, 0.0005f, 0.0015f, 0.1f}) {
    // By that rounding 16.6 ms counts as 17 steps, 0.5 ms as 0 and 1.5 ms as 2, so the second
    // frame must not move the object at all.
    SCOPED_TRACE(dt);
    const Vector3 expected = engine::Spring::Lerp(go->transform()->localPosition(), sp->target, 13, dt);
    player.Step(dt);
    EXPECT_EQ(go->transform()->localPosition(), expected);
  }
  // The cap of 60 frames ends the loop even if the spring fails to settle; the checks below then
  // fail instead of the test hanging.
  for (int i = 0; i < 60 && sp->enabled(); ++i) player.Step(0.1f);
  EXPECT_EQ(go->transform()->localPosition(), Vector3(100, 50, 0));
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(SpringPosition::current, nullptr);
}

TEST_F(SpringsTest, PositionSpringFollowsTheTimeScaleUnlessTold) {
  auto a = engine::GameObject::Create("scaled");
  auto b = engine::GameObject::Create("real");
  SpringPosition::Begin(a.Get(), {10, 0, 0}, 10);
  SpringPosition::Begin(b.Get(), {10, 0, 0}, 10)->ignoreTimeScale = true;
  // With scaled time stopped, the spring that ignores the scale is the one that still moves.
  engine::Time::set_timeScale(0);
  player.Step(0.1f);
  engine::Time::set_timeScale(1);
  EXPECT_EQ(a->transform()->localPosition().x, 0);
  EXPECT_GT(b->transform()->localPosition().x, 0);
}

TEST_F(SpringsTest, BeginAgainRetargetsTheSameSpringAndDropsTheOldCallback) {
  auto go = engine::GameObject::Create("mover");
  SpringPosition* first = SpringPosition::Begin(go.Get(), {10, 0, 0}, 10);
  int oldCalls = 0;
  first->onFinished = [&] { ++oldCalls; };
  player.Step(0.1f);
  // The first run is still under way, so its callback must be dropped, or it would fire on
  // reaching a target it was not set for.
  SpringPosition* second = SpringPosition::Begin(go.Get(), {-10, 0, 0}, 20);
  EXPECT_EQ(first, second);
  EXPECT_FALSE(static_cast<bool>(second->onFinished));
  for (int i = 0; i < 60 && second->enabled(); ++i) player.Step(0.1f);
  EXPECT_EQ(go->transform()->localPosition(), Vector3(-10, 0, 0));
  EXPECT_EQ(oldCalls, 0);
}

TEST_F(SpringsTest, PositionSpringCanRefreshTheScrollViewAboveIt) {
  MakeView(100, 20);
  auto hGo = engine::GameObject::Create("hbar");
  Scrollbar* h = hGo->AddComponent<Scrollbar>().Get();
  view->horizontalScrollBar = engine::Ref<ProgressBar>(h);
  view->UpdateScrollbars(true);
  EXPECT_FLOAT_EQ(h->barSize(), 0.4f);
  // Growing the content with a spring: the bar follows the new bounds.
  SpringPosition* sp = SpringPosition::Begin(content->gameObject(), {-20, -10, 0}, 10);
  sp->updateScrollView = true;
  // Begin has already enabled the spring, before updateScrollView was set. Switching it off and on
  // repeats the lookup with the flag in place.
  sp->set_enabled(false);
  content->set_width(200);
  sp->set_enabled(true);  // the scroll view is looked up when enabled
  player.Step(0.1f);
  // The view shows 40 of the new width of 200.
  EXPECT_FLOAT_EQ(h->barSize(), 0.2f);
}

TEST_F(SpringsTest, PanelSpringMovesTheClipOppositeAndLogsAThrowingCallback) {
  engine::LogCapture log;
  MakeView(100, 20);
  SpringPanel* sp = SpringPanel::Begin(panel->gameObject(), {-25, 0, 0}, 10);
  sp->onFinished = [] { throw std::runtime_error("finish broke"); };
  for (int i = 0; i < 60 && sp->enabled(); ++i) {
    player.Step(0.1f);
    // Checked after every frame, since a clip that lagged behind the panel would shift on screen
    // during the motion.
    EXPECT_FLOAT_EQ(panel->transform()->localPosition().x + panel->clipOffset().x, 0);
  }
  EXPECT_EQ(panel->transform()->localPosition().x, -25);
  // The throwing callback must not keep the spring running or leave the panel short of its target.
  EXPECT_FALSE(sp->enabled());
  EXPECT_TRUE(log.Contains(engine::LogType::Exception, "finish broke"));
}

}  // namespace
}  // namespace toolkit
