// Role frame animations and the gate guard over stepped frames: frame lists in
// byte order and their cache, the index each style shows, the kept turn frame,
// a play before the atlas arrives, the guard's seeded idle, and the script face.

#include "game/effects/role_frame_animation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/math/random.h"
#include "platform/engine/player.h"
#include "platform/toolkit/atlas.h"
#include "platform/toolkit/toolkit_types.h"
#include "tests/game/game_fixture.h"

namespace orlith {
namespace {

using engine::Ref;
using Style = RoleFrameAnimation::Style;

toolkit::SpriteData Named(const std::string& name) {
  toolkit::SpriteData s;
  s.name = name;
  s.width = s.height = 4;
  return s;
}

Ref<toolkit::Atlas> RunAtlas(std::vector<std::string> names) {
  Ref<toolkit::Atlas> atlas = toolkit::Atlas::Create("roles");
  std::vector<toolkit::SpriteData> records;
  for (const std::string& n : names) records.push_back(Named(n));
  atlas->set_spriteList(records);
  return atlas;
}

class RoleFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    toolkit::EnsureToolkitTypes();
    engine::EnsureRegistered<RoleFrameAnimation, GateGuardBehaviour>();
    // The names are out of order and include an idle frame, so a right list needs both the prefix
    // filter and the sort.
    atlas = RunAtlas({"run_3", "run_0", "idle_0", "run_2", "run_1"});
  }
  RoleFrameAnimation* Role(bool withAtlas = true) {
    Ref<engine::GameObject> go = engine::GameObject::Create("role");
    toolkit::Sprite* s = go->AddComponent<toolkit::Sprite>().Get();
    if (withAtlas) s->set_atlas(atlas);
    return go->AddComponent<RoleFrameAnimation>().Get();
  }
  // The frames shown after each of `steps` frames of `dt`.
  std::vector<std::string> Shown(RoleFrameAnimation* a, int steps, float dt) {
    std::vector<std::string> got;
    for (int i = 0; i < steps; ++i) {
      player.Step(dt);
      got.push_back(a->sprite()->spriteName());
    }
    return got;
  }

  engine::Player player;
  Ref<toolkit::Atlas> atlas;
};

