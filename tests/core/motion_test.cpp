/*
 * Drives two per-frame components through a Player and checks their state after each step. The
 * spring tests start a run on a game object, step frames of chosen lengths, and compare the value
 * with UIMath::SpringLerp and the handler calls with a record. The last test turns a parent object
 * and checks that its child's world rotation stays fixed. Nothing moves between steps, so each
 * expectation belongs to a known frame.
 */
#include "core/motion.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/ui_math.h"
#include "platform/engine/log.h"
#include "platform/engine/math/quaternion.h"
#include "platform/engine/player.h"
#include "platform/engine/time.h"

namespace orlith {
namespace {

using engine::GameObject;
using engine::Ref;

class SpringValueTest : public ::testing::Test {
 protected:
  // The handlers hold a reference to this record, so it must outlive every step that can still
  // call them.
  struct Seen {
    std::vector<float> updates;
    int finished = 0;
  };
  Ref<SpringValue> Begin(float start, float target, float strength, Seen& seen) {
    return SpringValue::Begin(go.Get(), start, target, strength,
                              SpringValue::Handler(&seen, [&seen](SpringValue* s) { seen.updates.push_back(s->Value()); }),
                              SpringValue::Handler(&seen, [&seen](SpringValue*) { ++seen.finished; }));
  }

  engine::Player player;
  Ref<GameObject> go = GameObject::Create("spring");
};

TEST_F(SpringValueTest, StepsWithTheSpringAndFinishesOnArrival) {
  Seen seen;
  Ref<SpringValue> s = Begin(0, 100, 10, seen);
  ASSERT_TRUE(s);
  player.Step(0.016f);
  EXPECT_EQ(s->Value(), UIMath::SpringLerp(0, 100, 10, 0.016f));
  EXPECT_EQ(seen.updates, std::vector<float>{s->Value()});
  EXPECT_FLOAT_EQ(s->mThreshold, 0.1f);  // a thousandth of the first distance
  // Each step closes only a share of the gap, so the threshold is what lets the value land on
  // exactly 100. At this strength that takes about 14 frames; the cap of 200 keeps a run that
  // never ends from hanging the test.
  for (int i = 0; i < 200 && s->enabled(); ++i) player.Step(0.05f);
  EXPECT_FALSE(s->enabled());
  EXPECT_EQ(s->Value(), 100.0f);
  EXPECT_EQ(seen.finished, 1);
  const size_t steps = seen.updates.size();
  player.Step(0.05f);
  EXPECT_EQ(seen.updates.size(), steps);  // idle once arrived
}

TEST_F(SpringValueTest, FrameTimeEdges) {
  struct Case {
    const char* name;
    float start, dt, strength;
    float want;  // after the first frame, towards 100
    bool finished;
  };
  // A thousand steps at strength 1 cover about 63.2 of the 100. An uncapped frame of 1.5 seconds
  // would reach about 77.7.
  const float oneSecond = UIMath::SpringLerp(0, 100, 1, 1.0f);
  const Case cases[] = {
      {"a long frame counts as one second", 0, 1.5f, 1, oneSecond, false},
      {"half a millisecond does not move", 0, 0.0005f, 10, 0, false},
      {"strength 1000 takes the whole distance", 0, 0.016f, 1000, 100, true},
      {"from equal to to finishes at once", 100, 0.016f, 10, 100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Begin reuses a component already on the object, so each case needs a fresh one to start
    // without the previous case's state.
    engine::DestroyImmediate(go);
    go = GameObject::Create("spring");
    Seen seen;
    Ref<SpringValue> s = Begin(c.start, 100, c.strength, seen);
    player.Step(c.dt);
    EXPECT_EQ(s->Value(), c.want);
    EXPECT_EQ(seen.finished, c.finished ? 1 : 0);
    EXPECT_EQ(s->enabled(), !c.finished);
  }
}

TEST_F(SpringValueTest, BeginAgainWhileRunningRestartsTheSameComponent) {
  Seen first, second;
  Ref<SpringValue> s = Begin(0, 100, 10, first);
  player.Step(0.016f);
  Ref<SpringValue> again = Begin(50, 60, 10, second);
  EXPECT_EQ(again, s);
  EXPECT_EQ(s->Value(), 50.0f);
  EXPECT_EQ(s->from, 0.0f);  // the first start is kept
  for (int i = 0; i < 200 && s->enabled(); ++i) player.Step(0.05f);
  EXPECT_EQ(s->Value(), 60.0f);
  // The second Begin replaces the handlers too, so the first run never reports a finish.
  EXPECT_EQ(first.finished, 0);
  EXPECT_EQ(second.finished, 1);
}

TEST_F(SpringValueTest, ScaledOrUnscaledFrameTime) {
  // With the scale at 0, scaled frame time is 0 and the spring stands still. Switching to unscaled
  // time then moves it from its start by one full frame.
  engine::Time::set_timeScale(0);
  Seen seen;
  Ref<SpringValue> s = Begin(0, 100, 10, seen);
  player.Step(0.016f);
  EXPECT_EQ(s->Value(), 0.0f);
  s->ignoreTimeScale = true;
  player.Step(0.016f);
  EXPECT_EQ(s->Value(), UIMath::SpringLerp(0, 100, 10, 0.016f));
}

TEST_F(SpringValueTest, ABeginFromTheFinishHandlerStartsANewRun) {
  int legs = 0;
  SpringValue::Handler bounce;
  // Strength 1000 finishes a leg in one frame, so the value goes 0 to 10, back to 0, and to 10
  // again. The handler captures bounce by reference to pass itself on, which is why the variable
  // is declared before it is assigned.
  bounce = SpringValue::Handler(&legs, [&](SpringValue* s) {
    if (++legs < 3) SpringValue::Begin(s->gameObject(), s->Value(), s->Value() == 10 ? 0 : 10, 1000, {}, bounce);
  });
  SpringValue::Begin(go.Get(), 0, 10, 1000, {}, bounce);
  // Three frames cover the legs; the two spare ones show that no fourth run starts.
  for (int i = 0; i < 5; ++i) player.Step(0.016f);
  EXPECT_EQ(legs, 3);
  EXPECT_EQ(go->GetComponent<SpringValue>()->Value(), 10.0f);
}

TEST_F(SpringValueTest, AbsentObject) {
  engine::LogCapture log;
  EXPECT_FALSE(SpringValue::Begin(nullptr, 0, 1, 10, {}, {}));
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "SpringValue.Begin"));
}

TEST(LockEulerAngles, HoldsTheWorldRotationWhateverTheParentDoes) {
  engine::Player player;
  Ref<GameObject> parent = GameObject::Create("parent");
  Ref<GameObject> child = GameObject::Create("child");
  child->transform()->SetParent(parent->transform());
  Ref<LockEulerAngles> lock = child->AddComponent<LockEulerAngles>();
  lock->eulerAngles = {0, 90, 0};
  const engine::Quaternion want = engine::Quaternion::Euler({0, 90, 0});
  for (float turn : {30.0f, 75.0f, -120.0f}) {
    // The turns add up, and each would carry the child along if the lock did not set its world
    // rotation again during the step.
    parent->transform()->Rotate({turn, turn / 2, 0});
    player.Step(0.02f);
    EXPECT_LT(engine::Quaternion::Angle(child->transform()->rotation(), want), 0.01f) << turn;
  }
}

}  // namespace
}  // namespace orlith
