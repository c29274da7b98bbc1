/*
 * Drives a Player one frame at a time with Step and checks in what order component hooks, routines
 * and stage hooks run, and how the clocks move. The script components here note their calls in one
 * shared vector, and Take empties it, so an expectation covers just the calls since the previous
 * Take. Objects are made through GameObject::Create without naming a Player, and a second Player
 * cannot be built while one lives. Fixture tests therefore use the member player, while plain TEST
 * cases build their own and scope them with care.
 */
#include "platform/engine/player.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/application.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/ticks.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"

namespace engine {
namespace {

// One vector shared by all objects, so the order between components, routines and stage hooks can
// be compared directly. It outlives a single test: the fixture clears it in SetUp, and the plain
// TEST cases that read it clear it by hand.
std::vector<std::string> gCalls;

// Writes every hook it receives, prefixed with its object's name.
class Recorder : public ScriptBehaviour {
  ENGINE_SCRIPT(Recorder, ScriptBehaviour)

 public:
  // Update checks this before it notes anything, so a throwing update leaves no "Update" entry
  // behind.
  bool throwInUpdate = false;

 protected:
  void Note(const std::string& what) { gCalls.push_back(name() + ":" + what); }
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override {
    Note("Start");
    // Started from Start, which runs once, so nothing restarts these two routines if they are
    // stopped. In the first frame EachEndOfFrame already gets to write, while EachFrame writes
    // from the second frame on, because it waits for the next frame first.
    StartCoroutine(EachFrame());
    StartCoroutine(EachEndOfFrame());
  }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void Update() override {
    if (throwInUpdate) throw std::runtime_error("update failed");
    Note("Update");
  }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnPostRender() override { Note("OnPostRender"); }
  void OnDrawGui() override { Note("OnDrawGui"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void OnApplicationFocus(bool focus) override { Note(focus ? "Focus(true)" : "Focus(false)"); }
  void OnApplicationPause(bool pause) override { Note(pause ? "Pause(true)" : "Pause(false)"); }
  void OnApplicationQuit() override { Note("Quit"); }

  Routine EachFrame() {
    // The loop has no exit of its own; it ends when the engine stops the routine, for example when
    // its object is made inactive.
    for (;;) {
      co_await NextFrame{};
      Note("routine");
    }
  }
  Routine EachEndOfFrame() {
    for (;;) {
      co_await WaitForEndOfFrame();
      Note("EndOfFrame");
    }
  }
};
ENGINE_DEFINE_TYPE(Recorder, "Test.Scene.Recorder", "Test.SceneModule")

// Only Update: the mask keeps it out of every other pass.
class OnlyUpdate : public ScriptBehaviour {
  ENGINE_SCRIPT(OnlyUpdate, ScriptBehaviour)
 public:
  // Counted here rather than noted in gCalls, so these components can run beside others without
  // changing an expected call list.
  int updates = 0;

 private:
  void Update() override { ++updates; }
};
ENGINE_DEFINE_TYPE(OnlyUpdate, "Test.Scene.OnlyUpdate", "Test.SceneModule")

// Declared without ENGINE_SCRIPT: still updated.
class PlainDerived : public OnlyUpdate {
  // ENGINE_OBJECT in place of ENGINE_SCRIPT means no mask is worked out for this class.
  // CallbackMask then reports Callback::All instead of the base's Update alone, and that is what
  // lets the LateUpdate below be reached.
  ENGINE_OBJECT(PlainDerived, OnlyUpdate)
 public:
  int lates = 0;

 protected:
  void LateUpdate() override { ++lates; }
};
ENGINE_DEFINE_TYPE(PlainDerived, "Test.Scene.PlainDerived", "Test.SceneModule")

// Starts over frames: its start is a routine.
class SlowStart : public ScriptBehaviour {
  ENGINE_SCRIPT(SlowStart, ScriptBehaviour)
 protected:
  // The part before the co_await runs ahead of the first Update, the rest one frame later. The
  // frame number in the second entry shows that the counter has already moved on when routines
  // resume.
  Routine StartRoutine() override {
    gCalls.push_back("start begins");
    co_await NextFrame{};
    gCalls.push_back("start ends @" + std::to_string(Time::frameCount()));
  }
  void Update() override { gCalls.push_back("Update"); }
};
ENGINE_DEFINE_TYPE(SlowStart, "Test.Scene.SlowStart", "Test.SceneModule")

class PlayerTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, and the player member is constructed before SetUp,
  // so this drops entries from earlier tests as well as any made during construction.
  void SetUp() override { gCalls.clear(); }
  Player player;
};

std::vector<std::string> Take() { return std::exchange(gCalls, {}); }

TEST_F(PlayerTest, FrameOrderOverAFewFrames) {
  Ref<GameObject> go = GameObject::Create("a");
  // Awake and OnEnable run inside AddComponent, before any frame is stepped; Start waits for the
  // next Step.
  go->AddComponent<Recorder>();
  EXPECT_EQ(Take(), (std::vector<std::string>{"a:Awake", "a:OnEnable"}));

  // First frame: Start before the first Update; no fixed step before Start.
  player.Step(0.02f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"a:Start", "a:Update", "a:LateUpdate", "a:OnPostRender", "a:OnDrawGui",
                                              "a:EndOfFrame"}));
  player.Step(0.02f);
  std::vector<std::string> frame = {"a:FixedUpdate", "a:Update",  "a:routine",   "a:LateUpdate",
                                    "a:OnPostRender", "a:OnDrawGui", "a:EndOfFrame"};
  // A step of 0.02 now brings one FixedUpdate, and EachFrame resumes between Update and
  // LateUpdate.
  EXPECT_EQ(Take(), frame);
  player.Step(0.02f);
  EXPECT_EQ(Take(), frame);

