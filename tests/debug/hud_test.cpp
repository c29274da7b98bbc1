#include "debug/hud.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/render/immediate.h"
#include "platform/engine/render/png_frames.h"
#include "platform/engine/render/render_frame.h"
#include "platform/engine/screen.h"
#include "platform/engine/ticks.h"
#include "tests/support/png_frame.h"
#include "tests/support/temp_dir.h"

namespace orlith {
namespace {

using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class HudTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Screen::SetSize(1280, 720);
    camera_ = engine::GameObject::Create("Camera")->AddComponent<engine::Camera>();
    hud_ = camera_->gameObject()->AddComponent<HUD>();
  }
  void TearDown() override { engine::Screen::Reset(); }

  // The next frame as drawn.
  engine::RenderTarget StepAndCapture() {
    engine::RenderTarget frame;
    engine::RenderFrame::RequestCapture([&](const engine::RenderTarget& t) { frame = t; });
    player_.Step(0.02f);
    return frame;
  }
  static int Lit(const engine::RenderTarget& frame) {
    int lit = 0;
    for (const engine::Color32& p : frame.color) lit += p.r > 100 || p.g > 100 || p.b > 100;
    return lit;
  }

  engine::ManualTicks ticks_;
  engine::ScopedTickSource tickScope_{ticks_};
  engine::Player player_;
  engine::Ref<engine::Camera> camera_;
  engine::Ref<HUD> hud_;
};

TEST_F(HudTest, ScreenScaleFitsTheDesignInsideTheScreen) {
  struct Case {
    int w, h;
    float sx, sy;
  };
  const Case cases[] = {
      {2560, 1440, 1 / 1280.0f, 1 / 720.0f},   // same aspect
      {1440, 1440, 1 / 1280.0f, 1 / 1280.0f},  // design wider
      {2880, 720, 1 / 2880.0f, 1 / 720.0f},    // screen wider: 4:1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    engine::Screen::SetSize(c.w, c.h);
    hud_->SyncScreenScale();
    EXPECT_FLOAT_EQ(hud_->screenScale().x, c.sx);
    EXPECT_FLOAT_EQ(hud_->screenScale().y, c.sy);
    EXPECT_EQ(hud_->screenScale().z, 1);
  }
}

TEST_F(HudTest, SetScreenBelow480LogsAndKeepsTheDesignSize) {
  engine::LogCapture log;
  hud_->SetScreen(479, 800);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "HUD.SetScreen(float x, float y); x and y can not less than 480"));
  EXPECT_EQ(hud_->screen(), Vector2(1280, 720));
  hud_->SetScreen(800, 480);
  EXPECT_EQ(hud_->screen(), Vector2(800, 480));
}

TEST_F(HudTest, PivotIsBothTheScreenAnchorAndTheTextPoint) {
  engine::Ref<engine::Font> font = hud_->ResolveFont();
  ASSERT_TRUE(font.Live());
  font->RequestCharactersInTexture("AV", 16);
  engine::CharacterInfo a, v;
  ASSERT_TRUE(font->GetCharacterInfo(U'A', a, 16));
  ASSERT_TRUE(font->GetCharacterInfo(U'V', v, 16));
  const float w = static_cast<float>(a.advance + v.advance);
  const float kx = 1 / 1280.0f, ky = 1 / 720.0f;
  struct Case {
    Vector2 pivot;
  };
  for (Vector2 p : {Vector2(0, 0), Vector2(1, 1), Vector2(0.5f, 0.5f)}) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
    auto e = hud_->AddElement(HUD::Style::None, "AV", p);
    hud_->GenQuads(*e, "AV");
    ASSERT_EQ(e->quads.size(), 8u);
    EXPECT_EQ(e->mQuadCount, 8);
    // The second glyph's top-right corner and the first glyph's bottom-left.
    const Vector4 topRight = e->quads[5], bottomLeft = e->quads[3];
    EXPECT_FLOAT_EQ(topRight.z, (-w * p.x + a.advance + v.maxX) * kx + p.x);
    EXPECT_FLOAT_EQ(topRight.w, (-p.y * 16 + v.maxY) * ky + p.y);
    EXPECT_FLOAT_EQ(bottomLeft.z, (-w * p.x + a.minX) * kx + p.x);
    EXPECT_FLOAT_EQ(bottomLeft.w, (-p.y * 16 + a.minY) * ky + p.y);
    EXPECT_EQ(topRight.x, v.uvTopRight.x);
    EXPECT_EQ(topRight.y, v.uvTopRight.y);
    hud_->RemoveElement(e);
  }
}

