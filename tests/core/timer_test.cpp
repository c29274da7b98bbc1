#include "core/timer.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/time.h"

namespace orlith {
namespace {

using engine::Ref;

// Runs a hook in its per-frame update, to schedule from inside a frame.
class Driver : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(Driver, engine::ScriptBehaviour)
 public:
  std::function<void()> onUpdate;
  void Hit() { ++hits; }
  int hits = 0;

 protected:
  void Update() override {
    if (onUpdate) onUpdate();
  }
};
ENGINE_DEFINE_TYPE(Driver, "Test.Timer.Driver", "Test.CoreModule")

// A named recorder: each call notes the frame (or a tag) it ran in.
struct Probe {
  std::vector<int> frames;
  std::vector<std::string> notes;
  void Frame() { frames.push_back(engine::Time::frameCount()); }
  void Note(std::string s) { notes.push_back(std::move(s)); }
  void Pair(int a, std::string b) { notes.push_back(std::to_string(a) + b); }
  void Fail() { throw std::runtime_error("probe failed"); }
};

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override { Timer::Reset(); }
  void TearDown() override { Timer::Reset(); }
  // 0.125 s is exact in binary, so due times compare exactly.
  void Steps(int n, float dt = 0.125f) {
    for (int i = 0; i < n; ++i) player.Step(dt);
  }
  Callback<void()> frame{&probe, &Probe::Frame};

  engine::Player player;
  engine::LogCapture log;
  Probe probe;
};

TEST_F(TimerTest, ZeroOrNegativeDelayCallsAtOnceAndRaisesToTheCaller) {
  for (float delay : {0.0f, -1.0f}) {
    SCOPED_TRACE(delay);
    probe.frames.clear();
    Timer::Once(frame, delay);
    EXPECT_EQ(probe.frames.size(), 1u);
    EXPECT_FALSE(Timer::Contains(frame));
    Timer::FrameOnce(frame, static_cast<int>(delay));
    EXPECT_EQ(probe.frames.size(), 2u);
  }
  Callback<void()> fail(&probe, &Probe::Fail);
  EXPECT_THROW(Timer::Once(fail, 0), std::runtime_error);
  EXPECT_EQ(Timer::LooperLog(), "None");
}

TEST_F(TimerTest, FrameTimersCountFramesFromTheSchedulingFrame) {
  Ref<Driver> d = engine::GameObject::Create("d")->AddComponent<Driver>();
  Probe loop;
  d->onUpdate = [&] {
    if (engine::Time::frameCount() == 3) {
      Timer::FrameOnce(frame, 1);
      Timer::FrameLoop(Callback<void()>(&loop, &Probe::Frame), 2);
    }
  };
  Steps(10);
  EXPECT_EQ(probe.frames, std::vector<int>{4});
  EXPECT_EQ(loop.frames, (std::vector<int>{5, 7, 9}));
}

TEST_F(TimerTest, SecondsAreRealTimeWhateverTheTimeScale) {
  engine::Time::set_timeScale(0);
  Timer::Once(frame, 0.25f);
  Steps(1);
  EXPECT_TRUE(probe.frames.empty());
  Steps(1);
  EXPECT_EQ(probe.frames, std::vector<int>{2});
  engine::Time::set_timeScale(1);
}

TEST_F(TimerTest, CoverBeforeReplacesAndRestartsTheDueTime) {
  Timer::Once(frame, 1.5f);
  Steps(8);  // 1 s
  Timer::Once(frame, 1.5f);
  EXPECT_EQ(Timer::LooperLog().find(','), Timer::LooperLog().size() - 1);  // one record
  Steps(11);  // 1.375 s after the second scheduling
  EXPECT_TRUE(probe.frames.empty());
  Steps(1);
  EXPECT_EQ(probe.frames, std::vector<int>{20});
}

TEST_F(TimerTest, WithoutCoverBeforeBothRunAndClearReachesOnlyTheLater) {
  Timer::Once(frame, 1.0f, false);
  Timer::Once(frame, 1.5f, false);
  EXPECT_TRUE(Timer::Clear(frame));  // the later record only
  Steps(20);
  EXPECT_EQ(probe.frames, std::vector<int>{8});

  // Two live records: the later one stays on record after the first has run.
  probe.frames.clear();
  Timer::Once(frame, 0.5f, false);
  Timer::Once(frame, 1.0f, false);
  Steps(4);
  EXPECT_EQ(probe.frames, std::vector<int>{24});
  EXPECT_TRUE(Timer::Contains(frame));
  EXPECT_TRUE(Timer::Clear(frame));
  Steps(4);
  EXPECT_EQ(probe.frames, std::vector<int>{24});
}