  go->SetActive(false);
  EXPECT_EQ(Take(), (std::vector<std::string>{"a:OnDisable"}));
  player.Step(0.02f);
  EXPECT_TRUE(Take().empty());  // inactive: no per-frame calls, routines stopped

  go->SetActive(true);
  player.Step(0.02f);
  // Start does not run a second time after reactivation, so the routines it started stay gone:
  // neither "a:routine" nor "a:EndOfFrame" is in this list.
  EXPECT_EQ(Take(), (std::vector<std::string>{"a:OnEnable", "a:FixedUpdate", "a:Update", "a:LateUpdate",
                                              "a:OnPostRender", "a:OnDrawGui"}));
  // Destroy is deferred. The object stays live, receives one more complete frame of calls, and
  // gets OnDisable and OnDestroy at the end of that frame.
  Destroy(go);
  EXPECT_TRUE(go.Live());
  player.Step(0.02f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"a:FixedUpdate", "a:Update", "a:LateUpdate", "a:OnPostRender",
                                              "a:OnDrawGui", "a:OnDisable", "a:OnDestroy"}));
  EXPECT_FALSE(go.Live());
}

TEST_F(PlayerTest, UpdatesRunInCreationOrderAndSurviveAThrow) {
  LogCapture log;
  std::vector<Ref<Recorder>> rs;
  for (const char* n : {"a", "b", "c"}) rs.push_back(GameObject::Create(n)->AddComponent<Recorder>());
  rs[1]->throwInUpdate = true;
  player.Step(0.02f);
  std::vector<std::string> updates;
  for (auto& c : gCalls) {
    if (c.ends_with(":Update")) updates.push_back(c);
  }
  // The exception from b is caught for that one component, so c, which comes after it, is still
  // updated in the same frame.
  EXPECT_EQ(updates, (std::vector<std::string>{"a:Update", "c:Update"}));
  ASSERT_EQ(log.Count(LogType::Exception), 1);
  EXPECT_TRUE(log.Contains(LogType::Exception, "update failed"));
  // The logged stack must name the hook that threw, since the message alone does not say where it
  // came from.
  EXPECT_NE(log.Entries()[0].stack.find("Update"), std::string::npos);
}

TEST_F(PlayerTest, CallbackMaskChoosesThePasses) {
  auto only = GameObject::Create()->AddComponent<OnlyUpdate>();
  auto plain = GameObject::Create()->AddComponent<PlainDerived>();
  // The mask holds the hooks the class itself overrides, not those ScriptBehaviour merely
  // declares.
  EXPECT_EQ(only->CallbackMask(), Callback::Update);
  EXPECT_EQ(plain->CallbackMask(), Callback::All);
  player.Step(0.02f);
  player.Step(0.02f);
  EXPECT_EQ(only->updates, 2);
  EXPECT_EQ(plain->updates, 2);
  EXPECT_EQ(plain->lates, 2);
}

