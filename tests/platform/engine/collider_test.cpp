/*
 * Checks ray hits against 3-D and 2-D box colliders, first one collider at a time and then through
 * RaycastAll over the whole scene. The single-box tests place an object with a position, turn or
 * scale, cast rays given in world space and compare distance, normal and bounds with hand-worked
 * values. The scene test switches colliders and objects on and off between casts, so its steps
 * build on each other and their order matters.
 */
#include "platform/engine/collider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/player.h"
#include "platform/engine/transform.h"

namespace engine {
namespace {

void ExpectNear(Vector3 got, Vector3 want, float tolerance = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, tolerance) << got.ToString() << " vs " << want.ToString();
  EXPECT_NEAR(got.y, want.y, tolerance) << got.ToString() << " vs " << want.ToString();
  EXPECT_NEAR(got.z, want.z, tolerance) << got.ToString() << " vs " << want.ToString();
}

class ColliderTest : public ::testing::Test {
 protected:
  Player player;
};

constexpr float kFar = std::numeric_limits<float>::infinity();

TEST_F(ColliderTest, BoxHitsFollowTheTransform) {
  // A 2 x 4 x 6 box centred at (0, 1, 0) locally, on an object at (10, 0, 0) turned
  // 90 degrees about y and scaled 2: in world space x in [4, 16], y in [-2, 6],
  // z in [-2, 2].
  Ref<GameObject> go = GameObject::Create("box");
  go->transform()->set_position({10, 0, 0});
  // The turn lays local z along world x and local x along world z. With the scale, depth 6 becomes
  // 12, giving x = 10 - 6 to 10 + 6, and width 2 becomes 4, giving z from -2 to 2. The centre
  // rises to y = 2 with a half height of 4.
  go->transform()->set_eulerAngles({0, 90, 0});
  go->transform()->set_localScale({2, 2, 2});
  Ref<BoxCollider> box = go->AddComponent<BoxCollider>();
  box->set_center({0, 1, 0});
  box->set_size({2, 4, -6});  // the magnitude counts
  struct Case {
    const char* name;
    Vector3 origin, direction;
    float maxDistance;
    bool hits;
    float distance;
    Vector3 normal;
  };
  // Distances run from the origin to the first face: -20 to -2 is 18, 50 down to 6 is 44, 30 to 16
  // is 14. A reach of 17.5 stops just short of the 18. A ray that starts inside hits at distance
  // 0, with a normal that points back against it.
  const Case cases[] = {
      {"down the z axis", {10, 1, -20}, {0, 0, 1}, kFar, true, 18, {0, 0, -1}},
      {"from above", {6, 50, 0}, {0, -1, 0}, kFar, true, 44, {0, 1, 0}},
      {"along -x", {30, 0, 0}, {-1, 0, 0}, kFar, true, 14, {1, 0, 0}},
      {"just past the edge", {16.01f, 1, -20}, {0, 0, 1}, kFar, false, 0, {}},
      {"too short", {10, 1, -20}, {0, 0, 1}, 17.5f, false, 0, {}},
      {"pointing away", {10, 1, -20}, {0, 0, -1}, kFar, false, 0, {}},
      {"from inside", {10, 1, 0}, {0, 0, 1}, kFar, true, 0, {0, 0, -1}},
      {"no direction", {10, 1, -20}, {0, 0, 0}, kFar, false, 0, {}},
      {"NaN origin", {std::nanf(""), 1, -20}, {0, 0, 1}, kFar, false, 0, {}},
      {"negative reach", {10, 1, -20}, {0, 0, 1}, -1, false, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RaycastHit hit;
    const Ray ray(c.origin, c.direction);
    // A wrong result ends the test here, since the fields of hit mean nothing without a hit.
    ASSERT_EQ(box->Raycast(ray, hit, c.maxDistance), c.hits);
    if (!c.hits) continue;
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
    ExpectNear(hit.point, ray.GetPoint(c.distance), 1e-3f);
    ExpectNear(hit.normal, c.normal);
    EXPECT_EQ(hit.collider.Get(), box.Get());
  }
  const Bounds b = box->bounds();
  ExpectNear(b.min(), {4, -2, -2});
  ExpectNear(b.max(), {16, 6, 2});
}

TEST_F(ColliderTest, FlatBoxesAreHitAndFlattenedObjectsAreNot) {
  Ref<GameObject> go = GameObject::Create("flat");
  Ref<BoxCollider> box = go->AddComponent<BoxCollider>();
  box->set_size({2, 2, 0});  // a widget's box has no depth
  RaycastHit hit;
  EXPECT_TRUE(box->Raycast(Ray({0.5f, 0.5f, -5}, {0, 0, 1}), hit, kFar));
  EXPECT_FLOAT_EQ(hit.distance, 5);
  go->transform()->set_localScale({1, 0, 1});  // no inverse: never a NaN hit
  // The ray runs in the plane y = 0 that the box is flattened onto, so the miss comes from the
  // zero scale and not from the aim.
  EXPECT_FALSE(box->Raycast(Ray({0.5f, 0.0f, -5}, {0, 0, 1}), hit, kFar));
}

TEST_F(ColliderTest, TwoDimensionalBoxLiesOnTheLocalPlane) {
  Ref<GameObject> go = GameObject::Create("strip");
  go->transform()->set_position({0, 0, 3});
  // The turn sends local (x, y) to world (-y, x), so the centre (1, 0) ends up above the object at
  // (0, 1).
  go->transform()->set_eulerAngles({0, 0, 90});  // turned in its plane: width along y
  Ref<BoxCollider2D> box = go->AddComponent<BoxCollider2D>();
  box->set_center({1, 0});
  box->set_size({4, 2});  // locally x in [-1, 3], y in [-1, 1]; in world x in [-1, 1], y in [-1, 3]
  struct Case {
    const char* name;
    Vector3 origin, direction;
    bool hits;
    float distance;
    Vector3 normal;
  };
  // The plane is at z = 3, so the distances are 3 + 7 = 10 and 10 - 3 = 7, and the normal faces
  // the side the ray came from. The point x = 2.5, y = 0 would be inside the rectangle if the turn
  // were ignored.
  const Case cases[] = {
      {"from the front", {0, 2.5f, -7}, {0, 0, 1}, true, 10, {0, 0, -1}},
      {"from behind", {0, 2.5f, 10}, {0, 0, -1}, true, 7, {0, 0, 1}},
      {"outside the turned rectangle", {2.5f, 0, -7}, {0, 0, 1}, false, 0, {}},
      {"along the plane", {0, 0, 3}, {0, 1, 0}, false, 0, {}},
      {"plane behind the ray", {0, 0, 10}, {0, 0, 1}, false, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RaycastHit hit;
    ASSERT_EQ(box->Raycast(Ray(c.origin, c.direction), hit, kFar), c.hits);
    if (!c.hits) continue;
    EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
    ExpectNear(hit.normal, c.normal);
    EXPECT_EQ(hit.collider.Get(), box.Get());
  }
  ExpectNear(box->bounds().min(), {-1, -1, 3});
  ExpectNear(box->bounds().max(), {1, 3, 3});
}

// Rules that look for a 3-D collider first and a 2-D one after must not find the
// other kind under either name.
TEST_F(ColliderTest, TheTwoKindsAreFoundApart) {
  Ref<GameObject> go = GameObject::Create("both");
  // Added first, so a look-up for Collider that also accepted 2-D colliders would return this one
  // and fail the check.
  Ref<BoxCollider2D> flat = go->AddComponent<BoxCollider2D>();
  Ref<BoxCollider> box = go->AddComponent<BoxCollider>();
  EXPECT_EQ(go->GetComponent<Collider>().Get(), box.Get());
  EXPECT_EQ(go->GetComponent<Collider2D>().Get(), flat.Get());
  // Both kinds count as a RayCollider, and the look-up gives the one added first.
  EXPECT_EQ(go->GetComponent<RayCollider>().Get(), flat.Get());
}

TEST_F(ColliderTest, OnlyEnabledCollidersOnActiveObjectsInTheMaskAreHitNearestFirst) {
  auto make = [](const char* name, float z, int layer) {
    Ref<GameObject> go = GameObject::Create(name);
    go->transform()->set_position({0, 0, z});
    go->set_layer(layer);
    return go;
  };
  Ref<GameObject> nearGo = make("near", 1, 0), farGo = make("far", 5, 0), tie = make("tie", 5, 0);
  Ref<GameObject> off = make("off", 2, 0), inactive = make("inactive", 3, 0), masked = make("masked", 4, 8);
  // The far collider is added before the near one, so finding the near one first below shows
  // sorting by distance, not order of adding.
  Ref<BoxCollider2D> farBox = farGo->AddComponent<BoxCollider2D>();
  Ref<BoxCollider> nearBox = nearGo->AddComponent<BoxCollider>();
  Ref<BoxCollider> tieBox = tie->AddComponent<BoxCollider>();
  // Without depth the face lies exactly at z = 5, 15 from the ray's origin, which ties with the
  // 2-D box. The default depth of 1 would bring it to 14.5.
  tieBox->set_size({1, 1, 0});
  off->AddComponent<BoxCollider>()->set_enabled(false);
  inactive->AddComponent<BoxCollider>();
  inactive->SetActive(false);
  masked->AddComponent<BoxCollider>();
  const Ray ray({0, 0, -10}, {0, 0, 1});
  std::vector<RaycastHit> hits;
  RayCollider::RaycastAll(ray, kFar, ~(1 << 8), hits);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].collider.Get(), nearBox.Get());
  EXPECT_FLOAT_EQ(hits[0].distance, 10.5f);
  // Equal distances keep the order the colliders were enabled in.
  EXPECT_EQ(hits[1].collider.Get(), farBox.Get());
  EXPECT_EQ(hits[2].collider.Get(), tieBox.Get());
  // The switch works both ways, and a disabled collider cannot be hit directly either.
  RaycastHit hit;
  nearBox->set_enabled(false);
  EXPECT_FALSE(nearBox->Raycast(ray, hit, kFar));
  // The list still holds three hits from the previous cast, so an empty result also shows that
  // RaycastAll replaces its contents. The box at z = 2 would be hit at 11.5, within the reach of
  // 12, if it were not disabled.
  RayCollider::RaycastAll(ray, 12.0f, -1, hits);
  EXPECT_TRUE(hits.empty());
  nearBox->set_enabled(true);
  RayCollider::RaycastAll(ray, 12.0f, -1, hits);
  ASSERT_EQ(hits.size(), 1u);
  // A destroyed collider leaves the list.
  nearGo->DestroyImmediate();
  // The mask -1 has every bit set, so the object on layer 8 now counts, at 13.5, ahead of the two
  // at 15.
  RayCollider::RaycastAll(ray, kFar, -1, hits);
  EXPECT_EQ(hits.size(), 3u);  // far, tie and masked
}

}  // namespace
}  // namespace engine
