/*
 * Steps a Player by hand and checks when coroutines resume, how they are stopped, and what becomes
 * of their frames and errors. Tests start routines on the fixture's host, advance the clock with
 * Run, and compare what the routines appended to `seen`. Many of those strings carry the frame
 * number, so a resume one frame early or late fails the comparison. Code before a routine's first
 * wait runs inside StartCoroutine, before the next step.
 */
#include "platform/engine/routine.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/time.h"

namespace engine {
namespace {

class Host : public ScriptBehaviour {
  ENGINE_SCRIPT(Host, ScriptBehaviour)
};
ENGINE_DEFINE_TYPE(Host, "Test.Routine.Host", "Test.RoutineModule")

// Sets its flag when the routine frame holding it is freed.
struct FrameProbe {
  // Shared with the test, so the flag can still be read once the frame is gone. A copied probe
  // would raise the flag when the copy dies, so build it in place.
  std::shared_ptr<bool> freed;
  ~FrameProbe() {
    if (freed) *freed = true;
  }
};

class RoutineTest : public ::testing::Test {
 public:
  // Members are built in this order: the player exists before the object does, and host's
  // initialiser already needs go. The frame numbers in the expected strings count this player's
  // steps, the first step being frame 1.
  Player player;
  Ref<GameObject> go = GameObject::Create("host");
  Ref<Host> host = go->AddComponent<Host>();
  std::vector<std::string> seen;

  // Steps until `frames` frames have run, dt each.
  void Run(int frames, float dt = 0.1f) {
    for (int i = 0; i < frames; ++i) player.Step(dt);
  }