TEST_F(PlayerTest, DisabledBehaviourGetsNoFrameCallsAndStartsWhenEnabled) {
  auto r = GameObject::Create("a")->AddComponent<Recorder>();
  r->set_enabled(false);
  // Throws away Awake, OnEnable and OnDisable, which have already run by now, so the empty check
  // below is about the frame alone.
  Take();
  player.Step(0.02f);
  EXPECT_TRUE(Take().empty());
  r->set_enabled(true);
  EXPECT_EQ(Take(), (std::vector<std::string>{"a:OnEnable"}));
  player.Step(0.02f);
  auto calls = Take();
  ASSERT_FALSE(calls.empty());
  // Start was held back while the component was disabled and comes first in the frame after
  // enabling.
  EXPECT_EQ(calls[0], "a:Start");
}

TEST_F(PlayerTest, ComponentOnInactiveObjectWakesWhenActivated) {
  Ref<GameObject> parent = GameObject::Create("p");
  parent->SetActive(false);
  Ref<GameObject> child = GameObject::Create("c");
  // The child's own active flag is untouched; it counts as inactive only through its parent. That
  // is enough to hold back Awake when the component is added.
  child->transform()->SetParent(parent->transform());
  child->AddComponent<Recorder>();
  EXPECT_TRUE(Take().empty());  // not awake while inactive in the hierarchy
  parent->SetActive(true);
  EXPECT_EQ(Take(), (std::vector<std::string>{"c:Awake", "c:OnEnable"}));
  EXPECT_TRUE(child->activeInHierarchy());
}

TEST(PlayerClock, FixedStepsFollowScaledTime) {
  struct Case {
    float dt, scale;
    int steps;
  };
  // Fixed step 0.02; at most a third of a second is caught up in one frame.
  const Case cases[] = {{0.02f, 1, 1}, {0.01f, 1, 0}, {0.05f, 1, 2}, {0.1f, 0, 0}, {5.0f, 1, 17}};
  // Worked rows: 0.05 holds two steps of 0.02 with 0.01 left over, and scale 0 turns 0.1 into no
  // time at all. For 5.0 the answer is 17, because 17 steps make 0.34, the first multiple of 0.02
  // to reach a third of a second; uncapped it would be about 250.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dt);
    Player player;
    GameObject::Create("a")->AddComponent<Recorder>();
    // Without this frame the measured one would be the component's first, and no fixed step runs
    // before Start.
    player.Step(0.0f);  // Start runs; no time passes
    Time::set_timeScale(c.scale);
    gCalls.clear();
    player.Step(c.dt);
    int count = 0;
    for (auto& s : gCalls) count += s.ends_with("FixedUpdate");
    EXPECT_EQ(count, c.steps);
  }
  gCalls.clear();
}

TEST_F(PlayerTest, ApplicationNoticesReachComponents) {
  GameObject::Create("a")->AddComponent<Recorder>();
  Take();
  // Focus and pause notices arrive during the call itself; no frame has to be stepped.
  Application::SetFocused(false);
  Application::SetPaused(true);
  Application::SetPaused(true);  // no change, no notice
  EXPECT_EQ(Take(), (std::vector<std::string>{"a:Focus(false)", "a:Pause(true)"}));
  player.Quit();
  auto calls = Take();
  ASSERT_GE(calls.size(), 1u);
  EXPECT_EQ(calls[0], "a:Quit");
  EXPECT_EQ(calls.back(), "a:OnDestroy");  // shut-down destroys everything
  EXPECT_TRUE(player.isShutDown());
}

TEST_F(PlayerTest, TimeAndFrameCounter) {
  EXPECT_EQ(Time::frameCount(), 0);
  LogCapture log;
  // The hook calls Step while a frame is running. That call is refused with an error in the log,
  // and neither the frame counter nor the time moves for it.
  int id = player.AddStageHook(Player::Stage::Input, [this] { player.Step(1.0f); });  // no nested frames
  // A step that is not a number still counts as a frame but adds no time, so the clocks cannot be
  // poisoned by it.
  player.Step(std::nanf(""));
  player.RemoveStageHook(id);
  EXPECT_EQ(Time::frameCount(), 1);
  EXPECT_EQ(Time::time(), 0.0f);
  EXPECT_TRUE(log.Contains(LogType::Error, "inside a frame"));
  Time::set_timeScale(0.5f);
  // Two steps of 0.1 at scale 0.5 give a delta of 0.05 and a scaled time of 0.1, while unscaled
  // time reaches 0.2. The counter goes from 1 to 3.
  player.Step(0.1f);
  player.Step(0.1f);
  EXPECT_EQ(Time::frameCount(), 3);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.05f);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.1f);
  EXPECT_FLOAT_EQ(Time::time(), 0.1f);
  EXPECT_FLOAT_EQ(Time::unscaledTime(), 0.2f);
  // Adding 0.0 makes the expected value a double that still holds the float 0.2f. Two steps of
  // 0.1f add up to exactly that, whereas the double literal 0.2 would differ.
  EXPECT_DOUBLE_EQ(Time::realtimeSinceStartup(), 0.2f + 0.0);
}