TEST_F(HudTest, LinesStackUpwardsFromTheLastAndLineFeedsAloneDrawNothing) {
  auto e = hud_->AddElement(HUD::Style::None, "A\nA");
  hud_->GenQuads(*e, "A\nA");
  ASSERT_EQ(e->quads.size(), 8u);
  const float ky = 1 / 720.0f;
  // The last line's baseline sits on the bottom edge; the first is 16 design pixels up.
  EXPECT_NEAR(e->quads[7].w + 16 * ky, e->quads[3].w, 1e-6f);
  engine::CharacterInfo a;
  ASSERT_TRUE(hud_->ResolveFont()->GetCharacterInfo(U'A', a, 16));
  EXPECT_NEAR(e->quads[7].w, a.minY * ky, 1e-6f);

  hud_->RemoveElement(e);
  hud_->AddElement(HUD::Style::None, "\n\n");
  player_.Step(0.02f);
  EXPECT_EQ(hud_->GetElement(0)->quads.size(), 0u);
  engine::Immediate::Begin();  // nothing else was recorded this frame
  EXPECT_EQ(engine::Immediate::recordedVertexCount(), 0u);
  engine::Immediate::End();
}

TEST_F(HudTest, ColourChangesDrawWithoutRebuildingShapeChangesRebuild) {
  auto e = hud_->AddElement(HUD::Style::None, "text", {0.5f, 0.5f});
  player_.Step(0.02f);
  const int64_t built = hud_->buildCount();
  ASSERT_EQ(built, 1);
  e->color = engine::Color(1, 0, 0, 1);
  e->set_pivot({0.5f + 1e-6f, 0.5f});  // squared distance 1e-12: the same
  e->set_content("text");
  player_.Step(0.02f);
  EXPECT_EQ(hud_->buildCount(), built);
  e->set_pivot({0.6f, 0.5f});
  player_.Step(0.02f);
  EXPECT_EQ(hud_->buildCount(), built + 1);
  e->set_effect(HUD::Effect::Outline);
  player_.Step(0.02f);
  EXPECT_EQ(hud_->buildCount(), built + 2);
  EXPECT_EQ(e->quads.size(), 5u * static_cast<size_t>(e->mQuadCount));
}

TEST_F(HudTest, FpsMeasuresOnlyWhileAnFpsElementIsDrawn) {
  hud_->fpsUpdateInterval = 0.5f;
  for (int i = 0; i < 20; ++i) player_.Step(0.1f);  // no FPS element: nothing counted
  EXPECT_EQ(hud_->measuredFps(), 0);
  auto fps = hud_->AddElement(HUD::Style::FPS);
  player_.Step(0.1f);  // the first measurement covers the whole time since the last
  EXPECT_NEAR(hud_->measuredFps(), 1 / 2.1f, 1e-4f);
  for (int i = 0; i < 5; ++i) player_.Step(0.1f);
  EXPECT_NEAR(hud_->measuredFps(), 10.0f, 1e-3f);
  player_.Step(0.1f);  // the text follows the new rate at the next draw
  const int64_t built = hud_->buildCount();
  player_.Step(0.1f);
  EXPECT_EQ(hud_->buildCount(), built);  // an unchanged rate builds nothing
  EXPECT_GT(fps->quads.size(), 0u);
}

TEST_F(HudTest, AGlyphTextureRebuildDuringABuildKeepsEveryGlyphWithFreshCorners) {
  engine::Ref<engine::Font> font = engine::Font::Load(kFontFile);
  ASSERT_TRUE(font.Live());
  hud_->set_font(font);
  font->RequestCharactersInTexture("a", 16);  // the first, smallest texture
  // More glyphs than that texture holds, so building them grows it.
  std::u32string wide;
  for (char32_t c = 0x100; c < 0x250; ++c) wide += c;
  for (char32_t c = 0x400; c < 0x500; ++c) wide += c;
  std::string text;
  for (char32_t c : wide) {
    if (!font->HasCharacter(c)) continue;
    if (c < 0x800) {
      text += static_cast<char>(0xC0 | (c >> 6));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  auto e = hud_->AddElement(HUD::Style::None);
  int rebuilds = 0;
  int id = engine::Font::textureRebuilt().Add([&](engine::Ref<engine::Font>) { ++rebuilds; });
  hud_->GenQuads(*e, text);
  engine::Font::textureRebuilt().Remove(id);
  EXPECT_GE(rebuilds, 1);
  size_t glyphs = 0;
  engine::CharacterInfo ci;
  size_t k = 0;
  for (char32_t c : wide) {
    if (!font->HasCharacter(c)) continue;
    ASSERT_TRUE(font->GetCharacterInfo(c, ci, 16));
    ++glyphs;
    // Every corner as the texture stands now, none from before it moved.
    ASSERT_LT(4 * k, e->quads.size());
    EXPECT_EQ(e->quads[4 * k].x, ci.uvTopLeft.x);
    EXPECT_EQ(e->quads[4 * k].y, ci.uvTopLeft.y);
    ++k;
  }
  EXPECT_EQ(e->quads.size(), 4 * glyphs);
  EXPECT_EQ(e->mQuadCount, static_cast<int32_t>(4 * glyphs));
}

TEST_F(HudTest, TextPixelsShowInTheFrameWhereThePivotPutsThem) {
  engine::Screen::SetSize(640, 360);
  hud_->SyncScreenScale();
  hud_->SetScreen(640, 360);
  auto e = hud_->AddElement(HUD::Style::None, "FPS:60", {0, 0}, {8, 8});
  e->color = engine::Color(0, 1, 0, 1);
  std::vector<engine::Color32> pixels;
  int width = 0, height = 0;
  engine::RenderFrame::RequestCapture([&](const engine::RenderTarget& frame) {
    width = frame.width;
    height = frame.height;
    pixels = frame.color;
  });
  // The frame as a picture too, for whoever looks into the folder.
  test::TempDir dir("hud");
  engine::PngFrameWriter png(dir.root(), 1);
  png.Start(player_);
  player_.Step(0.02f);
  EXPECT_EQ(png.framesWritten(), 1);
  ASSERT_EQ(width, 640);
  // Green pixels in the bottom-left 100 x 40, none in the top half.
  auto at = [&](int x, int yFromBottom) { return pixels[static_cast<size_t>(yFromBottom) * width + x]; };
  int green = 0, elsewhere = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const engine::Color32 p = at(x, y);
      if (p.g > 100) (x < 100 && y < 40 ? green : elsewhere)++;
    }
  }
  EXPECT_GT(green, 40);
  EXPECT_EQ(elsewhere, 0);
}

