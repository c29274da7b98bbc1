/*
 * Steps a Player by hand and checks what tweens do to positions, rotations, scales, colours and
 * callbacks after each frame. A tween starts either from a Spec through Tween::Begin or from a
 * kind's name and a table of values through Tween::StartNamed, and can then be looked up by its
 * target. Time passes only in player.Step and Frames, so each expected number follows from the
 * steps before it. Many callbacks write to locals of their test by reference, so those locals must
 * outlive the frames that run the tween.
 */
#include "platform/tween/tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/math/random.h"
#include "platform/engine/template.h"
#include "platform/engine/time.h"
#include "platform/tween/tween_path.h"
#include "tests/platform/tween/tween_fixture.h"

namespace tween::testing {
namespace {

using engine::GameObject;
using engine::Ref;
using engine::Value;
using engine::Vector3;

// Linear and along x alone, so a 1 s run from 0 to 4 gains 1 in each 0.25 s frame. The zeros in
// value for y and z have no effect because axes names only x. Tests change the returned spec
// before they pass it to Begin.
Spec MoveX(float x, float duration) {
  Spec s;
  s.kind = Kind::Move;
  s.value = {x, 0, 0, 0};
  s.axes = kAxisX;
  s.duration = duration;
  s.ease = Ease::Linear;
  return s;
}

TEST_F(TweenTest, MoveRunsItsDurationThenCompletesOnceAndGoes) {
  Ref<GameObject> go = Object("mover", {0, 5, 0});
  std::vector<std::string> events;
  Spec spec = MoveX(4, 1.0f);
  spec.onStart.function = [&](Tween&) { events.push_back("start"); };
  spec.onUpdate.function = [&](Tween& t) { events.push_back("update " + std::to_string(t.eased())); };
  // running() is read inside the callback: the tween already counts as stopped when onComplete is
  // called.
  spec.onComplete.function = [&](Tween& t) {
    events.push_back(std::string("complete running=") + (t.running() ? "1" : "0"));
  };
  Ref<Tween> t = Tween::Begin(go.Get(), spec);
  ASSERT_TRUE(t);
  EXPECT_EQ(Tween::Find(go.Get(), Kind::Move), t);
  EXPECT_EQ(go->transform()->position(), Vector3(0, 5, 0));  // a To tween waits for its first step

  for (float want : {1.0f, 2.0f, 3.0f}) {
    player.Step(0.25f);
    EXPECT_FLOAT_EQ(go->transform()->position().x, want);
    EXPECT_FLOAT_EQ(go->transform()->position().y, 5);  // axes not given stay
  }
  // The fourth quarter reaches the full second. This one step sets the end value, calls onUpdate
  // with eased 1 and then calls onComplete.
  player.Step(0.25f);
  EXPECT_EQ(go->transform()->position(), Vector3(4, 5, 0));
  EXPECT_FALSE(t.Live());  // destroyed at the end of the frame it completed in
  EXPECT_FALSE(Tween::Find(go.Get(), Kind::Move));
  EXPECT_EQ(events, (std::vector<std::string>{"start", "update 0.250000", "update 0.500000", "update 0.750000",
                                              "update 1.000000", "complete running=0"}));
  // The count stays at six (one start, four updates, one complete), so nothing fires after
  // completion.
  player.Step(0.25f);
  EXPECT_EQ(events.size(), 6u);
}

// The two tweens of the floating tips: a scale-from pop and an elastic rise of the
// local y that is found, paused, disabled and destroyed when the tip is pushed.
TEST_F(TweenTest, ScaleFromPopAndElasticRiseThatIsStoppedByLookup) {
  Ref<GameObject> parent = Object("tips");
  Ref<GameObject> word = Object("word");
  word->transform()->SetParent(parent->transform(), false);
  word->transform()->set_localScale({2, 2, 2});
  parent->transform()->set_localPosition({100, 0, 0});

  // A From tween takes the current value as its end: the scale jumps to 3 and runs back to the 2
  // set above.
  Ref<Tween> pop = Tween::StartNamed("ScaleFrom", word.Get(), {{"scale", Value(Vector3(3, 3, 3))}, {"duration", Value(0.3)}});
  ASSERT_TRUE(pop);
  EXPECT_EQ(pop->spec().ease, kDefaultEase);
  EXPECT_EQ(word->transform()->localScale(), Vector3(3, 3, 3));  // 1.5 times at once
  player.Step(0.125f);
  // f is the eased share of the run after 0.125 of 0.3 s. The scale is 3 at f = 0 and 2 at f = 1,
  // hence 3 + (2 - 3) * f.
  float f = Evaluate(kDefaultEase, 0.125f / 0.3f);
  EXPECT_NEAR(word->transform()->localScale().x, 3 + (2 - 3) * f, 1e-5f);
  // Three frames make 0.375 s, past the 0.3 s duration. The extra time must not carry the scale
  // beyond its end, so exactly 2 is expected.
  Frames(2, 0.125f);
  EXPECT_EQ(word->transform()->localScale(), Vector3(2, 2, 2));
  EXPECT_FALSE(pop.Live());

  Ref<GameObject> tip = Object("tip", {7, -300, 3});
  tip->transform()->SetParent(parent->transform(), false);
  // Only y is given, and it is local: the tip rises from -300 to 0 while local x and z keep 7 and
  // 3, although the parent stands at x 100.
  Ref<Tween> rise = Tween::StartNamed("MoveTo", tip.Get(),
                                 {{"y", Value(0.0)}, {"local", Value(true)}, {"duration", Value(0.7)},
                                  {"ease", Value("outElastic")}});
  ASSERT_TRUE(rise);
  Frames(2, 0.125f);
  Vector3 p = tip->transform()->localPosition();
  EXPECT_NEAR(p.y, -300 + 300 * Evaluate(Ease::OutElastic, 0.25f / 0.7f), 1e-3f);
  EXPECT_EQ(p.x, 7);
  EXPECT_EQ(p.z, 3);

  Ref<Tween> found = Tween::Find(tip.Get(), Kind::Move);
  ASSERT_EQ(found, rise);
  // The position set below must survive three more frames. A tween that still took a step would
  // pull y away from 38 towards its own end at 0.
  found->Pause();
  found->set_enabled(false);
  engine::Destroy(found);
  tip->transform()->set_localPosition({7, 38, 3});
  Frames(3, 0.125f);
  EXPECT_FALSE(found.Live());
  EXPECT_FALSE(Tween::Find(tip.Get(), Kind::Move));
  EXPECT_EQ(tip->transform()->localPosition(), Vector3(7, 38, 3));
}

TEST_F(TweenTest, DelayFromValuesAndTimeScale) {
  Ref<GameObject> from = Object("from", {1, 0, 0});
  // In From mode the 9 is where the run starts, and the object's own x of 1 is where it ends.
  Spec spec = MoveX(9, 0.5f);
  spec.mode = Mode::From;
  spec.delay = 0.25f;
  ASSERT_TRUE(Tween::Begin(from.Get(), spec));
  EXPECT_FLOAT_EQ(from->transform()->position().x, 9);  // shown at once, kept through the delay
  player.Step(0.125f);
  EXPECT_FLOAT_EQ(from->transform()->position().x, 9);
  player.Step(0.125f);  // the delay is over; no time into the run yet
  EXPECT_FLOAT_EQ(from->transform()->position().x, 9);
  // Half of the 0.5 s run is over, so x is halfway from 9 to 1, at 5.
  player.Step(0.25f);
  EXPECT_FLOAT_EQ(from->transform()->position().x, 5);
  player.Step(0.25f);
  EXPECT_FLOAT_EQ(from->transform()->position().x, 1);

  // Time scale 0 holds scaled tweens; unscaled ones go on.
  Ref<GameObject> scaled = Object("scaled"), unscaled = Object("unscaled");
  ASSERT_TRUE(Tween::Begin(scaled.Get(), MoveX(4, 1)));
  Spec real = MoveX(4, 1);
  real.unscaledTime = true;
  ASSERT_TRUE(Tween::Begin(unscaled.Get(), real));
  // The time scale is shared by the whole process and must go back to 1, or later tests would
  // stand still. Only EXPECT checks come before the reset, because a failing ASSERT would return
  // early and leave the scale at 0.
  engine::Time::set_timeScale(0);
  Frames(2, 0.25f);
  EXPECT_FLOAT_EQ(scaled->transform()->position().x, 0);
  EXPECT_FLOAT_EQ(unscaled->transform()->position().x, 2);
  engine::Time::set_timeScale(1);
}

TEST_F(TweenTest, LoopStyles) {
  struct Case {
    const char* name;
    Loop loop;
    // Counts single runs, so a ping-pong there and back is two. 0 means without end. Loop::Once
    // ignores the count: its case asks for 5 and still stops after one run.
    int32_t loops;
    std::vector<float> xs;  // after each frame of 0.25 s, a 1 s run from 0 to 4
    bool runningAfter;
  };
  // The fourth frame ends the first run exactly. A restart that has runs left shows 0 there and
  // not 4, since the next run has already begun; its last run does stop on 4. Ping-pong shows 4
  // because the way back begins there, and an even count ends at 0.
  const Case cases[] = {
      {"once", Loop::Once, 5, {1, 2, 3, 4}, false},
      {"restart twice", Loop::Restart, 2, {1, 2, 3, 0, 1, 2, 3, 4}, false},
      {"ping-pong twice", Loop::PingPong, 2, {1, 2, 3, 4, 3, 2, 1, 0}, false},
      {"ping-pong three times", Loop::PingPong, 3, {1, 2, 3, 4, 3, 2, 1, 0, 1, 2, 3, 4}, false},
      {"restart forever", Loop::Restart, 0, {1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ref<GameObject> go = Object(c.name);
    Spec spec = MoveX(4, 1);
    spec.loop = c.loop;
    spec.loops = c.loops;
    Ref<Tween> t = Tween::Begin(go.Get(), spec);
    std::vector<float> xs;
    for (size_t i = 0; i < c.xs.size(); ++i) {
      player.Step(0.25f);
      xs.push_back(go->transform()->position().x);
    }
    EXPECT_EQ(xs, c.xs);
    EXPECT_EQ(t.Live(), c.runningAfter);
    // The endless tween is still alive here. A frame of length 0 lets the destruction take effect
    // without moving time on before the next case.
    engine::Destroy(go);
    player.Step(0);
  }
}

TEST_F(TweenTest, KillCompletingOrNotFromOutsideAndFromItsOwnCallbacks) {
  struct Case {
    const char* name;
    bool complete;
    bool fromOwnUpdate;
    int framesBefore;  // 0.25 s frames before the kill; the delay is 0.25 s
    float wantX;
    bool wantComplete;
  };
  // With two frames before the kill, the first uses up the delay and the second covers a quarter
  // of the run, so x is 1. A kill that completes jumps to 4, and one that does not leaves x where
  // it was.
  const Case cases[] = {
      {"outside, completing, mid-run", true, false, 2, 4, true},
      {"outside, not completing, mid-run", false, false, 2, 1, false},
      {"outside, completing, in the delay", true, false, 0, 4, true},
      {"outside, not completing, in the delay", false, false, 0, 0, false},
      {"own update, completing", true, true, 2, 4, true},
      {"own update, not completing", false, true, 2, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ref<GameObject> go = Object(c.name);
    int completes = 0, starts = 0;
    Spec spec = MoveX(4, 1);
    spec.delay = 0.25f;
    spec.onStart.function = [&](Tween&) { ++starts; };
    spec.onComplete.function = [&](Tween&) { ++completes; };
    if (c.fromOwnUpdate) {
      spec.onUpdate.function = [&](Tween& t) {
        // The first quarter of the run gives eased 0.25. A limit of 0.2 lies below that and above
        // 0, so the kill comes while x is 1, even if an update is sent as the delay ends.
        if (t.eased() > 0.2f) t.Kill(c.complete);
      };
    }
    Ref<Tween> t = Tween::Begin(go.Get(), spec);
    Frames(c.framesBefore, 0.25f);
    if (!c.fromOwnUpdate) {
      t->Kill(c.complete);
      // The flag is reversed on purpose: if the second kill had any effect, either x or the number
      // of completions would come out wrong.
      t->Kill(!c.complete);  // a second kill does nothing
      // The kill counts at once for running() and for lookups, while the component itself can
      // still be reached until a later frame removes it.
      EXPECT_FALSE(t->running());
      EXPECT_FALSE(Tween::Find(go.Get(), Kind::Move));
    }
    Frames(2, 0.25f);
    EXPECT_FLOAT_EQ(go->transform()->position().x, c.wantX);
    EXPECT_EQ(completes, c.wantComplete ? 1 : 0);
    // A completing kill during the delay still calls onStart, so a tween that completes has also
    // started. Killed there without completing, it calls neither.
    EXPECT_EQ(starts, c.framesBefore > 0 || c.complete ? 1 : 0);
    EXPECT_FALSE(t.Live());
  }
}

TEST_F(TweenTest, DestroyedTargetEndsTheTweenWithoutCallbacks) {
  Ref<GameObject> later = Object("later");
  int calls = 0;
  Spec spec = MoveX(4, 1);
  spec.onUpdate.function = [&](Tween&) { ++calls; };
  spec.onComplete.function = [&](Tween&) { ++calls; };
  Ref<Tween> t = Tween::Begin(later.Get(), spec);
  player.Step(0.25f);
  engine::Destroy(later);
  player.Step(0.25f);  // still live through this frame
  EXPECT_FALSE(t.Live());
  Frames(4, 0.25f);
  // One update comes from the first frame and one from the frame in which the destruction was
  // pending. A call to onComplete would make it three.
  EXPECT_EQ(calls, 2);

  // Destroyed at once from inside its own callback.
  Ref<GameObject> now = Object("now");
  Spec own = MoveX(4, 1);
  // This removes the target and its tween while the tween's own callback is still running, so the
  // step has to check that the tween is alive before it goes on to anything else.
  own.onUpdate.function = [&](Tween& tw) { engine::DestroyImmediate(tw.gameObject()); };
  own.onComplete.function = [&](Tween&) { ADD_FAILURE() << "completed after destruction"; };
  Ref<Tween> self = Tween::Begin(now.Get(), own);
  Frames(2, 0.25f);
  EXPECT_FALSE(self.Live());
  EXPECT_FALSE(now.Live());

  EXPECT_FALSE(Tween::Begin(nullptr, MoveX(1, 1)));
  // The object was destroyed above. Begin refuses it as it refuses null, with an empty Ref.
  EXPECT_FALSE(Tween::Begin(later.Raw(), MoveX(1, 1)));
}

TEST_F(TweenTest, ThrowingCallbacksAreLoggedPerCallAndTheTweenGoesOn) {
  engine::LogCapture log;
  Ref<GameObject> go = Object("thrower");
  int completes = 0;
  Spec spec = MoveX(4, 1);
  spec.onUpdate.function = [](Tween&) { throw std::runtime_error("update broke"); };
  spec.onComplete.function = [&](Tween&) { ++completes; };
  Tween::Begin(go.Get(), spec);
  Frames(4, 0.25f);
  EXPECT_EQ(completes, 1);
  EXPECT_FLOAT_EQ(go->transform()->position().x, 4);
  int thrown = 0;
  // Counts entries instead of asking whether one exists: four throwing updates must leave four
  // messages, so repeats are neither merged nor dropped. The comparison adds 0 or 1.
  for (const auto& e : log.Entries()) thrown += e.message.find("update broke") != std::string::npos;
  EXPECT_EQ(thrown, 4);
}

TEST_F(TweenTest, MethodCallbacksReachTheReceiverByName) {
  Ref<GameObject> go = Object("target");
  Ref<GameObject> other = Object("other");
  Ref<Receiver> own = go->AddComponent<Receiver>();
  Ref<Receiver> elsewhere = other->AddComponent<Receiver>();
  elsewhere->set_enabled(false);  // disabled receivers still get messages

  // Without a receiver entry the named methods are called on the tween's target.
  Ref<Tween> t = Tween::StartNamed("MoveTo", go.Get(),
                              {{"x", Value(2)}, {"duration", Value(0.5)}, {"onStart", Value("Began")},
                               {"onComplete", Value("Ended")}});
  ASSERT_TRUE(t);
  Frames(2, 0.25f);
  EXPECT_EQ(own->calls, (std::vector<std::string>{"target Began", "target Ended"}));

  // The receiver entry sends the message to another object, so the target's own component stays at
  // two calls.
  Ref<Tween> moved = Tween::StartNamed("MoveTo", go.Get(),
                                  {{"x", Value(0)}, {"duration", Value(0.25)}, {"onComplete", Value("Ended")},
                                   {"receiver", Value(elsewhere)}});
  ASSERT_TRUE(moved);
  player.Step(0.25f);
  EXPECT_EQ(elsewhere->calls, (std::vector<std::string>{"other Ended"}));
  EXPECT_EQ(own->calls.size(), 2u);

  // A value tween hands its number to a method.
  Spec value;
  value.kind = Kind::Value;
  // For a value tween value.x is the start and to is the end. From 10 to 20 in 1 s, frames of 0.5
  // s give 15 and then 20.
  value.value.x = 10;
  value.to = 20;
  value.duration = 1;
  value.ease = Ease::Linear;
  value.onUpdate.method = "Got";
  Tween::Begin(go.Get(), value);
  Frames(2, 0.5f);
  EXPECT_EQ(own->values, (std::vector<float>{15, 20}));
}

TEST_F(TweenTest, ColoursGoThroughTheRegisteredAccessor) {
  Ref<GameObject> go = Object("tinted");
  Ref<Tinted> tint = go->AddComponent<Tinted>();
  tint->color = {1, 0.5f, 0, 1};
  // Only alpha is given, so red, green and blue stay. Half of the second takes alpha from 1 to
  // 0.5.
  ASSERT_TRUE(Tween::StartNamed("ColorTo", go.Get(), {{"a", Value(0)}, {"duration", Value(1)}, {"ease", Value("linear")}}));
  Frames(2, 0.25f);
  EXPECT_EQ(tint->color, engine::Color(1, 0.5f, 0, 0.5f));
  Frames(2, 0.25f);
  EXPECT_EQ(tint->color, engine::Color(1, 0.5f, 0, 0));

  // Blue shows at once, and the run leads back to the colour held before the call, including its
  // alpha of 0.
  ASSERT_TRUE(Tween::StartNamed("ColorFrom", go.Get(), {{"color", Value(engine::Color::blue)}, {"duration", Value(0.5)}}));
  EXPECT_EQ(tint->color, engine::Color::blue);
  Frames(2, 0.25f);
  EXPECT_EQ(tint->color, engine::Color(1, 0.5f, 0, 0));

  engine::LogCapture log;
  Ref<GameObject> plain = Object("plain");
  EXPECT_FALSE(Tween::StartNamed("ColorTo", plain.Get(), {{"a", Value(0)}}));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "plain has no colour"));
  // The count shows that the refused start left no tween component behind.
  EXPECT_EQ(plain->componentCount(), 1);

  // A colour component destroyed mid-run ends its tween.
  Ref<Tween> t = Tween::StartNamed("ColorTo", go.Get(), {{"r", Value(0)}});
  player.Step(0.25f);
  // The object itself lives on, so the tween has to notice the loss of the component it colours,
  // not just the loss of its target.
  engine::Destroy(tint);
  Frames(2, 0.25f);
  EXPECT_FALSE(t.Live());
}

TEST_F(TweenTest, RotationsTakeTheShortWayUnlessRelative) {
  Ref<GameObject> go = Object("turner");
  // From 350 to 10 the short way is 20 degrees forward, so halfway is 360, which reads as 0. Plain
  // interpolation of the numbers would pass through 180.
  go->transform()->set_eulerAngles({0, 0, 350});
  ASSERT_TRUE(Tween::StartNamed("RotateTo", go.Get(), {{"z", Value(10)}, {"duration", Value(1)}, {"ease", Value("linear")}}));
  // Compares angles around the circle, so 359.9999 counts as close to 0.
  auto expectZ = [&](float got, float want) { EXPECT_NEAR(engine::Mathf::DeltaAngle(got, want), 0, 1e-3f) << got; };
  Frames(2, 0.25f);
  expectZ(go->transform()->eulerAngles().z, 0);  // through 0, not through 180
  Frames(2, 0.25f);
  expectZ(go->transform()->eulerAngles().z, 10);

  std::vector<float> zs;
  // Relative adds the 360 to the current 10 and turns all of it, 90 per frame: 100, 190, 280 and
  // then 370, which reads as 10. By the short way there would be no turn at all.
  Tween::StartNamed("RotateTo", go.Get(),
               {{"z", Value(360)}, {"relative", Value(true)}, {"duration", Value(1)}, {"ease", Value("linear")}});
  for (int i = 0; i < 4; ++i) {
    player.Step(0.25f);
    zs.push_back(go->transform()->eulerAngles().z);
  }
  expectZ(zs[0], 100);
  expectZ(zs[1], 190);
  expectZ(zs[2], 280);
  expectZ(zs[3], 10);
}

TEST_F(TweenTest, ShakesStayWithinTheAmountAndEndWhereTheyStarted) {
  // A fixed seed gives the same shake in each run of the test.
  engine::Random::InitState(7);
  Ref<GameObject> go = Object("shaker", {1, 2, 3});
  ASSERT_TRUE(Tween::StartNamed("ShakePosition", go.Get(), {{"amount", Value(Vector3(0.5f, 0, 2))}, {"duration", Value(1)}}));
  bool moved = false;
  // Seven frames reach 0.875 s, still inside the run. The amount is a limit for each axis, so the
  // 0 for y holds y exactly at 2.
  for (int i = 0; i < 7; ++i) {
    player.Step(0.125f);
    Vector3 p = go->transform()->localPosition();
    EXPECT_LE(std::fabs(p.x - 1), 0.5f);
    EXPECT_EQ(p.y, 2);
    EXPECT_LE(std::fabs(p.z - 3), 2.0f);
    // Without this a shake that never moved would pass the limits above.
    moved = moved || p != Vector3(1, 2, 3);
  }
  EXPECT_TRUE(moved);
  // The eighth frame ends the run and must restore the start exactly, leaving no remainder of the
  // last offset.
  player.Step(0.125f);
  EXPECT_EQ(go->transform()->localPosition(), Vector3(1, 2, 3));

  go->transform()->set_localScale({2, 2, 2});
  ASSERT_TRUE(Tween::StartNamed("ShakeScale", go.Get(), {{"amount", Value(0.25)}, {"duration", Value(0.5)}}));
  player.Step(0.25f);
  EXPECT_NE(go->transform()->localScale(), Vector3(2, 2, 2));
  player.Step(0.25f);
  EXPECT_EQ(go->transform()->localScale(), Vector3(2, 2, 2));
}

TEST_F(TweenTest, LookupsPauseAndKillEveryTweenOnAnObject) {
  Ref<GameObject> go = Object("many");
  Spec named = MoveX(4, 1);
  named.name = "slide";
  Ref<Tween> a = Tween::Begin(go.Get(), named);
  Ref<Tween> b = Tween::StartNamed("ScaleTo", go.Get(), {{"scale", Value(2)}});
  std::vector<Ref<Tween>> running;
  Tween::Running(go.Get(), running);
  EXPECT_EQ(running, (std::vector<Ref<Tween>>{a, b}));
  EXPECT_EQ(Tween::Find(go.Get(), "slide"), a);
  EXPECT_FALSE(Tween::Find(go.Get(), "other"));
  EXPECT_EQ(Tween::Find(go.Get(), Kind::Scale), b);

  Tween::PauseAll(go.Get());
  player.Step(0.25f);
  EXPECT_EQ(go->transform()->position().x, 0);
  // Paused time is not made up: the first frame after resuming gives x = 1, as if the pause had
  // not been.
  Tween::ResumeAll(go.Get());
  player.Step(0.25f);
  EXPECT_FLOAT_EQ(go->transform()->position().x, 1);

  EXPECT_EQ(Tween::KillAll(go.Get(), false), 2);
  // The vector still holds the two tweens from the first call, so Running must replace its
  // contents, not add to them.
  Tween::Running(go.Get(), running);
  EXPECT_TRUE(running.empty());
  player.Step(0.25f);
  EXPECT_FALSE(a.Live());
  EXPECT_FALSE(b.Live());
  EXPECT_EQ(Tween::KillAll(go.Get(), true), 0);
}

TEST_F(TweenTest, CopiesDoNotReplayATweenAndPathsCarryTheirNodes) {
  Ref<GameObject> go = Object("original");
  Ref<TweenPath> path = go->AddComponent<TweenPath>();
  path->nodes = {{0, 0, 0}, {1, 2, 3}, {4, 5, 6}};
  Tween::Begin(go.Get(), MoveX(4, 1));
  player.Step(0.25f);

  // The original is copied a quarter into its run. The copy keeps the position reached, but its
  // tween must neither go on nor start again.
  Ref<GameObject> copy = engine::Instantiate(go);
  Vector3 copied = copy->transform()->position();
  EXPECT_EQ(TweenPath::NodesOf(copy.Get()), path->nodes);
  Frames(2, 0.25f);
  EXPECT_EQ(copy->transform()->position(), copied);
  EXPECT_FALSE(copy->GetComponent<Tween>());

  // An object without a path gives nullopt, which stays distinct from a path with no nodes.
  EXPECT_EQ(TweenPath::NodesOf(Object("bare").Get()), std::nullopt);
  EXPECT_EQ(TweenPath::NodesOf(nullptr), std::nullopt);
}

}  // namespace
}  // namespace tween::testing