TEST_F(PlayerTest, AStartRoutineRunsOverFrames) {
  GameObject::Create("a")->AddComponent<SlowStart>();
  EXPECT_EQ(SlowStart::StaticType().Name(), "SlowStart");
  player.Step(0.02f);
  player.Step(0.02f);
  // Update does not wait for the routine to end, as with any routine.
  EXPECT_EQ(Take(), (std::vector<std::string>{"start begins", "Update", "Update", "start ends @2"}));
}

TEST(PlayerRealTime, RunsTheGivenFramesThenQuits) {
  {
  // The inner block ends this Player before the second one below is constructed; both alive at
  // once would throw.
  Player player;
  GameObject::Create("a")->AddComponent<Recorder>();
  gCalls.clear();
  // No target rate: no pacing, so nothing waits.
  EXPECT_EQ(player.RunRealTime(0, 3), 3);
  EXPECT_EQ(Time::frameCount(), 3);
  EXPECT_TRUE(player.isShutDown());
  EXPECT_TRUE(Application::hasQuit());
  int updates = 0;
  for (auto& c : gCalls) updates += c == "a:Update";
  EXPECT_EQ(updates, 3);
  EXPECT_EQ(gCalls.back(), "a:OnDestroy");
  player.Step(0.02f);  // nothing after shut-down
  EXPECT_EQ(Time::frameCount(), 3);
  }
  Player second;
  int asked = 0;
  // With -1 the frame count sets no limit and the callback decides. It is asked before each frame:
  // the answers for 1 and 2 are false, the third is true, so two frames run.
  EXPECT_EQ(second.RunRealTime(0, -1, [&asked] { return ++asked > 2; }), 2);
  gCalls.clear();
}

TEST(PlayerLife, OnlyOneAtATimeAndEachStartsClean) {
  {
    Player first;
    // The constructor throws while another Player is alive, and the first one must remain usable
    // afterwards.
    EXPECT_THROW(Player second, std::logic_error);
    GameObject::Create("left over");
    first.Step(0.5f);
  }
  Player next;
  EXPECT_EQ(Time::frameCount(), 0);
  EXPECT_FALSE(GameObject::Find("left over"));
}

TEST_F(PlayerTest, StageHooksRunAtTheirPoint) {
  std::vector<std::string> seen;
  auto r = GameObject::Create("a")->AddComponent<Recorder>();
  player.Step(0.02f);
  Take();
  int id = 0;
  for (auto stage : {Player::Stage::Input, Player::Stage::PreRender, Player::Stage::Gui, Player::Stage::EndOfFrame,
                     Player::Stage::FrameEnd}) {
    // The digit is the enumerator's value, from 0 for Input to 4 for FrameEnd. Each pass
    // overwrites id, so after the loop it names the FrameEnd hook, the one removed below.
    id = player.AddStageHook(stage, [stage] { gCalls.push_back("hook" + std::to_string(static_cast<int>(stage))); });
  }
  // Each GUI pass runs the stage hook and then OnDrawGui, so with two passes the pair appears
  // twice.
  player.set_guiPassCount(2);
  player.Step(0.02f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"hook0", "a:FixedUpdate", "a:Update", "a:routine", "a:LateUpdate",
                                              "hook1", "a:OnPostRender", "hook2", "a:OnDrawGui", "hook2", "a:OnDrawGui",
                                              "a:EndOfFrame", "hook3", "hook4"}));
  player.RemoveStageHook(id);
  player.Step(0.02f);
  EXPECT_EQ(Take().back(), "hook3");
}

