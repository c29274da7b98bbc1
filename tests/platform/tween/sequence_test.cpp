/*
 * Steps sequences by hand in frames of 0.25 s and checks positions, the current step and the order
 * of the calls. Make builds the usual sequence and keeps its objects in the fixture, and the
 * callbacks add to events, which shows what ran and in which order. The tweens are linear and the
 * times exact in binary, so the expected positions are simple fractions of the way.
 */
#include "platform/tween/sequence.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/log.h"
#include "tests/platform/tween/tween_fixture.h"

namespace tween::testing {
namespace {

using engine::GameObject;
using engine::Ref;

// Tweens x alone and at constant speed, so 4 units over 0.5 s are 2 units a frame.
Spec MoveX(float x, float duration) {
  Spec s;
  s.kind = Kind::Move;
  s.value = {x, 0, 0, 0};
  s.axes = kAxisX;
  s.duration = duration;
  s.ease = Ease::Linear;
  return s;
}

class SequenceTest : public TweenTest {
 protected:
  // A moves to 4 over 0.5 s, a pause of 0.25 s, a call, B moves to 2 over 0.5 s.
  Ref<Sequence> Make() {
    a = Object("a");
    b = Object("b");
    host = Object("host");
    Ref<Sequence> s = Sequence::Create(host.Get());
    s->Append(a.Get(), MoveX(4, 0.5f));
    s->AppendInterval(0.25f);
    s->AppendCallback([this] { events.push_back("called"); });
    s->Append(b.Get(), MoveX(2, 0.5f));
    s->set_onComplete([this] { events.push_back("done"); });
    return s;
  }
  float Ax() const { return a->transform()->position().x; }
  float Bx() const { return b->transform()->position().x; }

  Ref<GameObject> a, b, host;
  std::vector<std::string> events;
};

TEST_F(SequenceTest, StepsRunInTurnEachFromTheFrameAfterThePreviousEnds) {
  Ref<Sequence> s = Make();
  struct Frame { float ax, bx; size_t step; size_t events; };
  const Frame frames[] = {
      {0, 0, 0, 0},  // the first step starts at the sequence's first update
      {2, 0, 0, 0},
      {4, 0, 1, 0},  // A completed; the pause begins in the same frame
      {4, 0, 3, 1},  // the pause is over: the call, then B
      {4, 1, 3, 1},
      {4, 2, 4, 2},
  };
  for (const Frame& f : frames) {
    player.Step(0.25f);
    EXPECT_FLOAT_EQ(Ax(), f.ax);
    EXPECT_FLOAT_EQ(Bx(), f.bx);
    // The sequence is gone once its last step ends, so currentStep can be read only while it
    // lives.
    if (s.Live()) {
      EXPECT_EQ(s->currentStep(), f.step);
    }
    EXPECT_EQ(events.size(), f.events);
  }
  EXPECT_EQ(events, (std::vector<std::string>{"called", "done"}));
  EXPECT_FALSE(s.Live());
}

TEST_F(SequenceTest, PausingHoldsTheRunningStep) {
  Ref<Sequence> s = Make();
  Frames(2, 0.25f);
  s->Pause();
  EXPECT_TRUE(s->currentTween()->paused());
  Frames(3, 0.25f);
  // The pause lasts 0.75 s, longer than the whole step. One more frame then takes A from 2 to 4,
  // so paused time was not counted.
  EXPECT_FLOAT_EQ(Ax(), 2);
  s->Resume();
  player.Step(0.25f);
  EXPECT_FLOAT_EQ(Ax(), 4);
}

TEST_F(SequenceTest, StepsWhoseTargetsAreGoneAreSkipped) {
  Ref<GameObject> gone = Object("gone");
  Ref<GameObject> doomed = Object("doomed");
  engine::DestroyImmediate(gone);
  host = Object("host");
  Ref<Sequence> s = Sequence::Create(host.Get());
  s->Append(gone.Raw(), MoveX(1, 1));
  s->Append(doomed.Get(), MoveX(1, 1));
  s->AppendCallback([this] { events.push_back("called"); });
  Frames(2, 0.25f);
  Ref<Tween> t = s->currentTween();
  ASSERT_TRUE(t);
  EXPECT_EQ(t->gameObject(), doomed.Get());
  engine::Destroy(doomed);
  player.Step(0.25f);  // destroyed at the end of this frame
  // doomed still exists while this frame updates, so its step holds the sequence until the next
  // one.
  EXPECT_TRUE(events.empty());
  player.Step(0.25f);
  EXPECT_EQ(events, (std::vector<std::string>{"called"}));
  EXPECT_FALSE(Sequence::Create(gone.Raw()));
}

TEST_F(SequenceTest, AThrowingCallIsLoggedAndTheSequenceGoesOn) {
  engine::LogCapture log;
  host = Object("host");
  Ref<Sequence> s = Sequence::Create(host.Get());
  s->AppendCallback([] { throw std::runtime_error("call broke"); });
  s->AppendCallback([this] { events.push_back("after"); });
  s->set_onComplete([] { throw std::runtime_error("end broke"); });
  // Calls take no time, so both of them and onComplete run in this one step.
  player.Step(0.25f);
  EXPECT_EQ(events, (std::vector<std::string>{"after"}));
  EXPECT_TRUE(log.Contains(engine::LogType::Exception, "call broke"));
  EXPECT_TRUE(log.Contains(engine::LogType::Exception, "end broke"));
  EXPECT_FALSE(s.Live());
}

TEST_F(SequenceTest, KillCompletesEveryStepLeftOrStopsWhereItIs) {
  for (bool complete : {true, false}) {
    SCOPED_TRACE(complete);
    events.clear();
    Ref<Sequence> s = Make();
    Frames(2, 0.25f);
    s->Kill(complete);
    EXPECT_FALSE(s->running());
    Frames(2, 0.25f);
    EXPECT_FALSE(s.Live());
    // Kill comes with A halfway at 2. Completing puts A at 4 and B at 2 and makes both calls;
    // stopping leaves A at 2 and B at 0 and calls nothing.
    EXPECT_FLOAT_EQ(Ax(), complete ? 4 : 2);
    EXPECT_FLOAT_EQ(Bx(), complete ? 2 : 0);
    EXPECT_EQ(events, complete ? (std::vector<std::string>{"called", "done"}) : std::vector<std::string>{});
    EXPECT_FALSE(Tween::Find(a.Get(), Kind::Move));
    EXPECT_FALSE(Tween::Find(b.Get(), Kind::Move));
  }
}

TEST_F(SequenceTest, DestroyingTheSequenceStopsItsRunningTween) {
  Ref<Sequence> s = Make();
  player.Step(0.25f);
  Ref<Tween> t = s->currentTween();
  // Destroy takes effect at the end of the frame, so the tween still gets the step from 0 to 2.
  engine::Destroy(host);
  player.Step(0.25f);
  EXPECT_FALSE(s.Live());
  EXPECT_FALSE(t->running());
  Frames(2, 0.25f);
  EXPECT_FALSE(t.Live());
  EXPECT_FLOAT_EQ(Ax(), 2);  // its last step was in the frame the host went
  EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace tween::testing
