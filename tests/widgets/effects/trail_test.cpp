// The trail widget frame by frame: when points are recorded, how they age, the strip
// the fill draws from them, and its settings.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "effects_fixture.h"
#include "platform/engine/time.h"
#include "platform/toolkit/draw_call.h"
#include "widgets/effects/trail.h"

namespace orlith {
namespace {

using engine::Vector2;
using engine::Vector3;

// Trails hang under the shared panel and advance when the player is stepped: a Move alone changes
// the position, and the following Step lets the trail see it, record, age and redraw. The limit
// test is the exception and calls Record directly.
class TrailTest : public testing::EffectsFixture {
 protected:
  NUITrail* MakeTrail() {
    engine::Ref<engine::GameObject> go = engine::GameObject::Create("trail");
    go->transform()->SetParent(panel->transform(), false);
    NUITrail* t = go->AddComponent<NUITrail>().Get();
    t->set_res(engine::Ref<engine::Object>(texture.Get()));
    return t;
  }
  void Move(NUITrail* t, Vector3 by) { t->transform()->set_localPosition(t->transform()->localPosition() + by); }
  void Step(float dt = 0.1f) { player.Step(dt); }
  // Two points 10 apart, recorded and drawn once.
  void TwoPoints(NUITrail* t) {
    // The idle steps carry the trail past its startFrame before the first move. The limit test,
    // which runs no frames, sets startFrame to 0 for the same purpose.
    for (int i = 0; i < 3; ++i) Step();
    Move(t, {1, 0, 0});
    Step();
    Move(t, {10, 0, 0});
    Step();
    // The points now lie at x = 1 and x = 11 and the object rests at 11. This extra step redraws
    // the strip with both of them in the list.
    Step();
  }
};

TEST_F(TrailTest, AStillObjectRecordsNothing) {
  NUITrail* t = MakeTrail();
  for (int i = 0; i < 6; ++i) Step();
  EXPECT_TRUE(t->trails.empty());
  Move(t, {1, 0, 0});
  Step();
  EXPECT_EQ(t->trails.size(), 1u);
}

TEST_F(TrailTest, ThePendingDistanceIsMeasuredFromTheLastPoint) {
  NUITrail* t = MakeTrail();
  for (int i = 0; i < 3; ++i) Step();
  Move(t, {0.04f, 0, 0});
  Step();
  ASSERT_EQ(t->trails.size(), 1u);
  std::vector<size_t> counts;
  for (int frame = 0; frame < 9; ++frame) {
    Move(t, {0.04f, 0, 0});
    Step();
    counts.push_back(t->trails.size());
  }
  // The points come with every third move: 0.04 and 0.08 from the last point are too short, 0.12
  // is enough. Measured from the previous frame instead, the distance would stay at 0.04 and no
  // second point would ever appear. The counts never fall, so no point may expire within these 0.9
  // seconds.
  EXPECT_EQ(counts, (std::vector<size_t>{1, 1, 2, 2, 2, 3, 3, 3, 4}));
}

TEST_F(TrailTest, TwoPointsAtRestDrawOneQuad) {
  NUITrail* t = MakeTrail();
  TwoPoints(t);
  ASSERT_EQ(t->trails.size(), 2u);
  const auto& v = t->geometry().verts();
  // Two points make one segment of four vertices, in the trail's own space: the tail at 1 - 11 =
  // -10, the head at 0. The order is tail bottom, tail top, head top, head bottom, and the taper
  // and flip tests index by it.
  ASSERT_EQ(v.size(), 4u);
  // From the oldest point (10 behind) to the head at the object, 1 wide.
  ExpectNear(v[0], {-10, -0.5f, 0});
  ExpectNear(v[1], {-10, 0.5f, 0});
  ExpectNear(v[2], {0, 0.5f, 0});
  ExpectNear(v[3], {0, -0.5f, 0});
}

TEST_F(TrailTest, DroppedFromThePackItsDrawCallSamplesItsOwnTexture) {
  NUITrail* t = MakeTrail();
  t->set_packable(true);
  TwoPoints(t);
  // Without this check the test could pass on a trail that never entered the pack, since its draw
  // call would use its own texture all along.
  ASSERT_TRUE(t->hasPacked());
  const engine::Ref<engine::Texture> own(texture.Get());
  ASSERT_NE(t->drawCall(), nullptr);
  EXPECT_NE(t->drawCall()->mainTexture(), own);
  t->set_packable(false);
  Step();
  EXPECT_FALSE(t->hasPacked());
  ASSERT_NE(t->drawCall(), nullptr);
  EXPECT_EQ(t->drawCall()->mainTexture(), own) << "a stale batching look would still sample the page";
}

TEST_F(TrailTest, WidthsTaperFromHeadToTail) {
  NUITrail* t = MakeTrail();
  t->set_StartWidth(2);
  t->set_EndWidth(0);
  t->set_MinVertexDistance(0);
  for (int i = 0; i < 3; ++i) Step();
  // Four points along a zig-zag, evenly spaced, so every middle point draws.
  const Vector3 path[] = {{10, 0, 0}, {20, 0, 0}, {30, 10, 0}, {40, 10, 0}, {50, 0, 0}};
  for (Vector3 p : path) {
    t->transform()->set_localPosition(p);
    Step();
  }
  Step();
  const auto& v = t->geometry().verts();
  // Eight vertices are two quads, the least for which the loop below runs: with n = 4 its
  // condition 2 + 2 < 4 fails at once and no inner width would be compared.
  ASSERT_GE(v.size(), 8u);
  EXPECT_NEAR((v[1] - v[0]).magnitude(), 0, 1e-4);  // tail: 0 wide
  const size_t n = v.size();
  EXPECT_NEAR((v[n - 2] - v[n - 1]).magnitude(), 2, 1e-4);  // head: 2 wide
  // Widths grow with the share of the length from the tail.
  float last = 0;
  // Each quad's vertices 2 and 3 are its edge nearer the head, so i = 2, 6, 10 visits those edges
  // from the tail on. The bound leaves out the last one, the head, checked above.
  for (size_t i = 2; i + 2 < n; i += 4) {
    const float w = (v[i] - v[i + 1]).magnitude();
    EXPECT_GT(w, last);
    last = w;
  }
}

TEST_F(TrailTest, HorizontallyPutsTheImagesRightEdgeAtTheTail) {
  NUITrail* t = MakeTrail();
  t->set_flip(UIEffectFlip::Horizontally);
  TwoPoints(t);
  const auto& uv = t->geometry().uvs();
  ASSERT_EQ(uv.size(), 4u);
  // The first two vertices are the tail, so they take u = 1 and the head takes u = 0. The v
  // coordinates stay as they are without a flip.
  EXPECT_EQ(uv[0], Vector2(1, 0));
  EXPECT_EQ(uv[1], Vector2(1, 1));
  EXPECT_EQ(uv[2], Vector2(0, 1));
  EXPECT_EQ(uv[3], Vector2(0, 0));
}

TEST_F(TrailTest, ALifeOfZeroAtTimeScaleZeroExpiresEverything) {
  NUITrail* t = MakeTrail();
  for (int i = 0; i < 3; ++i) Step();
  Move(t, {1, 0, 0});
  Step();
  ASSERT_EQ(t->trails.size(), 1u);
  t->set_LifeTime(0);
  // Scaled time stands still during this step, so the point must expire because its life is zero,
  // not because it has grown older.
  engine::Time::set_timeScale(0);
  Step();
  // The time scale is static and would carry over into later tests, so it is restored before the
  // result is checked. The ASSERT above can leave the test early, but only before the scale is
  // changed.
  engine::Time::set_timeScale(1);
  EXPECT_TRUE(t->trails.empty());
}

TEST_F(TrailTest, AnotherReaderOfTheChangedFlagDoesNotStarveIt) {
  NUITrail* t = MakeTrail();
  for (int i = 0; i < 3; ++i) Step();
  for (int i = 0; i < 3; ++i) {
    Move(t, {1, 0, 0});
    // Clearing the flag between the move and the step hides the move from anyone who relies on
    // hasChanged alone. All three moves must still give a point each.
    t->transform()->set_hasChanged(false);  // someone else's reading
    Step();
  }
  EXPECT_EQ(t->trails.size(), 3u);
}

TEST_F(TrailTest, AZeroLengthDrawsNoNaN) {
  NUITrail* t = MakeTrail();
  t->set_MinVertexDistance(0);
  for (int i = 0; i < 3; ++i) Step();
  for (int i = 0; i < 3; ++i) {
    // With a minimum distance of 0 a touched transform records a point where the last one lies.
    // The strip then has points but no length, and a share of that length would be 0 / 0.
    t->transform()->set_hasChanged(true);  // touched, not moved
    Step();
  }
  ASSERT_GE(t->trails.size(), 2u);
  Step();
  for (const Vector3& v : t->geometry().verts()) EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
  for (const Vector2& u : t->geometry().uvs()) EXPECT_TRUE(std::isfinite(u.x) && std::isfinite(u.y));
}

TEST_F(TrailTest, PointsBeyondTheLimitExpireTheOldest) {
  NUITrail* t = MakeTrail();
  t->set_MinVertexDistance(0);
  t->set_LifeTime(std::numeric_limits<float>::infinity());  // no ageing
  t->startFrame = 0;
  for (size_t i = 0; i < NUITrail::kMaxPoints + 10; ++i) {
    Move(t, {1, 0, 0});
    t->Record();
  }
  EXPECT_EQ(t->trails.size(), NUITrail::kMaxPoints);
  EXPECT_EQ(t->trails.front().dis, 0);
  // Points one unit apart have one gap fewer than there are points, hence kMaxPoints - 1. Dropping
  // the oldest must also take its stretch off listDis and restart the new front at distance 0.
  EXPECT_NEAR(t->listDis, static_cast<float>(NUITrail::kMaxPoints - 1), 1);
}

TEST_F(TrailTest, SettingsAndRefusals) {
  NUITrail* t = MakeTrail();
  EXPECT_FALSE(t->canBeAnchored());
  t->set_StartWidth(-3);
  EXPECT_EQ(t->StartWidth(), 0);
  testing::LogLines log;
  engine::Ref<engine::GameObject> other = engine::GameObject::Create("other");
  t->set_res(engine::Ref<engine::Object>(other.Get()));
  // A refused object leaves the earlier texture in place and logs one line.
  EXPECT_EQ(t->res().Get(), texture.Get());
  EXPECT_EQ(log.Count(" to NUITrail.res"), 1u);
  t->set_res(engine::Ref<engine::Object>(atlas.Get()));
  t->set_mainTexture(engine::Ref<engine::Texture>(texture.Get()));
  // While an atlas is set, assigning a main texture is refused too and the atlas stays.
  EXPECT_EQ(t->res().Get(), atlas.Get());
  EXPECT_EQ(log.Count(", current is "), 1u);
  // The same Relative keeps the points; another clears them.
  for (int i = 0; i < 3; ++i) Step();
  Move(t, {1, 0, 0});
  Step();
  t->set_Relative(t->Relative());
  EXPECT_EQ(t->trails.size(), 1u);
  t->set_Relative(engine::Ref<engine::Transform>(panel->transform()));
  EXPECT_TRUE(t->trails.empty());
}

}  // namespace
}  // namespace orlith
