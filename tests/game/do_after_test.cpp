// DoAfter stepped frame by frame: when it acts under each counter and time choice,
// each work's effect and its own removal, and the statics from real Lua.
#include "game/effects/do_after.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/canvas/rect_transform.h"
#include "platform/engine/particle_system.h"
#include "platform/engine/reflection.h"
#include "platform/engine/time.h"
#include "tests/game/game_fixture.h"
#include "ui/graphics/ui_particle.h"

namespace orlith {

// Counts the messages it is sent.
class MessageCounter final : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(MessageCounter, engine::ScriptBehaviour)

 public:
  // Called by its registered name, not directly: the string "Hit" in the reflection table is what
  // the tests pass as DoAfter's `param`.
  void Hit() { ++hits; }
  int hits = 0;
};

ENGINE_DEFINE_TYPE(MessageCounter, "DoAfterTest.MessageCounter", "Game")
ENGINE_REFLECT(MessageCounter) { r.Method("Hit", &MessageCounter::Hit); }

namespace {

using Work = DoAfter::Work;

// Each test puts DoAfter components on objects and steps `player_` by hand to see on which frame
// they act. The time scale is static, so it is set back to 1 before the base class tears down.
// Only the last test starts the Lua side.
class DoAfterTest : public test::GameTest {
 protected:
  void TearDown() override {
    engine::Time::set_timeScale(1);
    GameTest::TearDown();
  }
};

// The counters are checked before they are reduced, so the action comes one step after they run
// out: 0.5 s in steps of 0.125 takes four steps and acts on the fifth, and three waiting frames
// act on the fourth.
TEST_F(DoAfterTest, ActsOnTheFirstStepThatFindsBothCountersUsedUp) {
  struct Case {
    int waitFrame;
    float time, dt, scale;
    bool ignoreTimeScale;
    int actingFrame;  // 0: never within 40 frames
  };
  // Time starts to run only once the frames are used up. In the last case frames 1 and 2 are
  // waited, frame 3 takes off 0.125 x 2 = 0.25, and frame 4 acts; if both ran together it would
  // act on frame 3. The steps of 0.125 are exact in binary, so rounding cannot shift a result by a
  // frame.
  const Case cases[] = {
      {0, 0.5f, 0.125f, 0, true, 5},   // real time moves while the game is paused
      {0, 0.5f, 0.125f, 0, false, 0},  // scaled time does not
      {0, 0.5f, 0.125f, 1, false, 5},
      {3, 0, 0.02f, 1, true, 4},
      {2, 0.25f, 0.125f, 2, false, 4},  // two frames, then one scaled step of 0.25
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.waitFrame << " " << c.time << " " << c.dt << " " << c.scale << " "
                                    << c.ignoreTimeScale);
    engine::Time::set_timeScale(c.scale);
    engine::Ref<engine::GameObject> go = engine::GameObject::Create("fx");
    engine::Ref<DoAfter> after = go->AddComponent<DoAfter>();
    // Hiding the object is used as the signal, because activeSelf can be read after each step
    // without any further helper.
    after->work = Work::InActive;
    after->waitFrame = c.waitFrame;
    after->time = c.time;
    after->ignoreTimeScale = c.ignoreTimeScale;
    int acted = 0;
    // The loop stops at the first frame that acts, and 40 frames bound the case that is expected
    // not to act at all.
    for (int frame = 1; frame <= 40 && !acted; ++frame) {
      player_.Step(c.dt);
      if (!go->activeSelf()) acted = frame;
    }
    EXPECT_EQ(acted, c.actingFrame);
    if (acted) {
      player_.Step(c.dt);
      EXPECT_FALSE(after.Live()) << "it outlived its action";
    }
    // The object is removed at once, so that nothing from this case is still being stepped in the
    // next one.
    engine::DestroyImmediate(go.Get());
  }
}

TEST_F(DoAfterTest, TimeZeroActsWithinTheCallAndDestructWaitsForTheFrameEnd) {
  engine::Ref<engine::GameObject> hidden = engine::GameObject::Create("hidden");
  hidden->SetActive(false);
  DoAfter::Do(hidden, Work::Active);
  // No step has run yet, so the object can only have been shown inside the call itself.
  EXPECT_TRUE(hidden->activeSelf());

  engine::Ref<engine::GameObject> doomed = engine::GameObject::Create("doomed");
  DoAfter::Destroy(doomed);
  EXPECT_TRUE(doomed.Live()) << "destruction is deferred to the end of the frame";
  player_.Step(0.02f);
  EXPECT_FALSE(doomed.Live());

  DoAfter::Destroy(engine::Ref<engine::GameObject>());  // a missing object: nothing
}

// Two components share the object here: one that has already hidden it and awaits removal, and one
// that still has its message to send. If the first acted again, the object would be hidden after
// the step.
TEST_F(DoAfterTest, AnActedComponentWaitingForItsRemovalDoesNotActAgain) {
  engine::Ref<engine::GameObject> go = engine::GameObject::Create("fx");
  engine::Ref<MessageCounter> counter = go->AddComponent<MessageCounter>();
  DoAfter::Do(go, Work::InActive);
  go->SetActive(true);  // shown again in the same frame, before the frame's updates
  engine::Ref<DoAfter> send = go->AddComponent<DoAfter>();
  send->work = Work::SendMessage;
  send->param = "Hit";
  player_.Step(0.02f);
  EXPECT_TRUE(go->activeSelf());
  // The hit proves that the object's components really were updated in that frame; without it, the
  // object staying visible would prove nothing.
  EXPECT_EQ(counter->hits, 1);
}

