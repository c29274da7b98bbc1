// The trail: recording, ageing and the strip it draws.

#include "ui/graphics/ui_trail.h"

#include <cmath>

#include "tests/ui/graphics/graphics_fixture.h"

namespace orlith::test {
namespace {

using engine::Vector3;

class UITrailTest : public GraphicsFixture {
 protected:
  UITrail* MakeTrail() {
    UITrail* t = Make<UITrail>({0, 0}, {1, 1}, "trail");
    t->set_texture(Pattern(2, 2));
    return t;
  }
  // One frame with the trail's object moved to (x, y) first.
  void StepAt(UITrail* t, float x, float y, float dt = 0.1f) {
    t->transform()->set_position({x, y, 0});
    player.Step(dt);
  }
};

TEST_F(UITrailTest, AStillTrailRecordsAndDrawsNothing) {
  UITrail* t = MakeTrail();
  t->set_enabled(false);
  player.Step(0.1f);  // the canvas places the rectangle: a move
  t->set_enabled(true);
  for (int i = 0; i < 5; ++i) player.Step(0.1f);
  EXPECT_TRUE(t->trails().empty());
  EXPECT_TRUE(MeshOf(*t).positions.empty());
}

TEST_F(UITrailTest, PointsAreStoredAtTheMinimumDistanceWhileTheHeadFollowsEveryFrame) {
  UITrail* t = MakeTrail();
  t->set_minVertexDistance(0.25f);
  player.Step(0.1f);
  std::vector<size_t> counts;
  for (int i = 0; i <= 6; ++i) {  // steps of an eighth, exact in floats
    StepAt(t, 0.125f * static_cast<float>(i), 0);
    counts.push_back(t->trails().size());
    EXPECT_EQ(t->head().position.x, 0.125f * static_cast<float>(i));
  }
  EXPECT_EQ(counts, (std::vector<size_t>{1, 1, 2, 2, 3, 3, 4}));
  EXPECT_EQ(t->listDistance(), 0.75f);
}

TEST_F(UITrailTest, TheFirstPointComesTwoFramesAfterEnabling) {
  UITrail* t = MakeTrail();
  StepAt(t, 1, 0);
  EXPECT_TRUE(t->trails().empty());
  StepAt(t, 2, 0);
  ASSERT_EQ(t->trails().size(), 1u);
  EXPECT_EQ(t->trails()[0].position, Vector3(2, 0, 0));
}

TEST_F(UITrailTest, PointsAgeOutAndTheFirstExpiryTakesTheNextSegment) {
  UITrail* t = MakeTrail();
  t->set_lifeTime(0.25f);
  player.Step(0.1f);
  StepAt(t, 0, 0);  // frame 2: point 0
  StepAt(t, 1, 0);  // point 1, 1 away
  StepAt(t, 3, 0);  // point 2, 2 further; point 0 is 0.2 old
  ASSERT_EQ(t->trails().size(), 3u);
  EXPECT_FLOAT_EQ(t->listDistance(), 3);
  StepAt(t, 3, 0);  // point 0 expires (0.3 > 0.25)
  ASSERT_EQ(t->trails().size(), 2u);
  EXPECT_EQ(t->trails()[0].position, Vector3(1, 0, 0));
  EXPECT_EQ(t->trails()[0].dis, 0) << "the new tail";
  EXPECT_FLOAT_EQ(t->listDistance(), 2);

  // Lifetime 0: a point expires in the first ageing after it was stored.
  t->set_lifeTime(0);
  StepAt(t, 5, 0);
  EXPECT_EQ(t->trails().size(), 1u) << "the old ones expired, the new one stays until the next frame";
  player.Step(0.1f);
  EXPECT_TRUE(t->trails().empty());
}

TEST_F(UITrailTest, AStraightRunDrawsOnlyItsEnds) {
  UITrail* t = MakeTrail();
  t->set_minVertexDistance(0.75f);
  player.Step(0.1f);
  for (float x : {0.0f, 1.0f, 2.0f, 3.0f}) StepAt(t, x, 5);
  StepAt(t, 3.5f, 5);  // the head, short of the next point
  ASSERT_EQ(t->trails().size(), 4u);
  MeshData m = MeshOf(*t);
  EXPECT_EQ(m.positions.size(), 4u);
  EXPECT_EQ(m.indices, (std::vector<int32_t>{0, 1, 3, 3, 2, 0}));
  // A bend adds its joint.
  StepAt(t, 3.5f, 7);
  m = MeshOf(*t);
  EXPECT_EQ(m.positions.size(), 6u);
  EXPECT_EQ(m.indices.size(), 12u);
  for (const Vector3& p : m.positions) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

TEST_F(UITrailTest, AnotherUserOfTheChangedFlagDoesNotHideMoves) {
  UITrail* t = MakeTrail();
  player.Step(0.1f);
  for (float x : {0.0f, 1.0f, 2.0f}) {
    t->transform()->set_position({x, 0, 0});
    t->transform()->set_hasChanged(false);  // as another consumer clears it
    player.Step(0.1f);
  }
  EXPECT_EQ(t->trails().size(), 3u);
}

TEST_F(UITrailTest, ChangingRelativeEmptiesTheRibbon) {
  UITrail* t = MakeTrail();
  player.Step(0.1f);
  for (float x : {0.0f, 1.0f, 2.0f}) StepAt(t, x, 0);
  ASSERT_FALSE(t->trails().empty());
  t->set_relative(canvas_->transform());
  EXPECT_TRUE(t->trails().empty());
  EXPECT_EQ(t->listDistance(), 0);
}

TEST_F(UITrailTest, WidthsAndTimesStoreNoNegatives) {
  UITrail* t = MakeTrail();
  t->set_startWidth(-2);
  t->set_endWidth(-1);
  t->set_lifeTime(-3);
  t->set_minVertexDistance(-0.5f);
  EXPECT_EQ(t->startWidth(), 0);
  EXPECT_EQ(t->endWidth(), 0);
  EXPECT_EQ(t->lifeTime(), 0);
  EXPECT_EQ(t->minVertexDistance(), 0);
}

}  // namespace
}  // namespace orlith::test
