// The spring progress bar, the afterimage shadow and the change marker on stepped
// frames: the goal's clamp, arrival, a new run begun from the arrival handler,
// afterimages only for moves and at most one per interval, a second reader of the
// transform's changed flag, and the life time.

#include "widgets/effects/widget_effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/ui_math.h"
#include "effects_fixture.h"
#include "platform/engine/game_object.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"
#include "platform/toolkit/scroll/progress_bar.h"
#include "widgets/effects/copy_widgets.h"
#include "widgets/effects/sprite_widgets.h"

namespace orlith {
namespace {

using engine::GameObject;
using engine::Ref;

// One step is 1/60 s, so an interval of 0.1 s is about six steps and a life time of 2 s about 120;
// the frame counts in the tests below follow from that.
constexpr float kDt = 1.0f / 60;

class SpringProgressTest : public testing::EffectsFixture {
 protected:
  void SetUp() override {
    EffectsFixture::SetUp();
    go = GameObject::Create("bar");
    bar = go->AddComponent<toolkit::ProgressBar>();
    bar->set_value(0);
  }
  // The handlers made by Begin hold a reference to this record, so it has to stay in scope for as
  // long as the test keeps stepping.
  struct Seen {
    std::vector<float> updates;
    int finished = 0;
  };
  // Without a handler of its own a test gets one that counts arrivals; a handler passed in
  // replaces it, and `seen.finished` then stays 0. Each update records the value at that moment.
  Ref<SpringProgress> Begin(float target, Seen& seen, SpringProgress::Handler finished = {}) {
    if (!finished) finished = SpringProgress::Handler(&seen, [&seen](SpringProgress*) { ++seen.finished; });
    return SpringProgress::Begin(go.Get(), target, 10,
                                 SpringProgress::Handler(&seen, [&seen](SpringProgress* s) {
                                   seen.updates.push_back(s->Value());
                                 }),
                                 finished);
  }
  Ref<GameObject> go;
  Ref<toolkit::ProgressBar> bar;
};

TEST_F(SpringProgressTest, SpringsTheBarTowardsTheClampedGoal) {
  Seen seen;
  Ref<SpringProgress> s = Begin(1.5f, seen);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->target, 1.0f);
  player.Step(kDt);
  // Compared exactly: one step from 0 towards the clamped goal 1 has to be the same SpringLerp
  // call with the strength 10 that Begin passes.
  EXPECT_EQ(s->Value(), UIMath::SpringLerp(0, 1, 10, kDt));
  EXPECT_EQ(bar->value(), s->Value());
  EXPECT_FLOAT_EQ(s->mThreshold, 0.001f);
  // The limit of 600 steps, ten seconds, turns a spring that never arrives into a failed check
  // instead of an endless loop.
  for (int i = 0; i < 600 && s->enabled(); ++i) player.Step(kDt);
  EXPECT_FALSE(s->enabled());
  // Exactly 1, not merely within the threshold: arrival puts the value on the goal itself.
  EXPECT_EQ(s->Value(), 1.0f);
  EXPECT_EQ(bar->value(), 1.0f);
  EXPECT_EQ(seen.finished, 1);
  EXPECT_GT(seen.updates.size(), 1u);
}

TEST_F(SpringProgressTest, AtTheGoalItArrivesOnTheFirstStep) {
  bar->set_value(0.5f);
  Seen seen;
  Ref<SpringProgress> s = Begin(0.5f, seen);
  player.Step(kDt);
  // Even with no distance to cover, the step reports one update and one arrival, so a caller
  // waiting for either is not left hanging.
  EXPECT_EQ(seen.updates, std::vector<float>{0.5f});
  EXPECT_EQ(seen.finished, 1);
  EXPECT_FALSE(s->enabled());
}

TEST_F(SpringProgressTest, ABeginFromTheArrivalHandlerStartsANewRun) {
  Seen seen;
  int legs = 0;
  // Declared before it is assigned because the lambda captures it by reference and hands it on to
  // the next run.
  SpringProgress::Handler bounce;
  bounce = SpringProgress::Handler(&legs, [&](SpringProgress* s) {
    // Leg 1 ends at 1 and starts a run to 0, leg 2 ends at 0 and starts one to 1, leg 3 starts
    // nothing. A run begun here must survive the end of the run that is still calling the handler;
    // otherwise `legs` stops at 1.
    if (++legs < 3) SpringProgress::Begin(s->gameObject(), s->Value() == 1 ? 0 : 1, 10, {}, bounce);
  });
  Ref<SpringProgress> s = Begin(1, seen, bounce);
  for (int i = 0; i < 3000 && legs < 3; ++i) player.Step(kDt);
  EXPECT_EQ(legs, 3);
  EXPECT_EQ(s->Value(), 1.0f);  // there, back, there again
  EXPECT_FALSE(s->enabled());
}

TEST_F(SpringProgressTest, RealTimeWhilePaused) {
  engine::Time::set_timeScale(0);
  Seen seen;
  Ref<SpringProgress> s = Begin(1, seen);
  player.Step(kDt);
  EXPECT_EQ(s->Value(), 0.0f);
  s->ignoreTimeScale = true;
  player.Step(kDt);
  EXPECT_GT(s->Value(), 0.0f);
  // The time scale is global and would stop the clock for later tests. The checks above are
  // EXPECTs, which do not leave the function, so this line is reached even when one fails.
  engine::Time::set_timeScale(1);
}

class WidgetShadowTest : public testing::EffectsFixture {
 protected:
  void SetUp() override {
    EffectsFixture::SetUp();
    sprite = MakeSprite<NUISpriteUV>({10, 10}, 8, 8);
  }
  // Every clone seen under the panel so far, in the order they appeared.
  void Collect() {
    // Looks only at direct children of the panel and runs after each step. The Refs stay in the
    // list after their objects are destroyed, which lets a test ask Live() later and keeps
    // `madeAt` in line with `clones`.
    engine::Transform* p = panel->transform();
    for (int i = 0; i < p->childCount(); ++i) {
      Ref<GameObject> c(p->GetChild(i)->gameObject());
      if (c->name() == "WidgetClone" && std::find(clones.begin(), clones.end(), c) == clones.end()) {
        clones.push_back(c);
        madeAt.push_back(frame);
      }
    }
  }
  // n frames of kDt, the sprite moving one unit a frame when `moving`.
  void Run(int n, bool moving) {
    for (int i = 0; i < n; ++i) {
      // Moved before the step, so that the shadow meets the new position within the same frame.
      if (moving) sprite->transform()->Translate({1, 0, 0});
      player.Step(kDt);
      ++frame;
      Collect();
    }
  }
  NUISpriteUV* sprite = nullptr;
  std::vector<Ref<GameObject>> clones;
  std::vector<int> madeAt;
  int frame = 0;
};

TEST_F(WidgetShadowTest, OneAfterimagePerIntervalOfMovementAndNoneWhenStill) {
  Ref<WidgetShadow> s = WidgetShadow::Cast(sprite, 0.1f, 0);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->widget.Get(), sprite);
  Run(60, false);
  EXPECT_TRUE(clones.empty());
  Run(60, true);
  ASSERT_GE(clones.size(), 6u);
  // With gaps of at least 7 frames, 60 frames hold at most 9 afterimages: 1, 8, 15 and so on up to
  // 57.
  EXPECT_LE(clones.size(), 9u);
  for (size_t i = 1; i < madeAt.size(); ++i) EXPECT_GE(madeAt[i] - madeAt[i - 1], 7) << i;
  // The clone covers the widget as it stood, with its geometry.
  Ref<GameObject> last = clones.back();
  ASSERT_TRUE(last.Live());
  NUIClone* c = last->GetComponent<NUIClone>().Get();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Widget(), sprite);
  EXPECT_EQ(c->depth(), sprite->depth());
  EXPECT_EQ(c->width(), 8);
  EXPECT_EQ(c->geometry().verts().size(), 4u);
  // Fading, and gone after 0.3 s.
  Run(9, false);
  // At a gap of 7 the last clone was at most 6 frames old when the sprite stopped; 9 more make 15
  // frames or 0.25 s, still short of 0.3 s.
  ASSERT_TRUE(last.Live());
  EXPECT_LT(c->alpha(), 1.0f);
  EXPECT_GT(c->alpha(), 0.0f);
  EXPECT_LT(c->geometry().colors()[0].a, 255);  // the fade reaches the copied vertices
  Run(12, false);
  // By now at least 21 frames, 0.35 s, have passed since the clone appeared.
  EXPECT_FALSE(last.Live());
}

