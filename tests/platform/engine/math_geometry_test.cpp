// Rays, planes and boxes.
#include <gtest/gtest.h>

#include "platform/engine/math/bounds.h"
#include "platform/engine/math/plane.h"
#include "platform/engine/math/ray.h"
#include "tests/platform/engine/math_expect.h"

namespace engine {
namespace {

using test::ExpectNear;

TEST(MathGeometry, RayKeepsAUnitDirection) {
  Ray ray({1, 2, 3}, {0, 0, 5});
  // The direction is normalised on construction, so GetPoint measures real distance: from z = 3,
  // two units along reach z = 5. Keeping the length of 5 would give 13.
  ExpectNear(ray.direction(), Vector3::forward);
  ExpectNear(ray.GetPoint(2.0f), {1, 2, 5});
  Ray slanted({1, 2, 3}, {3, 4, 0});
  // A 3-4-5 triangle: length 5 turns (3, 4, 0) into (0.6, 0.8, 0).
  ExpectNear(slanted.direction(), {0.6f, 0.8f, 0});
  EXPECT_EQ(slanted.ToString(), "Origin: (1.00, 2.00, 3.00), Dir: (0.60, 0.80, 0.00)");
}

TEST(MathGeometry, PlaneSidesDistancesAndConstruction) {
  Plane floor(Vector3(0, 2, 0), Vector3(5, 3, 5));  // y = 3, normal normalised
  ExpectNear(floor.normal, Vector3::up);
  // The distance is minus the dot of the unit normal with the given point, -(1 * 3), so points on
  // the plane satisfy dot(normal, p) + distance = 0.
  EXPECT_FLOAT_EQ(floor.distance, -3.0f);
  EXPECT_FLOAT_EQ(floor.GetDistanceToPoint({0, 10, 0}), 7.0f);
  EXPECT_FLOAT_EQ(floor.GetDistanceToPoint({0, 1, 0}), -2.0f);
  EXPECT_TRUE(floor.GetSide({0, 4, 0}));
  EXPECT_FALSE(floor.GetSide({0, 3, 0}));  // on the plane is not the positive side

  // The edges from the first point are (0, 0, 1) and (1, 0, 0), and their cross product is (0, 1,
  // 0). Swapping the last two points would flip the normal.
  Plane three({0, 1, 0}, {0, 1, 1}, {1, 1, 0});  // clockwise seen from above
  ExpectNear(three.normal, Vector3::up);
  EXPECT_FLOAT_EQ(three.distance, -1.0f);
  Plane line({0, 0, 0}, {1, 0, 0}, {2, 0, 0});
  ExpectNear(line.normal, Vector3::zero);  // no plane through a line: zero, not NaN
}

TEST(MathGeometry, PlaneRaycastReportsDistanceAhead) {
  Plane floor(Vector3::up, 0.0f);
  // enter is a signed distance along the unit direction, reported on a miss too. In the slanted
  // row the ray drops 0.7071 per unit, so falling 5 takes 7.071.
  struct Case { Ray ray; bool hit; float enter; };
  const Case cases[] = {
      {Ray({0, 5, 0}, Vector3::down), true, 5.0f},
      {Ray({0, 5, 0}, {0, -1, 1}), true, 7.0710678f},
      {Ray({0, 5, 0}, Vector3::up), false, -5.0f},   // plane behind
      {Ray({0, 5, 0}, Vector3::right), false, 0.0f}, // parallel
      {Ray({0, 0, 0}, Vector3::down), false, 0.0f},  // starting on it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ray.ToString());
    // No row expects 123, so a Raycast that left enter unwritten would show up.
    float enter = 123.0f;
    EXPECT_EQ(floor.Raycast(c.ray, enter), c.hit);
    EXPECT_NEAR(enter, c.enter, 1e-4f);
  }
}

TEST(MathGeometry, BoundsCornersGrowthAndContainment) {
  // The second argument is the full size; extents hold half of it.
  Bounds b({0, 0, 0}, {2, 4, 6});
  ExpectNear(b.extents, {1, 2, 3});
  ExpectNear(b.min(), {-1, -2, -3});
  ExpectNear(b.max(), {1, 2, 3});
  EXPECT_TRUE(b.Contains({1, 2, 3}));  // edges inside
  EXPECT_FALSE(b.Contains({1.01f, 0, 0}));

  b.Encapsulate(Vector3(5, 0, 0));
  ExpectNear(b.min(), {-1, -2, -3});
  ExpectNear(b.max(), {5, 2, 3});
  // This box spans y from 9.5 to 10.5 and lies within the others on x and z, so only the top
  // moves.
  b.Encapsulate(Bounds({0, 10, 0}, {1, 1, 1}));
  ExpectNear(b.max(), {5, 10.5f, 3});
  // The amount is added to the whole size, so each face moves by half of it: 5 becomes 6.
  b.Expand(2.0f);
  ExpectNear(b.max(), {6, 11.5f, 4});
  b.SetMinMax({0, 0, 0}, {4, 4, 4});
  ExpectNear(b.center, {2, 2, 2});
  // Moving one corner must hold the opposite one still, so centre and extents both change: 0..8 on
  // x gives centre 4 and size 8.
  b.set_max({8, 4, 4});
  ExpectNear(b.min(), {0, 0, 0});
  ExpectNear(b.size(), {8, 4, 4});
  EXPECT_TRUE(b == Bounds({4, 2, 2}, {8, 4, 4}));
}

TEST(MathGeometry, BoundsIntersectionsAndDistances) {
  Bounds box({0, 0, 0}, {2, 2, 2});
  // The boxes share the plane x = 1. Shifted to 2.1, the second starts at 1.1 and leaves a gap.
  EXPECT_TRUE(box.Intersects(Bounds({2, 0, 0}, {2, 2, 2})));  // touching faces
  EXPECT_FALSE(box.Intersects(Bounds({2.1f, 0, 0}, {2, 2, 2})));

  // A miss reports distance 0, the same as a start inside, so only the returned flag tells them
  // apart. The diagonal ray enters at (-1, -1, 0), which is 4 * sqrt(2) away.
  struct RayCase { Ray ray; bool hit; float distance; };
  const RayCase rays[] = {
      {Ray({-5, 0, 0}, Vector3::right), true, 4.0f},
      {Ray({0, 0, 0}, Vector3::right), true, 0.0f},     // from inside
      {Ray({-5, 0, 0}, Vector3::left), false, 0.0f},    // box behind
      {Ray({-5, 3, 0}, Vector3::right), false, 0.0f},   // parallel, outside the slab
      {Ray({-5, -5, 0}, {1, 1, 0}), true, 5.656854f},   // through the corner edge
  };
  for (const RayCase& c : rays) {
    SCOPED_TRACE(c.ray.ToString());
    float distance = -1.0f;
    EXPECT_EQ(box.IntersectRay(c.ray, distance), c.hit);
    EXPECT_NEAR(distance, c.distance, 1e-4f);
    EXPECT_EQ(box.IntersectRay(c.ray), c.hit);
  }
  ExpectNear(box.ClosestPoint({0.5f, 0.5f, 0.5f}), {0.5f, 0.5f, 0.5f});
  // Each coordinate is held to the box's range on its own axis.
  ExpectNear(box.ClosestPoint({5, -5, 0}), {1, -1, 0});
  // The nearest point is (1, 1, 0), so the offset is (3, 4, 0) and the square is 9 + 16.
  EXPECT_FLOAT_EQ(box.SqrDistance({4, 5, 0}), 25.0f);
  EXPECT_EQ(box.SqrDistance({0, 0, 0}), 0.0f);
}

}  // namespace
}  // namespace engine