TEST_F(HudTest, AnElementThatCannotBeBuiltIsLoggedOnceAndTheOthersDraw) {
  struct Case {
    HUD::Style style;
    const char* content;
  };
  const Case cases[] = {
      {HUD::Style::FPS, "{1}"},         // an index past the rate, the one argument
      {HUD::Style::Time, "{0"},         // unclosed
      {HUD::Style::Version, "v{0}}"},   // a lone closing brace
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    // The bad one first: it must not keep those after it from building.
    auto bad = hud_->AddElement(c.style, c.content);
    auto good = hud_->AddElement(HUD::Style::None, "ok");
    engine::LogCapture log;
    for (int i = 0; i < 4; ++i) player_.Step(0.02f);
    const engine::RenderTarget frame = StepAndCapture();
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    EXPECT_EQ(log.Count(engine::LogType::Exception), 0);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, c.content));
    EXPECT_TRUE(bad->quads.empty());
    EXPECT_FALSE(good->quads.empty());
    EXPECT_GT(Lit(frame), 0);

    // A mended pattern draws again; broken again, it is logged once more.
    bad->set_content("v{0}");
    player_.Step(0.02f);
    EXPECT_FALSE(bad->quads.empty());
    bad->set_content(c.content);
    for (int i = 0; i < 3; ++i) player_.Step(0.02f);
    EXPECT_EQ(log.Count(engine::LogType::Error), 2);
    hud_->RemoveElement(bad);
    hud_->RemoveElement(good);
  }
}

// The demo's layout: a camera over the left half of the screen. The texts keep their
// aspect inside the camera's picture and anchor to its corners; the right half stays
// empty.
TEST_F(HudTest, OnAHalfWidthCameraTextsStayUprightInsideItsPicture) {
  engine::Screen::SetSize(480, 240);
  camera_->set_rect(engine::Rect(0, 0, 0.5f, 1));  // 240 x 240 pixels
  hud_->SetScreen(480, 480);
  // Twice the design size: one design pixel is one screen pixel.
  auto fps = hud_->AddElement(HUD::Style::FPS, "", {0, 1}, {4, -4});
  fps->set_scale({2, 2});
  auto text = hud_->AddElement(HUD::Style::None, "Upright\nHUD", {1, 0}, {-4, 4});
  text->set_scale({2, 2});
  text->color = engine::Color(1, 0.8f, 0, 1);
  for (int i = 0; i < 3; ++i) player_.Step(0.02f);  // the first rate is measured
  const engine::RenderTarget frame = StepAndCapture();
  ASSERT_EQ(frame.width, 480);
  test::ExpectFrameMatchesPng(frame, std::filesystem::path(ORLITH_DEBUG_TEST_DATA) / "hud_half_camera.png");

  // One design pixel spans as many pixels across as up.
  const Vector3 k = hud_->screenScale();
  EXPECT_FLOAT_EQ(k.x * 240, k.y * 240);
  // A camera rect changed later is followed without a screen resize.
  camera_->set_rect(engine::Rect(0, 0, 1, 1));
  player_.Step(0.02f);
  EXPECT_FLOAT_EQ(hud_->screenScale().x * 480, hud_->screenScale().y * 240);
}

}  // namespace
}  // namespace orlith