TEST_F(RoleFrames, EachStyleShowsItsFrames) {
  struct Case {
    const char* name;
    Style style;
    float time;
    int steps;
    std::vector<std::string> shown;
    bool playingAfter;
  };
  // Four frames over 0.5 s change once per 0.125 s step, and the timed lists start at run_1 since
  // Play has already shown run_0. Ping-pong once ends on its eighth step without showing index 0,
  // so run_1 of the step before stays.
  const Case cases[] = {
      {"once: the last frame stays, stopped", Style::Once, 0.5f, 5, {"run_1", "run_2", "run_3", "run_3", "run_3"},
       false},
      // The turn shows index 0 (the place 1.0 of the pass), kept.
      {"ping-pong turns", Style::PingPong, 0.5f, 9,
       {"run_1", "run_2", "run_3", "run_0", "run_3", "run_2", "run_1", "run_0", "run_1"}, true},
      {"ping-pong once stops back at 0", Style::PingPongOnce, 0.5f, 8,
       {"run_1", "run_2", "run_3", "run_0", "run_3", "run_2", "run_1", "run_1"}, false},
      {"no time: the first frame", Style::Loop, 0, 3, {"run_0", "run_0", "run_0"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RoleFrameAnimation* a = Role();
    a->Play("run_", c.time, c.style);
    EXPECT_EQ(a->sprite()->spriteName(), "run_0");
    EXPECT_TRUE(a->enabled());
    EXPECT_EQ(Shown(a, c.steps, 0.125f), c.shown);
    EXPECT_EQ(a->IsPlay("run_"), c.playingAfter);
    // A play that ends disables the component; with no time it stays enabled and playing on the
    // first frame.
    EXPECT_EQ(a->enabled(), c.playingAfter);
  }
}

TEST_F(RoleFrames, ALoopWrapsByTheRemainder) {
  RoleFrameAnimation* a = Role();
  // Prefix and action join to run_. The index is the place in the pass times the frame count,
  // rounded down: 0.3 * 4 = 1.2 gives 1, and 0.99 * 4 = 3.96 gives 3.
  a->Play("run", "_", 1, Style::Loop);
  EXPECT_EQ(Shown(a, 1, 0.3f), std::vector<std::string>{"run_1"});
  EXPECT_EQ(Shown(a, 1, 0.69f), std::vector<std::string>{"run_3"});
  EXPECT_EQ(Shown(a, 1, 0.06f), std::vector<std::string>{"run_0"});
  // 0.3 + 0.69 + 0.06 is 1.05; the wrap keeps the 0.05 past the end, so a loop does not drift.
  EXPECT_NEAR(a->curTime(), 0.05f, 1e-5);
  // A new time keeps the place in the pass.
  a->Play("run_", 0.5f, Style::Loop);
  player.Step(0.25f);
  // 0.25 of 0.5 is halfway, so with a time of 1 the clock moves to 0.5. A time of 0 puts it at 0.
  a->set_time(1);
  EXPECT_FLOAT_EQ(a->curTime(), 0.5f);
  EXPECT_FLOAT_EQ(a->time(), 1);
  a->set_time(0);
  EXPECT_EQ(a->curTime(), 0);
}

TEST_F(RoleFrames, FramesComeInByteOrderAndStayCached) {
  Ref<toolkit::Atlas> names = RunAtlas({"run2", "Run1", "run10", "run1"});
  RoleFrameAnimation* a = Role();
  a->sprite()->set_atlas(names);
  a->Play("run", 0.4f, Style::Loop);
  EXPECT_EQ(a->sprite()->spriteName(), "run1");
  // Bytes compare left to right, so run10 comes before run2, and Run1 does not match the
  // lower-case prefix. Three frames over 0.4 s: 0.25, 0.5 and 0.75 of the pass give indexes 0, 1
  // and 2.
  EXPECT_EQ(Shown(a, 3, 0.1f), (std::vector<std::string>{"run1", "run10", "run2"}));
  // The atlas changes; the name once scanned keeps its list, an empty one too.
  a->Play("walk", 1, Style::Loop);
  EXPECT_EQ(a->sprite()->spriteName(), "");
  EXPECT_TRUE(a->enabled());
  // This atlas has frames for both names, yet walk stays without any and run goes on to run1, not
  // run_9: the lists come from the first scan.
  a->sprite()->set_atlas(RunAtlas({"walk_1", "run_9"}));
  a->Play("walk", 1, Style::Loop);
  player.Step(0.5f);
  EXPECT_EQ(a->sprite()->spriteName(), "");
  a->Play("run", 0.4f, Style::Loop);
  EXPECT_EQ(a->sprite()->spriteName(), "run1");
  a->Stop();
  EXPECT_FALSE(a->IsPlay("run"));
  EXPECT_TRUE(a->IsPlay(""));
  EXPECT_EQ(a->sprite()->spriteName(), "run1");  // Stop keeps the frame
}

TEST_F(RoleFrames, APlayBeforeTheAtlasPicksItUpLater) {
  RoleFrameAnimation* a = Role(false);
  a->Play("run_", 0.5f, Style::Loop);
  EXPECT_TRUE(a->enabled());
  player.Step(0.125f);
  a->sprite()->set_atlas(atlas);
  player.Step(0.125f);
  // The clock ran while there was no atlas: 0.25 of 0.5 s is half, index 2. The play without an
  // atlas must not cache an empty list for the name, or the frames would not appear here.
  EXPECT_EQ(a->sprite()->spriteName(), "run_2");
}

TEST_F(RoleFrames, TheGuardIdlesAtSeededIntervals) {
  engine::Random::InitState(11);
  const float first = engine::Random::Range(5.0f, 30.0f);
  const float second = engine::Random::Range(5.0f, 30.0f);
  // Seeding again makes the guard draw the same two numbers, as long as nothing else draws from
  // the shared generator and its range stays 5 to 30.
  engine::Random::InitState(11);
  RoleFrameAnimation* a = Role();
  a->sprite()->set_atlas(RunAtlas({"npc_7_idle_0", "npc_7_idle_1", "npc_2_idle_0"}));
  GateGuardBehaviour* guard = a->gameObject()->AddComponent<GateGuardBehaviour>().Get();
  guard->npc = 7;
  player.Step(0.5f);
  EXPECT_EQ(guard->anim.Get(), a);
  EXPECT_NEAR(guard->idleTime, first - 0.5f, 1e-4);
  int frames = 1;
  while (a->curAction().empty() && frames < 200) {
    player.Step(0.5f);
    ++frames;
  }
  EXPECT_EQ(a->curAction(), "npc_7_idle");
  // The countdown moves in 0.5 s steps, so the idle may start up to one step late; the tolerance
  // covers that.
  EXPECT_NEAR(frames * 0.5f, first + 0.5f, 0.51f);
  // The next interval is drawn when the idle starts, and nothing is taken off it in that frame.
  EXPECT_FLOAT_EQ(guard->idleTime, second);
  // Forward over 0.3 s, back, stopped.
  for (int i = 0; i < 3; ++i) player.Step(0.25f);
  EXPECT_TRUE(a->curAction().empty());
}

// ---- script face

class RoleFramesLua : public test::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StartWithEntry("");
  }
};

