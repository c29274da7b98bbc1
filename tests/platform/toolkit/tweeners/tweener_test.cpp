/*
 * Drives the tween base class through small subclasses that record what its update hook receives.
 * Tests make a tween, step the fixture's player in fixed frames and compare the factors seen; with
 * a positive duration the first step starts the run, and later steps add frame time divided by
 * duration. A log shared by the hook, the finish callbacks and a receiver found by name proves the
 * order of calls at the end of a run. Other tests call Sample or Begin directly to check easing
 * and the reuse of a component.
 */
#include "platform/toolkit/tweeners/tweener.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "../toolkit_fixture.h"
#include "platform/engine/log.h"
#include "platform/engine/reflection.h"
#include "platform/engine/time.h"

namespace toolkit {

// Records every sample the base hands to the subclass hook.
class ProbeTween : public Tweener {
  ENGINE_SCRIPT(ProbeTween, Tweener)

 public:
  // One call of the hook. enabledAtSample tells whether the sample came before or after the tween
  // switched itself off.
  struct Sampled {
    float factor;
    bool finished;
    bool enabledAtSample;
  };
  std::vector<Sampled> samples;
  std::vector<std::string>* log = nullptr;

 protected:
  void OnUpdate(float factor, bool finished) override {
    samples.push_back({factor, finished, enabled()});
    if (log && finished) log->push_back("sample end");
  }
};
ENGINE_DEFINE_TYPE(ProbeTween, "Tests.ProbeTween", "Tests")

// Receives the finish message by name.
class FinishReceiver : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(FinishReceiver, engine::ScriptBehaviour)

 public:
  std::vector<std::string>* log = nullptr;
  bool fail = false;
  engine::Ref<Tweener> got;
  void OnDoneWith(engine::Ref<Tweener> t) { got = t; }
  void OnDone() {
    // The text differs when Tweener::current is set, so a log comparison also proves that it is
    // still set during the receiver call.
    if (log) log->push_back(Tweener::current ? "receiver with current" : "receiver");
    // Thrown after the log entry, so a failing call still shows that it was reached.
    if (fail) throw std::runtime_error("receiver broke");
  }
};
ENGINE_DEFINE_TYPE(FinishReceiver, "Tests.FinishReceiver", "Tests")
ENGINE_REFLECT(FinishReceiver) {
  // callWhenFinished holds a method name, so both methods are registered under theirs. One takes
  // no argument and the other takes the tween; the tests cover both forms.
  r.Method("OnDone", &FinishReceiver::OnDone);
  r.Method("OnDoneWith", &FinishReceiver::OnDoneWith);
}

