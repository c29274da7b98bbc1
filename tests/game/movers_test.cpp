// The scene movers frame by frame: path progress by length, node walks with blended
// speeds, the sign's cycle, the homing steer and the spiral, and PathMove from Lua.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/effects/force_move.h"
#include "game/effects/node_move.h"
#include "game/effects/path_move.h"
#include "platform/engine/game_object.h"
#include "platform/engine/particle_system.h"
#include "platform/engine/player.h"
#include "platform/engine/time.h"
#include "platform/toolkit/toolkit_types.h"
#include "tests/game/game_fixture.h"
#include "widgets/effects/trail.h"
#include "widgets/widgets_startup.h"

namespace orlith {
namespace {

using engine::Keyframe;
using engine::Vector3;

void ExpectNear(Vector3 got, Vector3 want, float eps = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, eps);
  EXPECT_NEAR(got.y, want.y, eps);
  EXPECT_NEAR(got.z, want.z, eps);
}

class MoversTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureWidgetTypes(); }
  template <class T>
  T* Make(const char* name = "mover") {
    return engine::GameObject::Create(name)->AddComponent<T>().Get();
  }
  // A constant curve makes the place on the path depend on v alone, whatever the play time.
  engine::AnimationCurve Flat(float v) { return engine::AnimationCurve{Keyframe(0, v), Keyframe(1, v)}; }
  engine::Player player;
};

