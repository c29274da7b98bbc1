/*
 * Checks how a sprite turns a pixel rect, pivot, scale and border into UVs, a mesh and bounds, and
 * how a registered atlas is announced. The fixture cuts one sprite from a 200 x 100 texture, and
 * the geometry tests work out their expected numbers from that rect. The atlas test adds listeners
 * to a static event, so it must remove them before the locals they capture go out of scope.
 */
#include "platform/engine/assets/sprite.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/player.h"

namespace engine {
namespace {

void ExpectNear(Vector4 got, Vector4 want) {
  EXPECT_NEAR(got.x, want.x, 1e-6f) << got.ToString() << " vs " << want.ToString();
  EXPECT_NEAR(got.y, want.y, 1e-6f) << got.ToString() << " vs " << want.ToString();
  EXPECT_NEAR(got.z, want.z, 1e-6f) << got.ToString() << " vs " << want.ToString();
  EXPECT_NEAR(got.w, want.w, 1e-6f) << got.ToString() << " vs " << want.ToString();
}

class SpriteTest : public ::testing::Test {
 protected:
  // Declared first, so it is built before the texture and sprite and destroyed after them.
  Player player;
  Ref<Texture2D> texture = Texture2D::Create(200, 100);
  // 40 x 20 pixels at (100, 50); borders left 4, bottom 2, right 6, top 8.
  Ref<Sprite> sprite = Sprite::Create(texture, Rect(100, 50, 40, 20), {0.25f, 0.5f}, 10.0f, {4, 2, 6, 8}, {1, 2, 3, 4});
};

TEST_F(SpriteTest, UvsPaddingAndMinimumSizeComeFromTheRectAndBorder) {
  ASSERT_TRUE(sprite);
  ExpectNear(sprite->outerUV(), {0.5f, 0.5f, 0.7f, 0.7f});
  // The border moves each edge inward in pixels before dividing by the texture size: the right
  // edge is (140 - 6) / 200, the top (70 - 8) / 100.
  ExpectNear(sprite->innerUV(), {104.0f / 200, 52.0f / 100, 134.0f / 200, 62.0f / 100});
  EXPECT_EQ(sprite->padding(), Vector4(1, 2, 3, 4));
  // Left + right is 4 + 6 and bottom + top is 2 + 8, in pixels and not in units.
  EXPECT_EQ(sprite->minSize(), Vector2(10, 10));
  Ref<Sprite> plain = Sprite::Create(texture, Rect(0, 0, 200, 100));
  EXPECT_EQ(plain->padding(), Vector4::zero);
  EXPECT_EQ(plain->minSize(), Vector2::zero);
  ExpectNear(plain->outerUV(), {0, 0, 1, 1});
  ExpectNear(plain->innerUV(), {0, 0, 1, 1});
}

TEST_F(SpriteTest, TheDefaultMeshIsTheRectsQuadInUnitsFromThePivot) {
  // The pivot is 10 pixels in and 10 up: x runs -1..3 units, y -1..1.
  const std::vector<Vector2> vertices{{-1, -1}, {-1, 1}, {3, 1}, {3, -1}};
  // Both lists run bottom left, top left, top right, bottom right, so index i names the same
  // corner in each.
  const std::vector<Vector2> uvs{{0.5f, 0.5f}, {0.5f, 0.7f}, {0.7f, 0.7f}, {0.7f, 0.5f}};
  ASSERT_EQ(sprite->vertices().size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sprite->vertices()[i], vertices[i]);
    EXPECT_EQ(sprite->uv()[i], uvs[i]);
  }
  EXPECT_EQ(sprite->triangles(), (std::vector<uint16_t>{0, 1, 2, 2, 3, 0}));
  EXPECT_EQ(sprite->bounds().center, Vector3(1, 0, 0));
  EXPECT_EQ(sprite->bounds().size(), Vector3(4, 2, 0));
}

TEST_F(SpriteTest, OverriddenGeometryIsCheckedBeforeItReplacesTheMesh) {
  // Points are pixels from the rect's lower left corner: (40, 10) becomes ((40 - 10) / 10, (10 -
  // 10) / 10) = (3, 0) in units.
  const Vector2 triangle[] = {{10, 0}, {10, 20}, {40, 10}};
  const uint16_t indices[] = {0, 1, 2};
  struct Case {
    const char* name;
    std::vector<Vector2> pixels;
    std::vector<uint16_t> triangles;
  };
  const Case bad[] = {
      {"no vertices", {}, {}},
      {"outside the rect", {{10, 0}, {10, 21}, {40, 10}}, {0, 1, 2}},
      {"not finite", {{10, 0}, {std::nanf(""), 20}, {40, 10}}, {0, 1, 2}},
      {"two indices", {triangle, triangle + 3}, {0, 1}},
      {"index past the vertices", {triangle, triangle + 3}, {0, 1, 3}},
  };
  // The cases share one sprite, so a refused override that still changed the mesh would show in
  // the counts.
  for (const Case& c : bad) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(sprite->OverrideGeometry(c.pixels, c.triangles));
    EXPECT_EQ(sprite->vertices().size(), 4u);
    EXPECT_EQ(sprite->triangles().size(), 6u);
  }
  ASSERT_TRUE(sprite->OverrideGeometry(triangle, indices));
  EXPECT_EQ(sprite->vertices(), (std::vector<Vector2>{{0, -1}, {0, 1}, {3, 0}}));
  // Third point in the texture: (100 + 40) / 200 and (50 + 10) / 100.
  EXPECT_EQ(sprite->uv()[2], Vector2(0.7f, 0.6f));
  EXPECT_EQ(sprite->triangles(), (std::vector<uint16_t>{0, 1, 2}));
  EXPECT_EQ(sprite->bounds().min(), Vector3(0, -1, 0));
  EXPECT_EQ(sprite->bounds().max(), Vector3(3, 1, 0));
}

TEST_F(SpriteTest, RegisteringAnAtlasReachesEveryListenerEvenPastAThrow) {
  Ref<SpriteAtlas> atlas = SpriteAtlas::Create("ui");
  atlas->Add(sprite);
  Ref<Sprite> stranger = Sprite::Create(texture, Rect(0, 0, 10, 10));
  std::atomic<int> exceptions{0};
  int handler = Log::AddThreadedHandler([&](std::string_view, std::string_view, LogType type) {
    if (type == LogType::Exception) ++exceptions;
  });
  std::vector<bool> bound;
  // Added first, so its throw comes before the second listener has run.
  int first = SpriteAtlas::atlasRegistered().Add([](Ref<SpriteAtlas>) { throw std::runtime_error("listener fault"); });
  int second = SpriteAtlas::atlasRegistered().Add([&](Ref<SpriteAtlas> a) {
    bound.push_back(a->CanBindTo(sprite.Get()));
    bound.push_back(a->CanBindTo(stranger.Get()));
    bound.push_back(a->CanBindTo(nullptr));
  });
  SpriteAtlas::Register(atlas);
  SpriteAtlas::Register(Ref<SpriteAtlas>());  // nothing to announce
  SpriteAtlas::atlasRegistered().Remove(first);
  SpriteAtlas::atlasRegistered().Remove(second);
  Log::RemoveHandler(handler);
  // Three entries mean the second listener ran once: the null registration did not reach it.
  EXPECT_EQ(bound, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(exceptions.load(), 1);
}

}  // namespace
}  // namespace engine