namespace {

using engine::Ref;

class TweenerTest : public testing::ToolkitFixture {
 protected:
  // The object outlives the local reference, so callers can keep the bare pointer until they
  // destroy the object.
  ProbeTween* MakeTween(Tweener::Style style, float duration = 1) {
    auto go = engine::GameObject::Create("tween");
    ProbeTween* t = go->AddComponent<ProbeTween>().Get();
    t->style = style;
    t->duration = duration;
    t->animationCurve = engine::AnimationCurve();  // the plain factor
    return t;
  }
  // Steps `n` frames of `dt`, noting the factor after each.
  std::vector<float> Run(Tweener* t, int n, float dt = 0.25f) {
    // The first entry belongs to the start frame, so a 1 s tween needs five frames of 0.25 s to
    // reach 1. Each step moves the fixture's whole player, other tweens included.
    std::vector<float> seen;
    for (int i = 0; i < n; ++i) {
      player.Step(dt);
      seen.push_back(t->tweenFactor());
    }
    return seen;
  }
};

TEST_F(TweenerTest, EveryStyleRunsToItsEndsOverSteppedFrames) {
  using S = Tweener::Style;
  struct Case {
    const char* name;
    S style;
    bool forward;
    std::vector<float> factors;  // after each 0.25 s frame of a 1 s tween
    bool enabledAfter;
  };
  // A loop shows exactly 1 for a frame and wraps after it: 1 + 0.25 gives 0.25, and in reverse 0 -
  // 0.25 gives 0.75. Ping-pong turns round at the ends instead, and its once form finishes after
  // the way back. Quarters are exact in binary, so the lists can be compared with ==.
  const Case cases[] = {
      {"once", S::Once, true, {0, 0.25f, 0.5f, 0.75f, 1}, false},
      {"once reverse", S::Once, false, {1, 0.75f, 0.5f, 0.25f, 0}, false},
      {"loop", S::Loop, true, {0, 0.25f, 0.5f, 0.75f, 1, 0.25f, 0.5f}, true},
      {"loop reverse", S::Loop, false, {1, 0.75f, 0.5f, 0.25f, 0, 0.75f}, true},
      {"ping-pong", S::PingPong, true, {0, 0.25f, 0.5f, 0.75f, 1, 0.75f, 0.5f, 0.25f, 0, 0.25f}, true},
      {"ping-pong once", S::PingPongOnce, true, {0, 0.25f, 0.5f, 0.75f, 1, 0.75f, 0.5f, 0.25f, 0}, false},
      {"ping-pong once reverse", S::PingPongOnce, false, {1, 0.75f, 0.5f, 0.25f, 0, 0.25f, 0.5f, 0.75f, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProbeTween* t = MakeTween(c.style);
    // A reverse run counts down from where the factor stands, so it is put at the far end first.
    if (!c.forward) t->set_tweenFactor(1);
    t->Play(c.forward);
    EXPECT_EQ(Run(t, static_cast<int>(c.factors.size())), c.factors);
    EXPECT_EQ(t->enabled(), c.enabledAfter);
    int finishedSamples = 0;
    for (const auto& s : t->samples) finishedSamples += s.finished ? 1 : 0;
    // Repeating styles report no finished sample, even when they pass an end; the others report
    // exactly one.
    EXPECT_EQ(finishedSamples, c.enabledAfter ? 0 : 1);
    if (!c.enabledAfter) {
      EXPECT_EQ(t->samples.back().factor, c.factors.back());
      EXPECT_TRUE(t->samples.back().finished);
      // A run ends in the direction it was played in, so a reset goes back to its start.
      EXPECT_EQ(t->direction(), c.forward ? Tweener::Direction::Forward : Tweener::Direction::Reverse);
    }
    t->gameObject()->DestroyImmediate();
  }
}

TEST_F(TweenerTest, PingPongOnceFinishesOnceAndReplaysWhole) {
  ProbeTween* t = MakeTween(Tweener::Style::PingPongOnce);
  int finishes = 0;
  t->AddOnFinished(Tweener::MakeCallback([&] { ++finishes; }));
  // Nine frames finish the run; the three extra ones show that it does not finish again.
  Run(t, 12);
  EXPECT_EQ(finishes, 1);
  t->ResetToBeginning();
  t->PlayForward();
  EXPECT_EQ(Run(t, 9), (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1, 0.75f, 0.5f, 0.25f, 0}));
  EXPECT_EQ(finishes, 2);
}

TEST_F(TweenerTest, LargeStepsFoldBackIntoRange) {
  struct Case {
    Tweener::Style style;
    float dt;
    float expected;
  };
  // One 0.25 s tween: after the start frame, a step of dt.
  const Case cases[] = {
      {Tweener::Style::Loop, 0.375f, 0.5f},      // 1.5 wraps to 0.5
      {Tweener::Style::PingPong, 0.375f, 0.5f},  // 1.5 folds to 0.5, going back
      {Tweener::Style::PingPong, 0.625f, 0.5f},  // 2.5 folds twice, going on
      {Tweener::Style::Once, 10.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dt);
    ProbeTween* t = MakeTween(c.style, 0.25f);
    // Start frame: the factor is still 0, so the next step alone gives dt / 0.25.
    player.Step(0.25f);
    player.Step(c.dt);
    // Ping-pong at 2.5 reflects at 1 to -0.5, then at 0 to 0.5. Once at 40 stops at 1.
    EXPECT_FLOAT_EQ(t->tweenFactor(), c.expected);
    EXPECT_GE(t->samples.back().factor, 0.0f);
    EXPECT_LE(t->samples.back().factor, 1.0f);
    t->gameObject()->DestroyImmediate();
  }
}

TEST_F(TweenerTest, StartsAtTimePlusDelayOfItsFirstStep) {
  player.Step(0.25f);  // time 0.25 before the tween exists
  ProbeTween* t = MakeTween(Tweener::Style::Once);
  t->delay = 0.5f;
  // First step at 0.5: starts at 1.0; a frame that crosses the start counts only
  // the time after it.
  EXPECT_EQ(Run(t, 4), (std::vector<float>{0, 0, 0, 0.25f}));
  EXPECT_EQ(t->samples.size(), 2u);  // nothing sampled while waiting
  EXPECT_EQ(t->samples[0].factor, 0);

  t->ResetToBeginning();  // the next step (1.375) starts the run anew, delay included
  // The new start is 1.375 + 0.5 = 1.875, so the frames at 1.375, 1.5, 1.625 and 1.75 all wait.
  // Below, 1.875 gives 0 and 2.0 gives 0.125.
  EXPECT_EQ(Run(t, 4, 0.125f), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(Run(t, 2, 0.125f), (std::vector<float>{0, 0.125f}));
}

TEST_F(TweenerTest, TimeScaleZeroHoldsOnlyScaledTweens) {
  ProbeTween* scaled = MakeTween(Tweener::Style::Once);
  scaled->ignoreTimeScale = false;
  ProbeTween* real = MakeTween(Tweener::Style::Once);
  real->ignoreTimeScale = true;
  player.Step(0.25f);
  engine::Time::set_timeScale(0);
  // Steps the shared player, so the unscaled tween moves on by two quarters as well.
  Run(scaled, 2);
  EXPECT_EQ(scaled->tweenFactor(), 0);
  EXPECT_EQ(real->tweenFactor(), 0.5f);
  engine::Time::set_timeScale(2);
  player.Step(0.25f);
  // The scaled tween gains 0.25 * 2 in this frame, the other one 0.25.
  EXPECT_EQ(scaled->tweenFactor(), 0.5f);
  EXPECT_EQ(real->tweenFactor(), 0.75f);
  // The time scale is global state, so it is put back for the tests that follow.
  engine::Time::set_timeScale(1);
}

TEST_F(TweenerTest, OnceEndSamplesDisablesThenFinishListThenReceiver) {
  std::vector<std::string> log;
  ProbeTween* t = MakeTween(Tweener::Style::Once, 0.25f);
  t->log = &log;
  auto receiver = engine::GameObject::Create("receiver")->AddComponent<FinishReceiver>();
  receiver->log = &log;
  t->eventReceiver = Ref<engine::GameObject>(receiver->gameObject());
  t->callWhenFinished = "OnDone";
  // Kept in variables because the first callback adds one and removes the other by its handle.
  Tweener::Callback later = Tweener::MakeCallback([&] { log.push_back("late"); });
  Tweener::Callback dropped = Tweener::MakeCallback([&] { log.push_back("dropped"); });
  t->AddOnFinished(Tweener::MakeCallback([&, t] {
    // The word enabled would appear if the tween were still on; its absence from the expected log
    // proves that the disable comes before the finish list.
    log.push_back(std::string("first") + (Tweener::current == t ? " current" : "") + (t->enabled() ? " enabled" : ""));
    t->RemoveOnFinished(dropped);  // removed before its turn: not called
    t->AddOnFinished(later);       // added during the calls: next time
  }));
  t->AddOnFinished(dropped);
  t->AddOnFinished(Tweener::MakeCallback([&] { log.push_back("once"); }), /*oneShot=*/true);
  t->AddOnFinished(Tweener::MakeCallback([&] { log.push_back("keep"); }));

  Run(t, 2);
  EXPECT_EQ(log, (std::vector<std::string>{"sample end", "first current", "once", "keep", "receiver with current"}));
  EXPECT_TRUE(t->samples.back().enabledAtSample);  // sampled before the disable
  EXPECT_FALSE(t->enabled());
  EXPECT_EQ(Tweener::current, nullptr);
  EXPECT_EQ(t->onFinishedCount(), 3u);  // first, keep, late: the one-shot entry is gone

  log.clear();
  t->ResetToBeginning();
  t->PlayForward();
  Run(t, 2);
  // The dropped and one-shot entries stay away, and late now runs in the place where it was added,
  // after keep.
  EXPECT_EQ(log, (std::vector<std::string>{"sample end", "first current", "keep", "late", "receiver with current"}));
}

TEST_F(TweenerTest, TheReceiverMethodIsHandedTheFinishedTweener) {
  ProbeTween* t = MakeTween(Tweener::Style::Once, 0.25f);
  auto receiver = engine::GameObject::Create("receiver")->AddComponent<FinishReceiver>();
  t->eventReceiver = Ref<engine::GameObject>(receiver->gameObject());
  t->callWhenFinished = "OnDoneWith";
  Run(t, 2);
  EXPECT_EQ(receiver->got.Get(), t);
}

TEST_F(TweenerTest, ThrowingFinishCallsAreLoggedAndTheRestStillRun) {
  engine::LogCapture capture;
  std::vector<std::string> log;
  ProbeTween* t = MakeTween(Tweener::Style::Once, 0.25f);
  auto receiver = engine::GameObject::Create("receiver")->AddComponent<FinishReceiver>();
  receiver->log = &log;
  receiver->fail = true;
  t->eventReceiver = Ref<engine::GameObject>(receiver->gameObject());
  t->callWhenFinished = "OnDone";
  t->AddOnFinished(Tweener::MakeCallback([] { throw std::runtime_error("entry broke"); }));
  t->AddOnFinished(Tweener::MakeCallback([&] { log.push_back("after"); }));
  Run(t, 2);
  // The entry that threw did not stop the next one or the receiver, and the end state below is the
  // same as after a normal run.
  EXPECT_EQ(log, (std::vector<std::string>{"after", "receiver with current"}));
  EXPECT_TRUE(capture.Contains(engine::LogType::Exception, "entry broke"));
  EXPECT_TRUE(capture.Contains(engine::LogType::Exception, "receiver broke"));
  EXPECT_FALSE(t->enabled());
  EXPECT_EQ(Tweener::current, nullptr);
}

TEST_F(TweenerTest, SampleEasesThenAppliesTheCurve) {
  using M = Tweener::Method;
  ProbeTween* t = MakeTween(Tweener::Style::Once);
  const float pi = 3.14159274f;
  struct Case {
    M method;
    float at;
    float expected;
  };
  // EaseIn at 0.5 is about 0.293, EaseOut about 0.707, and EaseInOut at 0.25 is 0.25 - 1 / (2 *
  // pi), about 0.091.
  const Case cases[] = {
      {M::Linear, 0.5f, 0.5f},
      {M::EaseIn, 0.5f, 1 - std::cos(pi / 4)},
      {M::EaseOut, 0.5f, std::sin(pi / 4)},
      {M::EaseInOut, 0.25f, 0.25f - std::sin(pi / 2) / (2 * pi)},
      {M::Linear, 2.0f, 1.0f},  // the factor is clamped first
      {M::Linear, -1.0f, 0.0f},
  };
  for (const Case& c : cases) {
    t->method = c.method;
    t->Sample(c.at, false);
    EXPECT_NEAR(t->samples.back().factor, c.expected, 1e-6f) << static_cast<int>(c.method) << " at " << c.at;
  }
  // Then the curve maps the eased factor: a curve that doubles.
  t->method = M::Linear;
  // Two keys with slope 2 make the straight line y = 2x, so 0.25 becomes 0.5.
  t->animationCurve = engine::AnimationCurve{engine::Keyframe(0, 0, 2, 2), engine::Keyframe(1, 2, 2, 2)};
  t->Sample(0.25f, false);
  EXPECT_NEAR(t->samples.back().factor, 0.5f, 1e-5f);
  // Every method with the default curve starts at 0 and ends at 1.
  t->animationCurve = Tweener::DefaultCurve();
  for (M m : {M::Linear, M::EaseIn, M::EaseOut, M::EaseInOut}) {
    t->method = m;
    t->Sample(0, false);
    EXPECT_NEAR(t->samples.back().factor, 0.0f, 1e-6f);
    t->Sample(1, true);
    EXPECT_NEAR(t->samples.back().factor, 1.0f, 1e-6f);
    EXPECT_TRUE(t->samples.back().finished);
  }
}

TEST_F(TweenerTest, ResetToBeginningSamplesTheStartOfTheDirection) {
  ProbeTween* t = MakeTween(Tweener::Style::Once);
  Run(t, 3);
  t->ResetToBeginning();
  EXPECT_EQ(t->tweenFactor(), 0);
  EXPECT_EQ(t->samples.back().factor, 0);
  EXPECT_FALSE(t->samples.back().finished);
  t->PlayReverse();
  t->ResetToBeginning();
  EXPECT_EQ(t->tweenFactor(), 1);
  EXPECT_EQ(t->samples.back().factor, 1);
  t->Toggle();
  EXPECT_EQ(t->direction(), Tweener::Direction::Forward);
}

TEST_F(TweenerTest, GenericBeginFindsOrAddsOutsideGroupsAndStartsAFreshRun) {
  auto go = engine::GameObject::Create("begin");
  ProbeTween* grouped = go->AddComponent<ProbeTween>().Get();
  // Begin passes over a tween with this group set and adds its own.
  grouped->tweenGroup = 1;
  ProbeTween* t = Tweener::Begin<ProbeTween>(go.Get(), 0.5f, 0.25f);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(t, grouped);
  EXPECT_EQ(t->duration, 0.5f);
  EXPECT_EQ(t->delay, 0.25f);

  // The changes from here to the disable are state that the second Begin must clear; a leftover
  // callback would otherwise fire for the new run.
  t->style = Tweener::Style::Loop;
  t->AddOnFinished(Tweener::MakeCallback([] {}));
  t->callWhenFinished = "OnDone";
  t->PlayReverse();
  Run(t, 3);
  t->set_enabled(false);
  ProbeTween* again = Tweener::Begin<ProbeTween>(go.Get(), 1.0f);
  EXPECT_EQ(again, t);  // reused
  EXPECT_TRUE(again->enabled());
  EXPECT_EQ(again->tweenFactor(), 0);
  EXPECT_EQ(again->style, Tweener::Style::Once);
  EXPECT_EQ(again->direction(), Tweener::Direction::Forward);
  EXPECT_EQ(again->onFinishedCount(), 0u);
  EXPECT_TRUE(again->callWhenFinished.empty());
  // Without a game object there is nothing to hold the tween, so the result is null.
  EXPECT_EQ(Tweener::Begin<ProbeTween>(nullptr, 1.0f), nullptr);
}

TEST_F(TweenerTest, ZeroOrBadDurationsEndOnTheFirstStepThatRuns) {
  // NaN compares false with <= 0, so a check of that form alone would let it through.
  for (float d : {0.0f, -1.0f, std::nanf("")}) {
    SCOPED_TRACE(d);
    ProbeTween* t = MakeTween(Tweener::Style::Once, d);
    player.Step(0.25f);
    EXPECT_FALSE(t->enabled());
    ASSERT_FALSE(t->samples.empty());
    EXPECT_EQ(t->samples.back().factor, 1.0f);
    EXPECT_TRUE(t->samples.back().finished);
    t->gameObject()->DestroyImmediate();
  }
}

// Updates of components made after the tween still come before its step.
class UpdateProbe : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(UpdateProbe, engine::ScriptBehaviour)

 public:
  int updates = 0;

 protected:
  void Update() override { ++updates; }
};
ENGINE_DEFINE_TYPE(UpdateProbe, "Tests.UpdateProbe", "Tests")

class OrderTween : public Tweener {
  ENGINE_SCRIPT(OrderTween, Tweener)

 public:
  UpdateProbe* probe = nullptr;
  std::vector<int> seenUpdates;

 protected:
  // Notes how many updates the probe had run by this sample; -1 would mean that no probe was set.
  void OnUpdate(float, bool) override { seenUpdates.push_back(probe ? probe->updates : -1); }
};
ENGINE_DEFINE_TYPE(OrderTween, "Tests.OrderTween", "Tests")

TEST_F(TweenerTest, StepsAfterEveryUpdateOfTheFrame) {
  auto go = engine::GameObject::Create("order");
  // Made before the probe, so plain creation order would run the tween first.
  OrderTween* t = go->AddComponent<OrderTween>().Get();
  t->style = Tweener::Style::Loop;
  t->probe = engine::GameObject::Create("later")->AddComponent<UpdateProbe>().Get();
  player.Step(0.25f);  // Start samples before the first Update; the pass after it
  player.Step(0.25f);
  // Frame one gives two samples, 0 and 1, and frame two gives 2. Stepping ahead of the probe's
  // Update would give 0, 0, 1.
  EXPECT_EQ(t->seenUpdates, (std::vector<int>{0, 1, 2}));
}

}  // namespace
}  // namespace toolkit