// The counters are left at their defaults, so the first step both acts and removes the component.
// The value 9 lies outside the five works, 0 to 4: it has no effect on the object, but the
// component is still removed rather than left waiting.
TEST_F(DoAfterTest, EveryWorkButDestructRemovesTheComponentAndKeepsTheObject) {
  struct Case {
    Work work;
    std::string param;
    int hits;
  };
  const Case cases[] = {
      {Work::SendMessage, "Hit", 1},
      {Work::SendMessage, "", 0},  // nothing sent, still removed
      {static_cast<Work>(9), "Hit", 0},
      {Work::StopParticle, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.work));
    engine::Ref<engine::GameObject> go = engine::GameObject::Create("fx");
    engine::Ref<MessageCounter> counter = go->AddComponent<MessageCounter>();
    engine::Ref<DoAfter> after = go->AddComponent<DoAfter>();
    after->work = c.work;
    after->param = c.param;
    player_.Step(0.02f);
    EXPECT_EQ(counter->hits, c.hits);
    EXPECT_TRUE(go.Live());
    EXPECT_TRUE(go->activeSelf());
    EXPECT_FALSE(after.Live());
    engine::DestroyImmediate(go.Get());
  }
}

TEST_F(DoAfterTest, StopParticleReachesTheObjectAndInactiveDescendants) {
  engine::Ref<engine::GameObject> root = engine::GameObject::Create("fx");
  engine::Ref<engine::GameObject> child = engine::GameObject::Create("child");
  child->transform()->SetParent(root->transform(), false);
  engine::Ref<engine::GameObject> canvasChild = engine::GameObject::Create("sparks");
  // The RectTransform is added before the object is parented, and the UIParticle goes on that
  // canvas object. The tree therefore mixes both particle kinds under one root.
  canvasChild->AddComponent<canvas::RectTransform>();
  canvasChild->transform()->SetParent(child->transform(), false);

  engine::ParticleSystem* own = root->AddComponent<engine::ParticleSystem>().Get();
  engine::ParticleSystem* inner = child->AddComponent<engine::ParticleSystem>().Get();
  UIParticle* sparks = canvasChild->AddComponent<UIParticle>().Get();
  own->Play(false);
  inner->Play(false);
  sparks->Play(false);
  // Hiding `child` also takes `sparks` below it out of the active hierarchy, so two of the three
  // systems can be found only by a search that includes inactive objects.
  child->SetActive(false);
  // Hiding the child must not have stopped anything by itself, or the checks after StopParticle
  // would pass without it doing any work.
  ASSERT_FALSE(own->isStopped());
  ASSERT_FALSE(inner->isStopped());
  ASSERT_FALSE(sparks->isStopped());

  DoAfter::StopParticle(root);
  EXPECT_TRUE(own->isStopped());
  EXPECT_TRUE(inner->isStopped());
  EXPECT_TRUE(sparks->isStopped());
  player_.Step(0.02f);
  EXPECT_FALSE(root->GetComponent<DoAfter>().Live());
}

TEST_F(DoAfterTest, ScriptsReachTheStaticsFieldsAndWorks) {
  StartWithEntry("");
  engine::Ref<engine::GameObject> go = engine::GameObject::Create("fx");
  engine::Ref<MessageCounter> counter = go->AddComponent<MessageCounter>();
  SetGlobal("go", go.Get());
  // The five values are joined into one string, which pins each work's number: Destruct 0,
  // StopParticle 1, Active 2, InActive 3 and SendMessage 4. Scripts see them as plain numbers, so
  // the probe below starts with 4.
  EXPECT_EQ(Eval("DoAfter.Work.Destruct .. DoAfter.Work.StopParticle .. DoAfter.Work.Active .. "
                 "DoAfter.Work.InActive .. DoAfter.Work.SendMessage"),
            "01234");

  // Fields are read and written from scripts; the work then runs at its time.
  Run("local d = go:AddComponent('DoAfter') d.work = DoAfter.Work.SendMessage d.param = 'Hit' d.waitFrame = 1 "
      "d.time = 0.05 d.ignoreTimeScale = false "
      "probe = tostring(d.work) .. d.param .. d.waitFrame .. tostring(d.ignoreTimeScale)");
  EXPECT_EQ(Global("probe"), "4Hit1false");
  // Three steps are needed: the first uses up the waiting frame, the second the 0.05 s, and the
  // third sends the message.
  for (int i = 0; i < 3; ++i) player_.Step(0.05f);
  EXPECT_EQ(counter->hits, 1);

  Run("DoAfter.Do(go, DoAfter.Work.InActive)");
  EXPECT_FALSE(go->activeSelf());
  // The same call is made with two arguments and with four, so the time and the time choice are
  // optional for scripts.
  Run("DoAfter.Do(go, DoAfter.Work.Active, 0, false)");
  EXPECT_TRUE(go->activeSelf());
  // This step clears away the two components that have already acted, so that the count below sees
  // only the StopParticle one, which still waits for its 0.1 s.
  player_.Step(0.02f);
  Run("DoAfter.StopParticle(go, 0.1)");
  std::vector<engine::Ref<DoAfter>> waiting;
  go->GetComponents(waiting);
  EXPECT_EQ(waiting.size(), 1u);
  Run("DoAfter.Destroy(nil) DoAfter.Destroy(go, 0.02, true)");

  // The first step uses up the 0.02 s and the second destroys the object at its end, along with
  // the StopParticle component that is still waiting on it.
  player_.Step(0.02f);
  player_.Step(0.02f);
  EXPECT_FALSE(go.Live());
}

}  // namespace
}  // namespace orlith
