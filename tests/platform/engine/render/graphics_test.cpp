// Drawing into render textures: placement through the pixel transform, clipping,
// plain copies, nearest scaling, the turned copy, saved transforms, and render
// textures' own life (creation, loss, read-back).

#include "platform/engine/render/graphics.h"

#include <gtest/gtest.h>

#include "platform/engine/player.h"

namespace engine {
namespace {

Ref<Texture2D> Pattern(int32_t w, int32_t h) {
  Ref<Texture2D> t = Texture2D::Create(w, h, TextureFormat::RGBA32, false);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) t->SetPixel(x, y, Color32(static_cast<uint8_t>(x + 1), static_cast<uint8_t>(y + 1), 7, 128));
  }
  t->Apply();
  return t;
}

class GraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override { Graphics::Reset(); }
  void TearDown() override {
    Graphics::Reset();
    Shader::SetMissingForTest("");
  }
  // Pixel (x, y) with y down from the top edge.
  static Color32 Down(const RenderTexture& t, int32_t x, int32_t y) {
    return t.ReadPixels()[static_cast<size_t>(t.height() - 1 - y) * static_cast<size_t>(t.width()) + static_cast<size_t>(x)];
  }
  Player player_;
};

TEST_F(GraphicsTest, RenderTexturesAreCreatedLostAndRead) {
  Ref<RenderTexture> t = RenderTexture::New(4, 2);
  EXPECT_FALSE(t->IsCreated());
  EXPECT_TRUE(t->ReadPixels().empty());
  ASSERT_TRUE(t->Create());
  EXPECT_EQ(t->ReadPixels(), std::vector<Color32>(8, Color32(0, 0, 0, 0))) << "new ones are transparent black";
  (*t->writablePixels())[3] = Color32(9, 9, 9, 9);
  t->DiscardContents();
  EXPECT_EQ(t->ReadPixels()[3], Color32(9, 9, 9, 9)) << "discarding keeps the pixels";
  RenderTexture::LoseAllContents();
  EXPECT_FALSE(t->IsCreated());
  RenderTexture::FailNextCreate();
  EXPECT_FALSE(t->Create());
  EXPECT_TRUE(t->Create()) << "only the next one fails";
  t->DestroyImmediate();
  EXPECT_FALSE(t->Create());
}

TEST_F(GraphicsTest, DrawTexturePlacesCopiesAndClips) {
  Ref<RenderTexture> page = RenderTexture::New(8, 8);
  ASSERT_TRUE(page->Create());
  Ref<Texture2D> src = Pattern(2, 2);
  src->Apply(false, true);  // unreadable sources are drawn too
  Graphics::SetRenderTarget(page.Get());
  Graphics::LoadPixelMatrix();
  Graphics::DrawTexture(Rect(1, 2, 2, 2), src.Get());  // exact size: a plain copy, alpha kept
  Graphics::DrawTexture(Rect(6, 6, 4, 4), src.Get());  // scaled by 2, clipped at the edges
  struct Case {
    int32_t x, y;
    Color32 expected;
  };
  const Color32 none(0, 0, 0, 0);
  const Case cases[] = {
      {1, 2, Color32(1, 2, 7, 128)}, {2, 2, Color32(2, 2, 7, 128)},  // top row of the rect: source row 1
      {1, 3, Color32(1, 1, 7, 128)}, {2, 3, Color32(2, 1, 7, 128)},
      {0, 2, none}, {3, 2, none}, {1, 1, none}, {1, 4, none},
      {6, 6, Color32(1, 2, 7, 128)}, {7, 7, Color32(1, 2, 7, 128)},  // nearest of the scaled copy
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(Down(*page, c.x, c.y), c.expected);
  }
}

TEST_F(GraphicsTest, TheRotationShaderTurnsTheSource) {
  Ref<RenderTexture> page = RenderTexture::New(4, 4);
  ASSERT_TRUE(page->Create());
  Ref<Texture2D> src = Pattern(3, 2);  // 3 wide, 2 tall: turned it is 2 wide, 3 tall
  Ref<Material> turned = Material::Create(Shader::Find("Orlith/Texture Pack (Rotation)"));
  Graphics::SetRenderTarget(page.Get());
  Graphics::LoadPixelMatrix();
  Graphics::DrawTexture(Rect(0, 0, 2, 3), src.Get(), turned.Get());
  // Source columns run up the rectangle; source rows run leftwards from its right edge.
  for (int32_t sx = 0; sx < 3; ++sx) {
    for (int32_t sy = 0; sy < 2; ++sy) {
      const int32_t px = 1 - sy, pyDown = 2 - sx;
      EXPECT_EQ(Down(*page, px, pyDown), src->GetPixel32(sx, sy)) << sx << "," << sy;
    }
  }
}

TEST_F(GraphicsTest, TransformsAreSavedAndRestored) {
  Ref<RenderTexture> page = RenderTexture::New(4, 4);
  ASSERT_TRUE(page->Create());
  Ref<Texture2D> src = Pattern(1, 1);
  Graphics::SetRenderTarget(page.Get());
  Graphics::LoadPixelMatrix(0, 1, 0, 1);  // the whole target as 0..1, y up
  Graphics::PushMatrix();
  Graphics::LoadPixelMatrix();
  Graphics::PopMatrix();
  Graphics::DrawTexture(Rect(0, 0, 0.25f, 0.25f), src.Get());  // bottom-left pixel
  EXPECT_EQ(page->ReadPixels()[0], src->GetPixel32(0, 0));
  EXPECT_EQ(Down(*page, 0, 0), Color32(0, 0, 0, 0));
  Graphics::Blit(Texture2D::blackTexture().Get(), page.Get());
  for (Color32 c : page->ReadPixels()) EXPECT_EQ(c, Color32(0, 0, 0, 255));
}

TEST_F(GraphicsTest, AMissingShaderSwitch) {
  Shader::SetMissingForTest("Orlith/Texture Pack");
  EXPECT_FALSE(Shader::Find("Orlith/Texture Pack").Live());
  EXPECT_TRUE(Shader::Find("Orlith/Texture Pack (Rotation)").Live());
  Shader::SetMissingForTest("");
  EXPECT_TRUE(Shader::Find("Orlith/Texture Pack").Live());
}

}  // namespace
}  // namespace engine