TEST(TimerCatchUp, LateRepeatingCallsCatchUpOrDropPeriods) {
  struct Case {
    const char* name;
    bool jump;
    float late;  // seconds past the due time at the pass
    int calls;
    float nextDue;  // seconds from start-up
  };
  // Due at 1 s; the pass comes at 1 + late.
  const Case cases[] = {
      {"drop", false, 3.5f, 1, 5},
      {"jump", true, 3.5f, 4, 5},
      {"jump too far behind", true, 60.5f, 1, 62},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Timer::Reset();
    engine::Player fresh;  // real time from 0
    fresh.Step(0);
    int calls = 0;
    Callback<void()> f([&calls] { ++calls; });
    Timer::Loop(f, 1.0f, true, c.jump);
    fresh.Step(0);  // the timer components start
    fresh.Step(1 + c.late);
    EXPECT_EQ(calls, c.calls);
    calls = 0;
    const float now = 1 + c.late;
    fresh.Step(c.nextDue - now - 0.01f);
    EXPECT_EQ(calls, 0);
    fresh.Step(0.02f);
    EXPECT_EQ(calls, 1);
    Timer::Reset();
  }
}

TEST_F(TimerTest, SelfSchedulingOneShotRunsOncePerDelay) {
  Callback<void()> self;
  self = Callback<void()>(&probe, [&] {
    probe.Frame();
    EXPECT_FALSE(Timer::Contains(self));  // spent before its own call
    Timer::FrameOnce(self, 2);
  });
  Timer::FrameOnce(self, 2);
  Steps(7);
  EXPECT_EQ(probe.frames, (std::vector<int>{2, 4, 6}));
}

TEST_F(TimerTest, RescheduleFromInsideARepeatingCallKeepsTheComputedDueTime) {
  int calls = 0;
  Callback<void()> f;
  f = Callback<void()>(&probe, [&] {
    probe.Frame();
    if (++calls == 1) Timer::FrameLoop(f, 5);  // new period; due time from the old one
  });
  Timer::FrameLoop(f, 2);
  Steps(13);
  EXPECT_EQ(probe.frames, (std::vector<int>{2, 4, 9}));
}