  // Both parameters are taken by value, so they live in the coroutine frame. A reference to the
  // caller's string could dangle after the first suspension.
  Routine Mark(Wait wait, std::string what) {
    co_await std::move(wait);
    seen.push_back(what + "@" + std::to_string(Time::frameCount()));
  }
};

TEST_F(RoutineTest, WaitsEndOnTheSteppedClock) {
  bool flag = false;
  struct Case {
    const char* name;
    Wait wait;
    const char* expected;  // "name@frame" after the steps below
  };
  const Case cases[] = {
      // Scaled time stands still at time scale 0 for frames 1..3 (dt 0.5 each),
      // then runs: 1 s of scaled time is reached in frame 5.
      {"scaled", WaitForSeconds(1.0f), "scaled@5"},
      // Real time ignores the scale: 1 s after frame 2.
      {"realtime", WaitForSecondsRealtime(1.0f), "realtime@2"},
      {"frame", NextFrame{}, "frame@1"},
      // The flag is set during frame 3, seen by the routine pass of frame 4.
      {"until", WaitUntil([&flag] { return flag; }), "until@4"},
      {"while", WaitWhile([&flag] { return !flag; }), "while@4"},
      {"zero seconds", WaitForSeconds(0), "zero seconds@1"},
  };
  for (const Case& c : cases) host->StartCoroutine(Mark(c.wait, c.name));
  Time::set_timeScale(0);
  Run(2, 0.5f);
  player.AddStageHook(Player::Stage::FrameEnd, [&flag] { flag = Time::frameCount() >= 3; });
  Run(1, 0.5f);
  Time::set_timeScale(1);
  Run(3, 0.5f);
  std::vector<std::string> expected;
  for (const Case& c : cases) expected.push_back(c.expected);
  // The routines finish in clock order, not table order, so both lists are sorted before the
  // comparison.
  std::sort(seen.begin(), seen.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(seen, expected);
}

TEST_F(RoutineTest, RunsAtOnceUpToTheFirstWait) {
  // A lambda's captures stay in the closure object and are not copied into the coroutine frame, so
  // r has to outlive the routine. Calling a temporary lambda here would leave `this` dangling at
  // the resume.
  auto r = [this]() -> Routine {
    seen.push_back("began");
    co_await NextFrame{};
    seen.push_back("resumed");
  };
  RoutineHandle h = host->StartCoroutine(r());
  EXPECT_EQ(seen, (std::vector<std::string>{"began"}));
  EXPECT_TRUE(h.running());
  Run(1);
  EXPECT_EQ(seen, (std::vector<std::string>{"began", "resumed"}));
  EXPECT_FALSE(h.running());
}

TEST_F(RoutineTest, NestedRoutinesAndHandles) {
  // Started in frame 0, the child passes its first wait in frame 1 and its second in frame 2.
  auto child = [this]() -> Routine {
    co_await NextFrame{};
    co_await NextFrame{};
    seen.push_back("child@" + std::to_string(Time::frameCount()));
  };
  auto parent = [this, child]() -> Routine {
    co_await child();
    seen.push_back("parent@" + std::to_string(Time::frameCount()));
  };
  RoutineHandle p = host->StartCoroutine(parent());
  auto waiter = [this, p]() -> Routine {
    co_await p;
    seen.push_back("waiter@" + std::to_string(Time::frameCount()));
  };
  host->StartCoroutine(waiter());
  Run(4);
  // The parent continues in the pass where its child ends, and so does a routine
  // waiting on the parent's handle that comes after it in that pass.
  EXPECT_EQ(seen, (std::vector<std::string>{"child@2", "parent@2", "waiter@2"}));
}

TEST_F(RoutineTest, EndOfFrameAndFixedStepWaits) {
  host->StartCoroutine(Mark(WaitForEndOfFrame(), "end"));
  host->StartCoroutine(Mark(WaitForFixedUpdate(), "fixed"));
  Run(1, 0.01f);  // no fixed step in this frame
  EXPECT_EQ(seen, (std::vector<std::string>{"end@1"}));
  // The two steps add up to 0.02 s, enough for the first fixed step, and the wait ends there.
  Run(1, 0.01f);
  EXPECT_EQ(seen, (std::vector<std::string>{"end@1", "fixed@2"}));
}

TEST_F(RoutineTest, AsyncOperationIsAwaitedUntilDone) {
  struct Op {
    bool done = false;
    bool isDone() const { return done; }
  };
  auto op = std::make_shared<Op>();
  // The awaited type needs no base class, just isDone(). Passing the pointer as a parameter gives
  // the routine's frame its own share of the operation.
  auto r = [this](std::shared_ptr<Op> o) -> Routine {
    co_await o;
    seen.push_back("loaded@" + std::to_string(Time::frameCount()));
  };
  host->StartCoroutine(r(op));
  Run(2);
  EXPECT_TRUE(seen.empty());
  op->done = true;
  Run(1);
  EXPECT_EQ(seen, (std::vector<std::string>{"loaded@3"}));
}

TEST_F(RoutineTest, StoppingFreesTheFrame) {
  struct Case {
    const char* how;
    std::function<void(RoutineTest&, RoutineHandle&)> stop;
    bool atOnce;  // frame freed before the next frame
  };
  const Case cases[] = {
      {"StopCoroutine", [](RoutineTest& t, RoutineHandle& h) { t.host->StopCoroutine(h); }, true},
      {"StopAllCoroutines", [](RoutineTest& t, RoutineHandle&) { t.host->StopAllCoroutines(); }, true},
      {"deactivate", [](RoutineTest& t, RoutineHandle&) { t.go->SetActive(false); }, true},
      {"DestroyImmediate", [](RoutineTest& t, RoutineHandle&) { DestroyImmediate(t.host); }, true},
      {"Destroy object", [](RoutineTest& t, RoutineHandle&) { Destroy(t.go); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // Each case gets a new host, since some cases leave the old one inactive or destroyed, and the
    // next routine could not start on it.
    go = GameObject::Create("host");
    host = go->AddComponent<Host>();
    auto freed = std::make_shared<bool>(false);
    auto forever = [this](std::shared_ptr<bool> flag) -> Routine {
      FrameProbe probe{flag};
      for (;;) {
        co_await NextFrame{};
        seen.push_back("tick");
      }
    };
    RoutineHandle h = host->StartCoroutine(forever(freed));
    Run(1);
    // Drops the tick of the frame just run, so `seen` now counts what runs after the stop: nothing
    // for the immediate ways, one tick for Destroy.
    seen.clear();
    c.stop(*this, h);
    EXPECT_EQ(*freed, c.atOnce);
    Run(2);
    EXPECT_TRUE(*freed);
    EXPECT_FALSE(h.running());
    EXPECT_TRUE(c.atOnce ? seen.empty() : seen.size() == 1u);  // a deferred destroy still ticks once
    seen.clear();
  }
  // Deactivation stops for good: activating again does not resume.
  go = GameObject::Create("again");
  host = go->AddComponent<Host>();
  host->StartCoroutine(Mark(NextFrame{}, "never"));
  go->SetActive(false);
  go->SetActive(true);
  Run(2);
  EXPECT_TRUE(seen.empty());
}

TEST_F(RoutineTest, ARoutineMayStopItselfAndEndsAtItsNextWait) {
  // Captured by reference because the handle does not exist until StartCoroutine returns. The
  // routine reads it after its first wait; before that wait it would still be empty.
  RoutineHandle self;
  auto r = [this, &self]() -> Routine {
    co_await NextFrame{};
    // The stop does not free the frame that is running this line. It takes effect at the next
    // co_await, which does not resume.
    host->StopCoroutine(self);
    seen.push_back("after stop");
    co_await NextFrame{};
    seen.push_back("never");
  };
  self = host->StartCoroutine(r());
  Run(3);
  EXPECT_EQ(seen, (std::vector<std::string>{"after stop"}));
  EXPECT_FALSE(self.running());
}

TEST_F(RoutineTest, FailuresAreLoggedAndRefused) {
  LogCapture log;
  auto throws = [this]() -> Routine {
    co_await NextFrame{};
    throw std::runtime_error("routine broke");
  };
  RoutineHandle h = host->StartCoroutine(throws());
  EXPECT_FALSE(h.failed());
  Run(2);
  EXPECT_FALSE(h.running());
  EXPECT_TRUE(h.failed());
  EXPECT_TRUE(log.Contains(LogType::Exception, "routine broke"));

  // Ending normally or by a stop is no failure.
  RoutineHandle ends = host->StartCoroutine(Mark(NextFrame{}, "ends"));
  RoutineHandle stopped = host->StartCoroutine(Mark(NextFrame{}, "stopped"));
  host->StopCoroutine(stopped);
  Run(1);
  EXPECT_FALSE(ends.running());
  EXPECT_FALSE(ends.failed());
  EXPECT_FALSE(stopped.failed());
  seen.clear();

  // A nested routine that throws ends the whole chain.
  auto inner = []() -> Routine {
    co_await NextFrame{};
    throw std::runtime_error("inner broke");
  };
  auto outer = [this, inner]() -> Routine {
    co_await inner();
    seen.push_back("outer continued");
  };
  host->StartCoroutine(outer());
  Run(2);
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(log.Contains(LogType::Exception, "inner broke"));

  // Inactive hosts refuse to start routines.
  go->SetActive(false);
  // A refusal shows as a handle that is not running plus a logged error, not as an exception.
  EXPECT_FALSE(host->StartCoroutine(Mark(NextFrame{}, "x")).running());
  EXPECT_TRUE(log.Contains(LogType::Error, "Coroutine couldn't be started"));
}

TEST_F(RoutineTest, StartWaitCallsBackWhenTheWaitEnds) {
  int calls = 0;
  // At 0.1 s a frame the wait stands at 0.2 s after two frames and 0.3 s after three, so 0.25 s
  // ends in the third.
  host->StartWait(WaitForSeconds(0.25f), [&calls] { ++calls; });
  // Adds 100, so a call made despite the stop could not be mistaken for the other callback's 1.
  RoutineHandle stopped = host->StartWait(NextFrame{}, [&calls] { calls += 100; });
  host->StopCoroutine(stopped);
  Run(2);
  EXPECT_EQ(calls, 0);
  Run(1);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace engine
