// Frames drawn through the layout widgets, compared pixel for pixel with stored
// fixtures: a colour-bound child drawn as its colour times the bound widget's, and
// sprites of an atlas built from textures drawn exactly as the textures alone.

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/toolkit/sprites.h"
#include "tests/support/png_frame.h"
#include "widgets/layout/binders.h"
#include "widgets/layout/toolkit_extend.h"
#include "widgets_fixture.h"

namespace orlith {
namespace {

using engine::Color;
using engine::Color32;
using engine::Ref;
using toolkit::testing::QuadWidget;

const std::filesystem::path kFixtures(ORLITH_WIDGETS_TEST_DATA);

class WidgetsRenderTest : public testing::WidgetsFixture {};

// A w x h texture of distinct opaque colours, with a clear border of `margin`.
Ref<engine::Texture2D> Pattern(const std::string& name, int w, int h, int margin, int seed) {
  Ref<engine::Texture2D> t = engine::Texture2D::Create(w, h, engine::TextureFormat::RGBA32, false);
  t->set_name(name);
  t->set_filterMode(engine::FilterMode::Point);
  std::vector<Color32> px(static_cast<size_t>(w * h), Color32(0, 0, 0, 0));
  for (int y = margin; y < h - margin; ++y) {
    for (int x = margin; x < w - margin; ++x) {
      px[static_cast<size_t>(y * w + x)] = Color32(static_cast<uint8_t>(40 * x + seed), static_cast<uint8_t>(50 * y),
                                                   static_cast<uint8_t>(200 - 30 * seed), 255);
    }
  }
  t->SetPixels32(px);
  t->Apply();
  return t;
}

TEST_F(WidgetsRenderTest, BoundColourChildAndAtlasSpritesFromTextures) {
  toolkit::Panel* panel = MakePanel();
  QuadWidget* parent = MakeWidget(panel->transform(), {2, 2}, 20, 28, 0, "parent");
  parent->set_color({0, 0.5f, 1, 1});
  QuadWidget* child = MakeWidget(parent->transform(), {4, 4}, 12, 12, 1, "child");
  child->set_color({1, 1, 0.5f, 1});
  child->gameObject()->AddComponent<BindWidgetColor>();

  // Two textures packed, one trimmed of its clear border; each drawn from the atlas
  // (top row) and alone (bottom row) at its size.
  std::vector<Ref<engine::Texture2D>> textures{Pattern("a", 6, 5, 0, 1), Pattern("b", 7, 7, 2, 3)};
  Ref<toolkit::Atlas> atlas = ToolkitExtend::CreatAtlas(textures, true, false);
  ASSERT_TRUE(atlas.Live());
  dynamic_cast<engine::Texture2D*>(atlas->texture().Get())->set_filterMode(engine::FilterMode::Point);
  const int xs[] = {30, 44};
  for (int i = 0; i < 2; ++i) {
    const toolkit::SpriteData& s = atlas->spriteList()[static_cast<size_t>(i)];
    auto* sprite = MakeWidget<toolkit::Sprite>(panel->transform(), {static_cast<float>(xs[i]), 18},
                                               s.width + s.paddingLeft + s.paddingRight,
                                               s.height + s.paddingTop + s.paddingBottom, 2);
    sprite->set_atlas(atlas);
    sprite->set_spriteName(s.name);
    auto* alone = MakeWidget<toolkit::TextureWidget>(panel->transform(), {static_cast<float>(xs[i]), 4},
                                                     textures[static_cast<size_t>(i)]->width(),
                                                     textures[static_cast<size_t>(i)]->height(), 2);
    alone->set_texture(textures[static_cast<size_t>(i)]);
  }
  Frame();
  auto frame = Frame(true);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->At(5, 5), Color32(0, 128, 255, 255));    // the parent alone
  EXPECT_EQ(frame->At(10, 10), Color32(0, 128, 128, 255));  // child x bound colour
  for (int i = 0; i < 2; ++i) {
    for (int y = 0; y < 7; ++y) {
      for (int x = 0; x < 7; ++x) {
        ASSERT_EQ(frame->At(xs[i] + x, 18 + y), frame->At(xs[i] + x, 4 + y)) << i << ": " << x << "," << y;
      }
    }
  }
  orlith::test::ExpectFrameMatchesPng(*frame, kFixtures / "bound_colour_and_atlas.png");
}

}  // namespace
}  // namespace orlith