TEST_F(MoversTest, PathProgressIsByLength) {
  PathMove* p = Make<PathMove>();
  p->mNodes = {{0, 0, 0}, {3, 0, 0}, {3, 1, 0}};
  p->Calculate();
  // The legs are 3 and 1 long out of 4, so the middle node sits at 3/4 of the path, not at half.
  EXPECT_EQ(p->rates, (std::vector<float>{0, 0.75f, 1}));
  struct Case {
    float curve;
    Vector3 at;
  };
  // Only the fractional part of the curve value counts, so 1 is back at the start and 1.3 means
  // 0.3: 0.3 / 0.75 = 0.4 of the first leg, x = 1.2. 0.875 is halfway between 0.75 and 1, so y =
  // 0.5.
  const Case cases[] = {{0.875f, {3, 0.5f, 0}}, {1, {0, 0, 0}}, {1.3f, {1.2f, 0, 0}}, {0.375f, {1.5f, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.curve);
    p->move = Flat(c.curve);
    p->playTime = 0;
    p->Play();
    p->Step(0);
    ExpectNear(p->transform()->localPosition(), c.at);
  }
}

TEST_F(MoversTest, DegenerateNodesAndTimesStayFinite) {
  PathMove* p = Make<PathMove>();
  // A, A, B: the first segment has no width.
  p->mNodes = {{1, 1, 0}, {1, 1, 0}, {5, 1, 0}};
  p->nodeLength = -1;  // measured again at the next step
  p->move = Flat(0);
  p->Play();
  p->Step(0);
  ExpectNear(p->transform()->localPosition(), {1, 1, 0});
  p->move = Flat(0.5f);
  p->Step(0);
  // The rates are 0, 0, 1, so 0.5 falls halfway along the second leg, from x 1 to x 5.
  ExpectNear(p->transform()->localPosition(), {3, 1, 0});
  // All coincident: inner rates 0; a time of 0 reads the curve's end.
  p->mNodes = {{2, 2, 0}, {2, 2, 0}, {2, 2, 0}};
  p->nodeLength = -1;
  p->time = 0;
  p->Step(0);
  EXPECT_EQ(p->rates, (std::vector<float>{0, 0, 1}));
  ExpectNear(p->transform()->localPosition(), {2, 2, 0});
  // No nodes: playing stops; an index out of range is ignored.
  p->mNodes.clear();
  p->nodeLength = -1;
  p->Play();
  p->Step(0.1f);
  EXPECT_FALSE(p->isPlay);
  p->SetNode(3, {9, 9, 9});
  EXPECT_TRUE(p->mNodes.empty());
}

TEST_F(MoversTest, ASinglePassEndsAndKeepsItsLastIncrement) {
  PathMove* p = Make<PathMove>();
  p->mNodes = {{0, 0, 0}, {10, 0, 0}};
  p->Calculate();
  p->loop = -1;
  p->Play();
  for (int i = 0; i < 6 && p->isPlay; ++i) p->Step(0.25f);
  EXPECT_FALSE(p->isPlay);
  // The step that ends the pass leaves its 0.25 on the clock instead of clearing it.
  EXPECT_EQ(p->playTime, 0.25f);
  // The last step inside the pass read the curve's 1, whose fractional part is node 0.
  ExpectNear(p->transform()->localPosition(), {0, 0, 0});
  p->maxDeltaTime = 0.05f;
  p->Play();
  p->Step(0.2f);
  // Play goes on from the 0.25 left over, and the 0.2 step is cut to maxDeltaTime: 0.25 + 0.05 =
  // 0.3.
  EXPECT_NEAR(p->playTime, 0.3f, 1e-6);
}

TEST_F(MoversTest, ChangingTheSpaceMapsTheNodes) {
  engine::Ref<engine::GameObject> parent = engine::GameObject::Create("parent");
  parent->transform()->set_position({10, 0, 0});
  PathMove* p = Make<PathMove>();
  p->transform()->SetParent(parent->transform(), false);
  p->mNodes = {{1, 0, 0}, {2, 0, 0}};
  p->set_Space(engine::Space::World);
  // The parent stands at x 10, so local 1 is world 11. The numbers change and the path stays where
  // it is in the scene.
  ExpectNear(p->mNodes[0], {11, 0, 0});
  p->set_Space(engine::Space::Self);
  ExpectNear(p->mNodes[0], {1, 0, 0});
}

TEST_F(MoversTest, IgnoringTimeScaleStepsByRealTimeOnceAFrame) {
  PathMove* p = Make<PathMove>();
  p->mNodes = {{0, 0, 0}, {10, 0, 0}};
  p->Calculate();
  p->time = 10;
  p->ignoreTimeScale = true;
  player.Step(0.1f);
  engine::Time::set_timeScale(0);
  for (int i = 0; i < 5; ++i) player.Step(0.1f);
  engine::Time::set_timeScale(1);
  // Six steps of 0.1 s count in full although five ran at scale 0; being stepped twice a frame
  // would give 1.2.
  EXPECT_NEAR(p->playTime, 0.6f, 1e-4);
  EXPECT_GT(p->transform()->localPosition().x, 0.4f);
}

TEST_F(MoversTest, NodeWalkStopsExactlyOnTheCorner) {
  NodeMove* m = Make<NodeMove>();
  m->points = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
  m->speeds = {100, 100, 100};
  m->Init();
  bool corner = false;
  // Each frame covers about 1.67, so 20 frames would go 33, well past the 20 of the two legs; the
  // walk has to stop at the end.
  for (int i = 0; i < 20; ++i) {
    m->Step(1 / 60.0f);
    corner = corner || m->transform()->localPosition() == Vector3(10, 0, 0);
  }
  EXPECT_TRUE(corner);
  EXPECT_EQ(m->transform()->localPosition(), Vector3(10, 10, 0));
  EXPECT_NEAR(m->curDis, 20, 1e-4);
  // A long frame moves as far as 45 ms.
  m->Init();
  m->Step(0.1f);
  // 100 a second for 0.045 s is 4.5; the uncut 0.1 s would reach the corner at 10. Init has put
  // the walker back at the first point.
  ExpectNear(m->transform()->localPosition(), {4.5f, 0, 0});
}

TEST_F(MoversTest, SpeedsBlendAlongALeg) {
  NodeMove* m = Make<NodeMove>();
  m->points = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}};
  m->speeds = {100, 300, 100};
  m->Init();
  // The blend comes from where the object stands, so putting it mid-leg is enough: halfway from
  // 100 to 300 is 200, and 0.01 s moves it by 2.
  m->transform()->set_localPosition({5, 0, 0});
  m->Step(0.01f);
  ExpectNear(m->transform()->localPosition(), {7, 0, 0});  // 200 a second halfway
  // A leg of no length blends as covered (Mathf::Min), never NaN.
  m->points = {{0, 0, 0}, {0, 0, 0}, {10, 0, 0}};
  m->Init();
  m->Step(0.01f);
  EXPECT_TRUE(std::isfinite(m->transform()->localPosition().x));
}

TEST_F(MoversTest, FadeAndScaleFollowTheThirds) {
  NodeMove* m = Make<NodeMove>();
  m->totalDis = 30;
  struct Case {
    float at, alpha, scale;
  };
  // Alpha rises over the first third, holds, then falls over the last: at 27 of 30, 3 of the last
  // 10 are left, so 0.3. Scale is 0.7 + 0.3 * alpha, here 0.79.
  for (const Case& c : {Case{5, 0.5f, 0.85f}, Case{15, 1, 1}, Case{27, 0.3f, 0.79f}}) {
    m->curDis = c.at;
    EXPECT_NEAR(m->GetCurAlpha(), c.alpha, 1e-5) << c.at;
    EXPECT_NEAR(m->GetCurScale(), c.scale, 1e-5) << c.at;
  }
}