TEST_F(TimerTest, ClearFromInsideItsOwnCall) {
  struct Case {
    const char* name;
    bool jump;
    int wantCalls;
  };
  const Case cases[] = {{"plain", false, 1}, {"catch-up skipped", true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Timer::Reset();
    int calls = 0;
    bool cleared = false;
    Callback<void()> f;
    f = Callback<void()>(&calls, [&] {
      ++calls;
      cleared = Timer::Clear(f);
    });
    Timer::Loop(f, 0.1f, true, c.jump);
    player.Step(0.55f);  // five periods late
    EXPECT_TRUE(cleared);
    Steps(5);
    EXPECT_EQ(calls, c.wantCalls);
  }
}

TEST_F(TimerTest, DueRecordsRunNewestFirstAndAReplacedOneKeepsItsPlace) {
  Callback<void(std::string)> note(&probe, &Probe::Note);
  Callback<void(int, std::string)> pair(&probe, &Probe::Pair);
  Timer::FrameOnce(note, "a", 1);
  Timer::FrameOnce(pair, 1, "b", 1);
  Timer::FrameOnce(note, "c", 1);  // replaces "a" in place
  Steps(2);
  EXPECT_EQ(probe.notes, (std::vector<std::string>{"1b", "c"}));
}

int gFreeCalls = 0;
void FreeTick() { ++gFreeCalls; }

// A target seen through its second base has another address than the object.
struct Base1 {
  virtual ~Base1() = default;
};
struct Base2 {
  virtual ~Base2() = default;
  int pad = 0;
};
struct Both : Base1, Base2 {
  std::vector<int> frames;
  void Frame() { frames.push_back(engine::Time::frameCount()); }
};

TEST_F(TimerTest, ClearAllCancelsOnlyTheTargetsTimedCalls) {
  Probe other;
  Both both;
  gFreeCalls = 0;
  Callback<void()> note(&probe, [this] { probe.Note("later"); });
  Callback<void()> otherFrame(&other, &Probe::Frame);
  Callback<void()> bothFrame(&both, &Both::Frame);
  Callback<void()> free(&FreeTick);
  Timer::FrameOnce(frame, 1);
  Timer::FrameOnce(frame, 2, false);  // a second record of the same callback
  Timer::FrameLoop(Callback<void()>(&probe, [this] { probe.Note("loop"); }), 1);
  Timer::CallLater(note);  // a next-frame call is not a timed one
  Timer::FrameLoop(otherFrame, 2);
  Timer::FrameLoop(bothFrame, 2);
  Timer::FrameOnce(free, 1);

  Timer::ClearAll(nullptr);
  EXPECT_TRUE(Timer::Contains(frame));
  int unrelated = 0;
  Timer::ClearAll(&unrelated);
  EXPECT_TRUE(Timer::Contains(frame));
  Timer::ClearAll(&probe);
  EXPECT_FALSE(Timer::Contains(frame));
  Timer::ClearAll(static_cast<Base2*>(&both));
  EXPECT_FALSE(Timer::Contains(bothFrame));

  Steps(4);
  EXPECT_TRUE(probe.frames.empty());
  EXPECT_EQ(probe.notes, std::vector<std::string>{"later"});
  EXPECT_TRUE(both.frames.empty());
  EXPECT_EQ(other.frames, (std::vector<int>{2, 4}));
  EXPECT_EQ(gFreeCalls, 1);
  EXPECT_TRUE(Timer::Contains(otherFrame));
}

TEST_F(TimerTest, RunTimerRunsOnceAndEndsARepeatingCall) {
  Timer::FrameLoop(frame, 3);
  Timer::RunTimer(frame);
  EXPECT_EQ(probe.frames, std::vector<int>{0});
  EXPECT_FALSE(Timer::Contains(frame));
  Steps(7);
  EXPECT_EQ(probe.frames, std::vector<int>{0});
}

TEST_F(TimerTest, FailuresAreLoggedAndThePassGoesOn) {
  Callback<void()> fail(&probe, &Probe::Fail);
  Timer::FrameOnce(frame, 1);
  Timer::FrameLoop(fail, 1);
  Steps(3);
  EXPECT_EQ(probe.frames, std::vector<int>{1});  // ran after the failing record
  EXPECT_EQ(log.Count(engine::LogType::Exception), 3);
  EXPECT_TRUE(Timer::Contains(fail));  // a repeating call keeps its schedule
}

TEST_F(TimerTest, DestroyedTargetsAreNeverCalled) {
  Ref<Driver> once = engine::GameObject::Create("once")->AddComponent<Driver>();
  Ref<Driver> loop = engine::GameObject::Create("loop")->AddComponent<Driver>();
  Callback<void()> onceHit(once.Get(), &Driver::Hit);
  Callback<void()> loopHit(loop.Get(), &Driver::Hit);
  Timer::FrameOnce(onceHit, 1);
  Timer::FrameLoop(loopHit, 1);
  Timer::CallLater(onceHit);
  Steps(1);
  EXPECT_EQ(loop->hits, 1);
  EXPECT_EQ(once->hits, 2);
  engine::DestroyImmediate(once->gameObject());
  engine::DestroyImmediate(loop->gameObject());
  Timer::FrameOnce(onceHit, 1);
  Steps(3);
  EXPECT_EQ(once.Raw()->hits, 2);  // the next-frame call and the first one-shot
  EXPECT_EQ(loop.Raw()->hits, 1);
  EXPECT_FALSE(Timer::Contains(loopHit));
  EXPECT_FALSE(Timer::Contains(onceHit));
}

TEST_F(TimerTest, NextFrameCallsAreIdempotentAndKeepTheirFirstArguments) {
  Callback<void(std::string)> note(&probe, &Probe::Note);
  Timer::CallLater(note, "first");
  Timer::CallLater(note, "second");
  player.Step(0.1f);
  EXPECT_EQ(probe.notes, std::vector<std::string>{"first"});
  player.Step(0.1f);
  EXPECT_EQ(probe.notes.size(), 1u);
}

TEST_F(TimerTest, NextFrameCallsRunAfterTheUpdatesOfTheSameFrame) {
  Timer::CallLater(frame);  // makes the component before the frames
  Steps(1);
  Ref<Driver> d = engine::GameObject::Create("d")->AddComponent<Driver>();
  d->onUpdate = [&] {
    if (engine::Time::frameCount() == 3) Timer::CallLater(frame);
  };
  Steps(3);
  EXPECT_EQ(probe.frames, (std::vector<int>{1, 3}));
}

TEST_F(TimerTest, SchedulingFromInsideTheNextFramePass) {
  Probe later;
  Callback<void()> laterFrame(&later, &Probe::Frame);
  Probe cancelled;
  Callback<void()> cancelledFrame(&cancelled, &Probe::Frame);
  Callback<void()> self;
  self = Callback<void()>(&probe, [&] {
    probe.Frame();
    if (probe.frames.size() == 1) {
      Timer::CallLater(laterFrame);
      Timer::CallLater(cancelledFrame);
      Timer::ClearLater(cancelledFrame);
    }
    if (probe.frames.size() < 3) Timer::CallLater(self);  // once per frame
  });
  Timer::CallLater(self);
  Steps(5);
  EXPECT_EQ(probe.frames, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(later.frames, std::vector<int>{2});
  EXPECT_TRUE(cancelled.frames.empty());
}

TEST_F(TimerTest, RunLaterAndClearLater) {
  Callback<void(std::string)> note(&probe, &Probe::Note);
  Timer::CallLater(note, "now");
  Timer::RunLater(note);
  EXPECT_EQ(probe.notes, std::vector<std::string>{"now"});
  Timer::CallLater(note, "never");
  Timer::ClearLater(note);
  Steps(2);
  EXPECT_EQ(probe.notes, std::vector<std::string>{"now"});
  // Running from inside the pass takes out a call the loop has not reached.
  Callback<void()> first(&probe, [&] { Timer::RunLater(note); });
  Timer::CallLater(first);
  Timer::CallLater(note, "pulled");
  Steps(1);
  EXPECT_EQ(probe.notes, (std::vector<std::string>{"now", "pulled"}));
}

TEST_F(TimerTest, SlotLimits) {
  std::vector<Callback<void()>> many;
  std::vector<int> targets(1025);
  for (int& t : targets) many.emplace_back(&t, [] {});
  for (int i = 0; i < 1024; ++i) Timer::Once(many[i], 10);
  const std::string before = Timer::LooperLog();
  try {
    Timer::Once(many[1024], 10);
    FAIL() << "no overflow";
  } catch (const std::overflow_error& e) {
    EXPECT_STREQ(e.what(), "Timer");
  }
  EXPECT_EQ(Timer::LooperLog(), before);
  EXPECT_FALSE(Timer::Contains(many[1024]));
  // Cancelled records count until the next pass unlinks them.
  EXPECT_TRUE(Timer::Clear(many[0]));
  EXPECT_THROW(Timer::Once(many[1024], 10), std::overflow_error);
  Steps(1);
  Timer::Once(many[1024], 10);
  EXPECT_TRUE(Timer::Contains(many[1024]));

  for (int i = 0; i < 1024; ++i) Timer::CallLater(many[i]);
  try {
    Timer::CallLater(many[1024]);
    FAIL() << "no overflow";
  } catch (const std::overflow_error& e) {
    EXPECT_STREQ(e.what(), "CallLater");
  }
}

TEST_F(TimerTest, LooperLogListsLinkedRecords) {
  EXPECT_EQ(Timer::LooperLog(), "None");
  Timer::FrameOnce(frame, 5);
  const std::string one = Timer::LooperLog();
  EXPECT_EQ(one.rfind("0=", 0), 0u);
  EXPECT_NE(one.find("Probe"), std::string::npos);
  EXPECT_EQ(one.back(), ',');
  Timer::Clear(frame);
  EXPECT_EQ(Timer::LooperLog(), "0=,");
  Steps(1);
  EXPECT_EQ(Timer::LooperLog(), "None");
}

TEST_F(TimerTest, HiddenObjectAndComponents) {
  Timer::CallLater(frame);
  Timer::FrameOnce(frame, 1);
  Ref<engine::GameObject> hidden = engine::GameObject::Find("_Timer_");
  ASSERT_TRUE(hidden);
  EXPECT_EQ(hidden->hideFlags(), 61u);
  EXPECT_EQ(hidden->scene()->name(), "DontDestroyOnLoad");
  Ref<Timer::Looper> looper = hidden->GetComponent<Timer::Looper>();
  Ref<Timer::Later> later = hidden->GetComponent<Timer::Later>();
  Steps(3);
  EXPECT_FALSE(looper->enabled());  // idle
  EXPECT_FALSE(later->enabled());

  // A stray second component destroys itself; one destroyed from outside is replaced.
  Ref<Timer::Looper> stray = Timer::AddCmp<Timer::Looper>();
  Steps(2);
  EXPECT_FALSE(stray.Live());
  engine::Destroy(looper);
  Steps(1);
  Timer::FrameOnce(frame, 1);
  Steps(2);
  EXPECT_EQ(probe.frames.size(), 3u);
}

TEST_F(TimerTest, RoutinesRunOnTheHiddenHost) {
  Timer::StopAllCoroutines();  // nothing started yet: no effect
  int resumed = 0;
  auto routine = [&]() -> engine::Routine {
    for (;;) {
      co_await engine::NextFrame{};
      ++resumed;
    }
  };
  engine::RoutineHandle h = Timer::StartCoroutine(routine());
  Steps(3);
  EXPECT_EQ(resumed, 3);
  Timer::StopCoroutine(h);
  Steps(2);
  EXPECT_EQ(resumed, 3);
}

}  // namespace
}  // namespace orlith
