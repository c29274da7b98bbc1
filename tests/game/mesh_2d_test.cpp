// The polygon mesh (fan, symmetric uvs, normals, corner editing) and the shield
// clip on a real sprite's fill: hooked from Start, unhooked on destroy, a
// destroyed bar left alone both times.
#include "game/effects/mesh_2d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "game/effects/hero_shield_effect.h"
#include "platform/engine/game_object.h"
#include "tests/game/battle_atlas.h"
#include "tests/platform/toolkit/toolkit_fixture.h"
#include "tests/support/png_frame.h"

namespace orlith {
namespace {

using engine::Vector2;
using engine::Vector3;

TEST(Mesh2DTest, BuildMeshMakesAFanWithSymmetricUvs) {
  struct Case {
    const char* name;
    std::vector<Vector2> corners;
    std::vector<Vector2> uv;
    std::vector<int32_t> triangles;
  };
  const Case cases[] = {
      {"square", {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {0, 1, 2, 0, 2, 3}},
      {"the box is symmetric about the origin", {{0, 0}, {2, 0}, {0, 1}}, {{0.5f, 0.5f}, {1, 0.5f}, {0.5f, 1}},
       {0, 1, 2}},
      {"on the x axis every v is 0", {{-2, 0}, {1, 0}, {2, 0}}, {{0, 0}, {0.75f, 0}, {1, 0}}, {0, 1, 2}},
      {"two corners give an empty mesh", {{0, 0}, {1, 1}}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Ref<engine::GameObject> go = engine::GameObject::Create("poly");
    Mesh2D* m = go->AddComponent<Mesh2D>().Get();
    m->points = c.corners;
    m->meshName = "shape";
    const engine::Ref<engine::Mesh> mesh = m->BuildMesh();
    EXPECT_EQ(mesh->name(), "shape");
    EXPECT_EQ(mesh->uv(), c.uv);
    EXPECT_EQ(mesh->triangles(), c.triangles);
    EXPECT_EQ(mesh->normals(), std::vector<Vector3>(c.uv.size(), Vector3(0, 0, 1)));
    ASSERT_EQ(mesh->vertexCount(), static_cast<int32_t>(c.uv.size()));
    for (size_t i = 0; i < c.uv.size(); ++i) EXPECT_EQ(mesh->vertices()[i], Vector3(c.corners[i].x, c.corners[i].y, 0));
    go->DestroyImmediate();
  }
}

TEST(Mesh2DTest, CornersAreEditedWithinRange) {
  engine::Ref<engine::GameObject> go = engine::GameObject::Create("poly");
  Mesh2D* m = go->AddComponent<Mesh2D>().Get();
  EXPECT_EQ(m->PointCount(), 3);
  m->RemovePoint(1);  // a triangle stays
  EXPECT_EQ(m->PointCount(), 3);
  m->SetPoint(2, {1, 1});
  m->SetPoint(3, {5, 5});  // out of range
  m->AddNewPoiint();
  EXPECT_EQ(m->Positions(), (std::vector<Vector2>{{0, 0}, {0, 0}, {1, 1}, {1, 1}}));
  EXPECT_EQ(m->GetPoint(4), Vector2());
  // Every matching corner goes, leaving fewer than three (kept).
  m->RemovePoint(Vector2(0, 0));
  EXPECT_EQ(m->Positions(), (std::vector<Vector2>{{1, 1}, {1, 1}}));
  go->DestroyImmediate();
}

class HeroShieldTest : public toolkit::testing::ToolkitFixture {
 protected:
  // A bar sprite whose u runs 0.2..0.7 (x 2..7 of a 10 pixel texture).
  toolkit::Sprite* Bar() {
    // Each column its own colour, red to blue, so the cut shows in a frame.
    made_ = test::MakeBattleAtlas(10, 2,
                                  [](int x, int) { return engine::Color(static_cast<float>(9 - x) / 9, 0.5f,
                                                                        static_cast<float>(x) / 9, 1); },
                                  {test::AtlasSprite("bar", 2, 5, 2)});
    auto* s = MakeWidget<toolkit::Sprite>(panel_->transform(), {0, 0}, 50, 10);
    s->set_atlas(made_.atlas);
    s->set_spriteName("bar");
    return s;
  }
  std::vector<float> Us(const toolkit::Sprite& s) {
    std::vector<float> out;
    for (const Vector2& uv : s.geometry().uvs()) out.push_back(uv.x);
    return out;
  }
  float MaxU(const toolkit::Sprite& s) {
    const std::vector<float> us = Us(s);
    return us.empty() ? -1.0f : *std::max_element(us.begin(), us.end());
  }
  toolkit::Panel* panel_ = MakePanel();
  test::BattleAtlas made_;
};

TEST_F(HeroShieldTest, TheBarsUIsCutToItsDrawRegion) {
  toolkit::Sprite* bar = Bar();
  bar->set_drawRegion({0, 0, 0.6f, 1});
  engine::Ref<engine::GameObject> go = engine::GameObject::Create("shield");
  HeroShieldEffect* effect = go->AddComponent<HeroShieldEffect>().Get();
  effect->proShield = engine::Ref<toolkit::Sprite>(bar);
  Frame();
  for (float u : Us(*bar)) {
    EXPECT_GE(u, 0.2f);
    EXPECT_LE(u, 0.5f);
  }
  EXPECT_FLOAT_EQ(MaxU(*bar), 0.5f);

  // A full region leaves the uvs as the sprite wrote them.
  bar->set_drawRegion({0, 0, 1, 1});
  Frame();
  EXPECT_FLOAT_EQ(MaxU(*bar), 0.7f);

  // Destroyed, the effect unhooks: the cut no longer applies.
  go->DestroyImmediate();
  bar->set_drawRegion({0, 0, 0.6f, 1});
  Frame();
  EXPECT_FLOAT_EQ(MaxU(*bar), 0.7f);
}

// Drawn: the bar cut at 0.6 shows the first three of its five columns, not all five squeezed.
TEST_F(HeroShieldTest, ACutBarIsDrawnCut) {
  toolkit::Sprite* bar = Bar();
  bar->transform()->set_localPosition({4, 10, 0});
  bar->set_drawRegion({0, 0, 0.6f, 1});
  engine::Ref<engine::GameObject> go = engine::GameObject::Create("shield");
  go->AddComponent<HeroShieldEffect>()->proShield = engine::Ref<toolkit::Sprite>(bar);
  Frame();
  auto frame = Frame(true);
  ASSERT_TRUE(frame);
  test::ExpectFrameMatchesPng(*frame, std::filesystem::path(ORLITH_GAME_TEST_DATA) / "shield_cut.png");
}

TEST_F(HeroShieldTest, ADestroyedBarIsLeftAlone) {
  for (const bool beforeStart : {true, false}) {
    SCOPED_TRACE(beforeStart);
    toolkit::Sprite* bar = Bar();
    engine::Ref<engine::GameObject> go = engine::GameObject::Create("shield");
    HeroShieldEffect* effect = go->AddComponent<HeroShieldEffect>().Get();
    effect->proShield = engine::Ref<toolkit::Sprite>(bar);
    if (beforeStart) bar->gameObject()->DestroyImmediate();
    Frame();
    if (!beforeStart) bar->gameObject()->DestroyImmediate();
    EXPECT_FALSE(effect->proShield.Live());
    go->DestroyImmediate();  // nothing to unhook from (the sanitizer sees any touch)
  }
}

}  // namespace
}  // namespace orlith