TEST_F(MoversTest, TheSignCyclesAndSkipsAMissingTrail) {
  engine::Ref<engine::GameObject> go = engine::GameObject::Create("sign");
  NUITrail* trail = go->AddComponent<NUITrail>().Get();
  NodeMove* walk = go->AddComponent<NodeMove>().Get();
  walk->points = {{0, 0, 0}, {100, 0, 0}, {200, 0, 0}};
  walk->speeds = {10, 10, 10};
  EF_Sign* sign = go->AddComponent<EF_Sign>().Get();
  player.Step(0.05f);
  EXPECT_EQ(sign->trail.Get(), trail);
  for (int i = 0; i < 41; ++i) player.Step(0.05f);  // 2 s run
  // With the first step this makes 42 frames, 2.1 s, just past the run. A negative time marks the
  // fade and the pause after it.
  EXPECT_EQ(sign->time, -1);
  for (int i = 0; i < 8; ++i) player.Step(0.05f);  // the fade
  EXPECT_FALSE(trail->enabled());
  // The loop ends as soon as the clock is no longer negative, so the checks see the start of the
  // new cycle, with the walk back near its first point.
  for (int i = 0; i < 14 && sign->time < 0; ++i) player.Step(0.05f);
  EXPECT_TRUE(trail->enabled());
  EXPECT_EQ(trail->alpha(), 1);
  EXPECT_LT(walk->transform()->localPosition().x, 1.0f);
  // A sign without a trail runs its clock alone.
  EF_Sign* bare = Make<EF_Sign>("bare");
  for (int i = 0; i < 60; ++i) player.Step(0.05f);
  EXPECT_FALSE(bare->trail.Live());
}

TEST_F(MoversTest, TheSpiralLandsAndStopsTheParticles) {
  RotateAround* r = Make<RotateAround>();
  r->transform()->set_localPosition({100, 0, 0});
  engine::Ref<engine::GameObject> child = engine::GameObject::Create("sparks");
  child->transform()->SetParent(r->transform(), false);
  engine::ParticleSystem* ps = child->AddComponent<engine::ParticleSystem>().Get();
  ps->Play();
  player.Step(0.02f);
  // The turn keeps the distance from the centre, so the change in magnitude is the inward move
  // alone.
  const float d0 = r->transform()->localPosition().magnitude();
  player.Step(0.02f);
  // 0.4 inwards along the offset before the 7.2 degree turn.
  EXPECT_NEAR(d0 - r->transform()->localPosition().magnitude(), 0.4f, 0.01f);
  int frames = 2;
  while (r->enabled() && frames < 400) {
    player.Step(0.02f);
    ++frames;
  }
  // 100 units at 0.4 a frame take 250 frames; the count starts at 2 for the steps above.
  EXPECT_NEAR(frames, 250, 5);
  EXPECT_EQ(r->transform()->localPosition(), Vector3(0, 0, 0));
  EXPECT_FALSE(ps->isEmitting());
}

TEST_F(MoversTest, ForceMoveArrivesOnce) {
  ForceMove* f = Make<ForceMove>();
  f->transform()->set_localPosition({100, 0, 0});
  f->destination = {0, 0, 0};
  f->forceAmount = 50;
  int calls = 0;
  f->moveOver = [&](ForceMove*) { ++calls; };
  f->Play();
  for (int i = 0; i < 400 && !f->IsDone(); ++i) player.Step(0.05f);
  EXPECT_TRUE(f->IsDone());
  for (int i = 0; i < 20; ++i) player.Step(0.05f);
  EXPECT_EQ(calls, 1);
}

class PathMoveLua : public test::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StartWithEntry("");
  }
};

TEST_F(PathMoveLua, ScriptsReachThePathAndItsIndexer) {
  engine::Ref<engine::GameObject> go = engine::GameObject::Create("mover");
  PathMove* p = go->AddComponent<PathMove>().Get();
  p->mNodes = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  SetGlobal("mover", p);
  // Script indexes match the C++ ones, from 0: mover[2] is the third node. Writing past the end is
  // ignored, and reading there gives nil.
  Run("mover[2] = Vector3.New(5, 0, 0); mover[9] = Vector3.New(1, 1, 1); mover.time = 2; mover:Stop(); mover:Play()");
  EXPECT_EQ(p->mNodes[2], Vector3(5, 0, 0));
  EXPECT_EQ(p->mNodes.size(), 3u);
  EXPECT_EQ(p->time, 2);
  EXPECT_TRUE(p->isPlay);
  EXPECT_EQ(Eval("mover[2].x"), "5");
  EXPECT_EQ(Eval("mover[9]"), "nil");
  EXPECT_EQ(Eval("#mover.Path"), "3");
  Run("mover.Space = 0");
  EXPECT_EQ(p->mSpace, engine::Space::World);
  EXPECT_EQ(Eval("mover == mover"), "true");
}

}  // namespace
}  // namespace orlith