TEST_F(RoleFramesLua, ScriptsPlayByCountAndKinds) {
  Ref<engine::GameObject> go = engine::GameObject::Create("role");
  toolkit::Sprite* s = go->AddComponent<toolkit::Sprite>().Get();
  s->set_atlas(RunAtlas({"hero_run_0", "hero_run_1", "run_0", "run_1"}));
  RoleFrameAnimation* a = go->AddComponent<RoleFrameAnimation>().Get();
  SetGlobal("anim", a);
  SetGlobal("same", a);
  Run("anim:Play('run_', 1)");
  EXPECT_EQ(Eval("anim.curAction"), "run_");
  Run("anim:Play('hero_', 'run_', 0.5, 1)");
  EXPECT_EQ(s->spriteName(), "hero_run_0");
  for (int i = 0; i < 3; ++i) player_.Step(0.125f);
  EXPECT_EQ(Eval("anim.sprite.spriteName"), "hero_run_1");
  // This call and the next both have three arguments; the kind of the second, text or number,
  // picks between prefix with action and action with time.
  Run("anim:Play('hero_', 'run_', 0.5)");
  Run("anim:Play('run_', 0.5, 2)");
  EXPECT_EQ(Eval("tostring(anim:IsPlay('run_')) .. tostring(anim == same)"), "truetrue");
  Run("anim.time = 1 anim.pixelPerfect = false");
  EXPECT_EQ(a->time(), 1);
  EXPECT_FALSE(a->pixelPerfect);
  // The binding layer's messages (its counts include the object).
  // A number is no action name: the strict kinds refuse it before any form plays.
  EXPECT_NE(ErrorOf("anim:Play(1, 2)").find("string expected, got number"), std::string::npos);
  EXPECT_EQ(Eval("anim.curAction"), "run_");
  // Two arguments fit only the name and time form, so the message is about the second one.
  EXPECT_NE(ErrorOf("anim:Play('a', 'b')").find("number expected, got string"), std::string::npos);
  EXPECT_NE(ErrorOf("anim:Play('a')").find("no overload for method takes '2' arguments"), std::string::npos);
  EXPECT_NE(ErrorOf("anim.curAction = 'x'").find("read-only"), std::string::npos);
  Run("anim:Stop()");
  EXPECT_EQ(Eval("anim.curAction"), "");
}

}  // namespace
}  // namespace orlith