TEST_F(PlayerTest, AfterUpdateHooksSeeEveryUpdateBeforeRoutinesResume) {
  auto a = GameObject::Create("a")->AddComponent<Recorder>();
  player.Step(0.02f);
  Take();
  player.AddStageHook(Player::Stage::AfterUpdate, [] { gCalls.push_back("after"); });
  auto b = GameObject::Create("b")->AddComponent<Recorder>();
  player.Step(0.02f);
  std::vector<std::string> got = Take();
  // Gives the index of the first match, or the size of the list when there is none. The assertion
  // below rules out the second case for "after", as otherwise the checks that updates come before
  // it could pass without the hook having run.
  auto at = [&](const std::string& what) { return std::find(got.begin(), got.end(), what) - got.begin(); };
  ASSERT_LT(at("after"), static_cast<long>(got.size()));
  EXPECT_LT(at("a:Update"), at("after"));
  EXPECT_LT(at("b:Update"), at("after"));  // created after the hook, still updated before it
  EXPECT_LT(at("after"), at("a:routine"));
  EXPECT_LT(at("after"), at("a:LateUpdate"));
}

TEST_F(PlayerTest, LatePreRenderHooksFollowPreRenderHooksAddedLater) {
  std::vector<std::string> seen;
  // Added in the reverse of the expected order, so registration order alone could not give the
  // right result.
  player.AddStageHook(Player::Stage::LatePreRender, [&] { seen.push_back("late"); });
  player.AddStageHook(Player::Stage::PreRender, [&] { seen.push_back("pre"); });
  player.AddStageHook(Player::Stage::Gui, [&] { seen.push_back("gui"); });
  player.Step(0.02f);
  EXPECT_EQ(seen, (std::vector<std::string>{"pre", "late", "gui"}));
}

TEST_F(PlayerTest, LateInputHooksFollowInputHooksAddedLater) {
  std::vector<std::string> seen;
  player.AddStageHook(Player::Stage::LateInput, [&] { seen.push_back("late input"); });
  player.AddStageHook(Player::Stage::Input, [&] { seen.push_back("input"); });
  player.AddStageHook(Player::Stage::PreRender, [&] { seen.push_back("pre"); });
  player.Step(0.02f);
  EXPECT_EQ(seen, (std::vector<std::string>{"input", "late input", "pre"}));
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// Written by its OnDestroy, which runs while the Player shuts down.
bool gPlayingAtDestroy = false;
class PlayingProbe : public ScriptBehaviour {
  ENGINE_SCRIPT(PlayingProbe, ScriptBehaviour)

 protected:
  void OnDestroy() override { gPlayingAtDestroy = Application::isPlaying(); }
};
ENGINE_DEFINE_TYPE(PlayingProbe, "Test.Scene.PlayingProbe", "Test.SceneModule")

TEST(PlayerLife, ApplicationIsPlayingWhileAPlayerRunsIncludingItsLastHooks) {
  EXPECT_FALSE(Application::isPlaying());
  {
    Player player;
    EXPECT_TRUE(Application::isPlaying());
    GameObject::Create("probe")->AddComponent<PlayingProbe>();
    player.Step(0.02f);
    // Reset just before Shutdown, so a true value afterwards can only come from OnDestroy running
    // while the application still counts as playing.
    gPlayingAtDestroy = false;
    player.Shutdown();
    EXPECT_TRUE(gPlayingAtDestroy);
    EXPECT_FALSE(Application::isPlaying());
  }
  EXPECT_FALSE(Application::isPlaying());
}

TEST(PlayerClock, RealtimeNowMovesInsideAFrameWithTheTickSource) {
  ManualTicks ticks;
  // Declared before the Player, so it is destroyed after it and the manual ticks stay in place for
  // the Player's whole life.
  ScopedTickSource scope(ticks);
  Player player;
  std::vector<double> reads;
  player.AddStageHook(Player::Stage::PreRender, [&] {
    reads.push_back(Time::realtimeNow());
    ticks.Advance(40 * kTicksPerMillisecond);  // work that took 40 ms
    reads.push_back(Time::realtimeNow());
  });
  player.Step(0.016f);
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_DOUBLE_EQ(reads[0], 0.0);
  EXPECT_DOUBLE_EQ(reads[1] - reads[0], 0.04);
  // The stepped clocks did not move inside the frame and do not follow the ticks.
  EXPECT_FLOAT_EQ(static_cast<float>(Time::realtimeSinceStartup()), 0.016f);
  ticks.Advance(10 * kTicksPerMillisecond);
  player.Step(0.5f);
  ASSERT_EQ(reads.size(), 4u);
  // 40 ms inside the first frame plus 10 ms between frames make 0.05. The step sizes 0.016 and 0.5
  // have no part in it.
  EXPECT_DOUBLE_EQ(reads[2], 0.05);
}

}  // namespace
}  // namespace engine
