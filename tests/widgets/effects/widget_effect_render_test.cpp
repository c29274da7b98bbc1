// The break-up drawn: the fragments of an Elimination, before any of them has begun
// to shrink, draw the widget's own picture (apart from pixels on the cut lines),
// compared pixel for pixel with a stored 64 x 64 fixture.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "effects_fixture.h"
#include "platform/toolkit/sprites.h"
#include "tests/support/png_frame.h"
#include "widgets/effects/widget_effect.h"

namespace orlith {
namespace {

const std::filesystem::path kFixtures = std::filesystem::path(ORLITH_WIDGETS_TEST_DATA) / "effects";

class WidgetEffectRenderTest : public testing::EffectsFixture {};

// An 8 x 8 checker of dark and light texels.
engine::Ref<toolkit::Atlas> CheckerAtlas() {
  engine::Ref<engine::Texture2D> t = engine::Texture2D::Create(8, 8, engine::TextureFormat::RGBA32, false);
  t->set_filterMode(engine::FilterMode::Point);
  std::vector<engine::Color32> px(64);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      px[static_cast<size_t>(y * 8 + x)] =
          (x + y) % 2 ? engine::Color32(230, 200, 40, 255) : engine::Color32(30, 60, 160, 255);
    }
  }
  t->SetPixels32(px);
  t->Apply();
  engine::Ref<engine::Material> m = engine::Material::Create();
  m->set_mainTexture(engine::Ref<engine::Texture>(t.Get()));
  engine::Ref<toolkit::Atlas> atlas = toolkit::Atlas::Create("checker");
  atlas->set_spriteMaterial(m);
  atlas->set_spriteList({testing::Record("checker", 0, 0, 8, 8)});
  return atlas;
}

TEST_F(WidgetEffectRenderTest, EliminationFragmentsDrawTheWidgetInPlace) {
  auto* s = MakeWidget<toolkit::Sprite>(panel->transform(), {0, 0}, 64, 64);
  s->set_atlas(CheckerAtlas());
  s->set_spriteName("checker");
  Frame();
  auto whole = Frame(true);
  ASSERT_TRUE(whole);
  // Circle from the centre, 4 x 4 cells over 30 s: no cell starts before 10 s.
  WidgetEffect* e = WidgetEffect::Elimination(s, 4, 4, 0, true, 30, 10, 0);
  ASSERT_EQ(e->fragments.size(), 16u);
  Frame();
  auto broken = Frame(true);
  ASSERT_TRUE(broken);
  EXPECT_FALSE(s->enabled());
  orlith::test::ExpectFrameMatchesPng(*broken, kFixtures / "elimination_checker.png");
  // Pixels may differ only where a cut runs: cell edges every 16 pixels and each
  // cell's diagonal.
  size_t differing = 0;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const size_t i = static_cast<size_t>(y * 64 + x);
      if (whole->color[i] == broken->color[i]) continue;
      ++differing;
      const float cx = static_cast<float>(x % 16) + 0.5f, cy = static_cast<float>(y % 16) + 0.5f;
      const bool seam = cx < 1.5f || cx > 14.5f || cy < 1.5f || cy > 14.5f || std::abs(cx - cy) < 1.5f;
      EXPECT_TRUE(seam) << x << ", " << y;
    }
  }
  EXPECT_LT(differing, 64u * 64u / 8);
}

}  // namespace
}  // namespace orlith
