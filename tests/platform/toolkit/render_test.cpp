// Panels drawn through the rasteriser: depth order across panels, the soft clip
// edge and sprites of every fill type batched from one atlas. Each frame is also written as PNG (to $ORLITH_PNG_DIR when set, so
// the pictures can be looked at, else a temporary folder).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/engine/assets/material.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/screen.h"
#include "platform/toolkit/sprites.h"
#include "tests/support/temp_dir.h"
#include "tests/support/png_frame.h"
#include "toolkit_fixture.h"

namespace toolkit {
namespace {

using engine::Color;
using engine::Color32;
using testing::QuadWidget;

class ToolkitRenderTest : public testing::ToolkitFixture {
 protected:
  void Save(const engine::RenderTarget& frame, const std::string& name) {
    orlith::test::SaveFramePng(frame, name, temp.Path(""));
  }

  orlith::test::TempDir temp{"toolkit-png"};
};

TEST_F(ToolkitRenderTest, DeeperPanelDrawsAboveWhateverTheOrderMade) {
  Panel* top = MakePanel("top");  // made first, drawn last
  top->set_depth(2);
  Panel* bottom = MakePanel("bottom");
  bottom->set_depth(1);
  QuadWidget* blue = MakeWidget(top->transform(), {24, 8}, 24, 16);
  blue->set_color(Color::blue);
  QuadWidget* red = MakeWidget(bottom->transform(), {8, 4}, 24, 16, 99);  // a high widget depth does not lift it
  red->set_color(Color::red);
  auto frame = Frame(true);
  ASSERT_TRUE(frame);
  Save(*frame, "panel-order.png");
  EXPECT_EQ(frame->At(10, 6), Color32(255, 0, 0, 255));   // red alone
  EXPECT_EQ(frame->At(28, 12), Color32(0, 0, 255, 255));  // overlap: blue above
  EXPECT_EQ(frame->At(44, 20), Color32(0, 0, 255, 255));
  EXPECT_EQ(frame->At(2, 2), Color32(0, 0, 0, 255));

  bottom->set_depth(3);
  frame = Frame(true);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->At(28, 12), Color32(255, 0, 0, 255));
}

TEST_F(ToolkitRenderTest, SoftClipFadesInsideTheRegionEdge) {
  Panel* panel = MakePanel();
  panel->transform()->set_localPosition({32, 16, 0});
  panel->set_clipping(Clipping::SoftClip);
  panel->set_baseClipRegion({0, 0, 40, 20});
  panel->set_clipSoftness({8, 4});
  QuadWidget* white = MakeWidget(panel->transform(), {-32, -16}, 64, 32);  // the whole screen
  white->set_color(Color::white);
  auto frame = Frame(true);
  ASSERT_TRUE(frame);
  Save(*frame, "soft-clip.png");
  // The region spans x 12..52, y 6..26; softness 8 across, 4 up.
  EXPECT_EQ(frame->At(32, 16), Color32(255, 255, 255, 255));
  EXPECT_EQ(frame->At(5, 16), Color32(0, 0, 0, 255));    // outside: nothing
  EXPECT_EQ(frame->At(32, 2), Color32(0, 0, 0, 255));
  const int edge = frame->At(12, 16).r;  // half a pixel in: nearly gone
  const int mid = frame->At(16, 16).r;   // halfway through the fade
  const int inner = frame->At(20, 16).r; // the fade is over
  EXPECT_LT(edge, 40);
  EXPECT_GT(mid, 80);
  EXPECT_LT(mid, 180);
  EXPECT_EQ(inner, 255);
  EXPECT_LT(frame->At(32, 6).r, 80);  // the vertical fade is shorter
  EXPECT_EQ(frame->At(32, 10).r, 255);
}

// Simple, sliced, tiled and radially filled sprites of one atlas, tinted, in one
// draw call: each picks the texels of its record and its own tint.
TEST_F(ToolkitRenderTest, SpritesOfOneAtlasDrawTheirRecordsInOneCall) {
  // Left half of the texture white with a grey border, right half a 4-pixel checker.
  auto texture = engine::Texture2D::Create(16, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) {
      const bool border = x == 0 || x == 7 || y == 0 || y == 7;
      const bool checker = ((x / 2) + (y / 2)) % 2 == 0;
      texture->SetPixel(x, y, x < 8 ? (border ? Color(0.5f, 0.5f, 0.5f, 1) : Color::white)
                                    : (checker ? Color::white : Color(0, 0, 0, 1)));
    }
  }
  texture->Apply();
  auto material = engine::Material::Create();
  material->set_mainTexture(engine::Ref<engine::Texture>(texture.Get()));
  auto atlas = Atlas::Create("atlas");
  atlas->set_spriteMaterial(material);
  SpriteData framed;
  framed.name = "framed";
  framed.width = 8, framed.height = 8;
  framed.borderLeft = framed.borderRight = framed.borderTop = framed.borderBottom = 1;
  SpriteData checker;
  checker.name = "checker";
  checker.x = 8, checker.width = 8, checker.height = 8;
  atlas->set_spriteList({framed, checker});
  engine::Screen::SetSize(256, 64);  // large enough to look at
  Panel* panel = MakePanel();
  struct Made { const char* name; BasicSprite::Type type; engine::Vector2 at; int w, h; Color tint; };
  const Made made[] = {
      {"checker", BasicSprite::Type::Simple, {4, 4}, 56, 56, Color::white},
      {"framed", BasicSprite::Type::Sliced, {68, 4}, 56, 56, Color::red},
      {"checker", BasicSprite::Type::Tiled, {132, 4}, 20, 20, Color::green},
      {"framed", BasicSprite::Type::Filled, {196, 4}, 56, 56, Color::blue},
  };
  for (size_t i = 0; i < std::size(made); ++i) {
    Sprite* s = MakeWidget<Sprite>(panel->transform(), made[i].at, made[i].w, made[i].h, static_cast<int>(i));
    s->set_atlas(atlas);
    s->set_spriteName(made[i].name);
    s->set_type(made[i].type);
    s->set_color(made[i].tint);
    if (made[i].type == BasicSprite::Type::Filled) {
      s->set_fillDirection(BasicSprite::FillDirection::Radial360);
      s->set_fillAmount(0.625f);
    }
  }
  auto frame = Frame(true);
  ASSERT_TRUE(frame);
  Save(*frame, "sprites-one-atlas.png");
  EXPECT_EQ(panel->drawCallCount(), 1);
  const Color32 black(0, 0, 0, 255);
  EXPECT_EQ(frame->At(2, 2), black);  // outside every sprite
  // Sliced: the white centre stretched and tinted red, the grey frame kept at the edge.
  EXPECT_EQ(frame->At(96, 32), Color32(255, 0, 0, 255));
  const Color32 edge = frame->At(69, 32);
  EXPECT_TRUE(edge.r > 64 && edge.r < 200 && edge.g == 0 && edge.b == 0) << edge.ToString();
  // Radial from the top, clockwise, 62.5 %: the right half and half the bottom-left quarter.
  EXPECT_EQ(frame->At(230, 40), Color32(0, 0, 255, 255));
  EXPECT_EQ(frame->At(230, 20), Color32(0, 0, 255, 255));
  EXPECT_EQ(frame->At(214, 20), Color32(0, 0, 255, 255));
  EXPECT_EQ(frame->At(202, 48), black);
  // Simple and tiled checkers show both colours (tinted green when tiled).
  auto count = [&](int x0, int x1, int y0, int y1, auto pred) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) n += pred(frame->At(x, y));
    }
    return n;
  };
  const auto light = [](Color32 p) { return p.r > 200 && p.g > 200 && p.b > 200; };
  const auto dark = [](Color32 p) { return p.r < 50 && p.g < 50 && p.b < 50; };
  const auto green = [](Color32 p) { return p.g > 200 && p.r == 0 && p.b == 0; };
  EXPECT_GT(count(4, 60, 4, 60, light), 100);
  EXPECT_GT(count(4, 60, 4, 60, dark), 100);
  EXPECT_GT(count(132, 152, 4, 24, green), 20);
  EXPECT_GT(count(132, 152, 4, 24, dark), 20);
  EXPECT_EQ(count(152, 196, 0, 64, [&](Color32 p) { return p != black; }), 0);  // tiles stop at the rect
}

}  // namespace
}  // namespace toolkit