TEST_F(WidgetShadowTest, LeavesTheSharedChangedFlagToItsOtherReaders) {
  WidgetShadow::Cast(sprite, 0.1f, 0);
  Run(10, true);
  ASSERT_EQ(clones.size(), 1u);
  // The shadow may read the flag but not clear it, since other code relies on it too.
  EXPECT_TRUE(sprite->transform()->hasChanged());
  // Another reader clearing the flag does not hide the moves from the shadow.
  for (int i = 0; i < 20; ++i) {
    // Run is not used here because the flag has to be cleared between the move and the step. A
    // shadow that trusted the flag would see no move at all.
    sprite->transform()->Translate({1, 0, 0});
    sprite->transform()->set_hasChanged(false);
    player.Step(kDt);
    ++frame;
    Collect();
  }
  EXPECT_GE(clones.size(), 3u);
}

TEST_F(WidgetShadowTest, EachCastIsAShadowOfItsOwn) {
  Ref<WidgetShadow> a = WidgetShadow::Cast(sprite, 0.1f, 0);
  Ref<WidgetShadow> b = WidgetShadow::Cast(sprite, 0.1f, 0);
  EXPECT_NE(a, b);
  std::vector<Ref<WidgetShadow>> on;
  sprite->gameObject()->GetComponents(on);
  EXPECT_EQ(on.size(), 2u);
  Run(9, true);
  // Nine frames are enough for one interval but not for two, so each shadow contributes one clone.
  EXPECT_EQ(clones.size(), 2u);
  EXPECT_FALSE(WidgetShadow::Cast(nullptr, 0.1f, 0));
}

