// ScrollUV stepped: the offset it gives the renderer's own material, and an object
// without a renderer.
#include "game/effects/scroll_uv.h"

#include <gtest/gtest.h>

#include "platform/engine/assets/material.h"
#include "platform/engine/game_object.h"
#include "platform/engine/player.h"
#include "platform/engine/time.h"

namespace orlith {
namespace {

// The expected offset is speed times elapsed game time: 80 steps of 0.05 s make 4 s, and 2.0 on
// each axis means the speeds the component comes with work out at 0.5 a second. The test never
// sets them, so changing them in ScrollUV moves these numbers.
TEST(ScrollUVTest, OffsetsTheOwnMaterialByScaledTimeTimesSpeed) {
  engine::Player player;
  engine::Ref<engine::GameObject> go = engine::GameObject::Create("water");
  engine::Renderer* renderer = go->AddComponent<engine::MeshRenderer>().Get();
  engine::Ref<engine::Material> shared = engine::Material::Create();
  renderer->set_sharedMaterial(shared);
  go->AddComponent<ScrollUV>();
  for (int i = 0; i < 80; ++i) player.Step(0.05f);  // 4 s of game time
  const engine::Vector2 offset = renderer->material()->mainTextureOffset();
  // The tolerance covers the rounding of 80 additions of 0.05f, which has no exact binary form.
  EXPECT_NEAR(offset.x, 2.0f, 1e-4);
  EXPECT_NEAR(offset.y, 2.0f, 1e-4);
  EXPECT_EQ(shared->mainTextureOffset().x, 0) << "the shared material is left alone";

  // Scaled time: paused, the offset stays.
  engine::Time::set_timeScale(0);
  player.Step(0.05f);
  EXPECT_EQ(renderer->material()->mainTextureOffset().x, offset.x);
  // The time scale is static and there is no fixture to restore it, so leaving it at 0 would pause
  // later tests in the same process.
  engine::Time::set_timeScale(1);
  engine::DestroyImmediate(go.Get());
}

TEST(ScrollUVTest, WithoutARendererItDisablesItself) {
  engine::Player player;
  engine::Ref<engine::GameObject> go = engine::GameObject::Create("plain");
  engine::Ref<ScrollUV> scroll = go->AddComponent<ScrollUV>();
  player.Step(0.05f);
  EXPECT_FALSE(scroll->enabled());
  engine::DestroyImmediate(go.Get());
}

TEST(ScrollUVTest, MaterialCopiesKeepTheOffset) {
  engine::Ref<engine::Material> source = engine::Material::Create();
  source->set_mainTextureOffset({0.25f, -1.5f});
  engine::Ref<engine::Material> copy = engine::Material::Create(source.Get());
  // 0.25 and -1.5 are exact in binary, so a plain copy can be compared with equality.
  EXPECT_EQ(copy->mainTextureOffset().x, 0.25f);
  EXPECT_EQ(copy->mainTextureOffset().y, -1.5f);
}

}  // namespace
}  // namespace orlith