TEST_F(WidgetShadowTest, ALifeTimeRemovesTheShadowNotItsAfterimages) {
  Ref<WidgetShadow> s = WidgetShadow::Cast(sprite, 0.1f, 2);
  Run(119, true);
  // 119 steps stop just short of the 2 s and the next two pass it, which leaves a frame of room
  // for rounding in the summed time.
  EXPECT_TRUE(s.Live());
  ASSERT_FALSE(clones.empty());
  Run(2, true);
  EXPECT_FALSE(s.Live());
  Ref<GameObject> last = clones.back();
  EXPECT_TRUE(last.Live());
  const size_t made = clones.size();
  Run(30, true);
  // Thirty moving frames, 0.5 s, would have produced more clones had the shadow lived, and they
  // outlast the 0.3 s fade of the last one.
  EXPECT_EQ(clones.size(), made);
  EXPECT_FALSE(last.Live());
}

TEST_F(WidgetShadowTest, AWidgetWithoutAParentGetsNone) {
  sprite->transform()->SetParent(nullptr, false);
  WidgetShadow::Cast(sprite, 0.1f, 0);
  for (int i = 0; i < 20; ++i) {
    sprite->transform()->Translate({1, 0, 0});
    player.Step(kDt);
  }
  // Searched by name because Collect looks only under the panel, and this sprite is no longer
  // there.
  EXPECT_FALSE(GameObject::Find("WidgetClone"));
}

TEST_F(WidgetShadowTest, TheChangeMarkerRefillsItsWidgetEveryFrame) {
  auto* q = MakeWidget<toolkit::testing::QuadWidget>(panel->transform(), {0, 0}, 4, 4);
  player.Step(kDt);
  // Counted after a first step, so the widget's initial fill is not credited to the marker.
  const int before = q->fills;
  Ref<WidgetAnimationChange> m = q->gameObject()->AddComponent<WidgetAnimationChange>();
  for (int i = 0; i < 5; ++i) player.Step(kDt);
  EXPECT_EQ(m->target.Get(), q);
  // Four of five frames are enough, which allows the marker one frame to get going.
  EXPECT_GE(q->fills - before, 4);
  m->set_enabled(false);
  player.Step(kDt);
  // The step before this lets a refill requested earlier run out; from here on the count must
  // stand still.
  const int off = q->fills;
  player.Step(kDt);
  EXPECT_EQ(q->fills, off);
}

}  // namespace
}  // namespace orlith
