/*
 * Runs Text components on a real canvas and checks what reaches their renderers: the mesh, the
 * material and texture, and at the end the drawn pixels. The setters of a Text only take effect on
 * its mesh in a canvas pass, so the tests change properties, force an update or step the player,
 * and then look. Fonts are shared between components, which makes their glyph texture shared
 * state: when one text makes it grow, the others on that font have to be laid out again.
 */
#include "platform/canvas/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "canvas_fixture.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/field_path.h"
#include "platform/engine/render/render_frame.h"
#include "tests/support/temp_dir.h"

namespace canvas {
namespace {

using engine::Color32;
using engine::Font;
using engine::Ref;
using engine::Vector2;

class TextTest : public testing::CanvasFixture {
 protected:
  void SetUp() override {
    CanvasFixture::SetUp();
    canvas_ = MakeCanvas();
    font_ = Font::GetBuiltin("Arial.ttf");
    ASSERT_TRUE(font_.Live());
  }

  // The font may be null, as one test needs. Size 16 is the default that the metric lookups in the
  // tests below count on.
  Text* MakeText(Vector2 at, Vector2 size, std::string s, Ref<Font> font) {
    RectTransform* rt = Place(MakeRect("text", canvas_->transform()), at, size);
    Text* t = rt->gameObject()->AddComponent<Text>().Get();
    t->set_font(std::move(font));
    t->set_fontSize(16);
    t->set_text(std::move(s));
    return t;
  }

  // A renderer without a mesh counts as zero vertices, so callers need not tell a missing mesh
  // from an empty one.
  static int VertexCount(Text& t) {
    const engine::Mesh* m = t.canvasRenderer()->mesh();
    return m ? m->vertexCount() : 0;
  }

  engine::RenderTarget Frame() {
    std::optional<engine::RenderTarget> got;
    // The capture is requested before the step that draws the frame. The callback writes to a
    // local by reference, so it has to run within Step, before this function returns.
    engine::RenderFrame::RequestCapture([&](const engine::RenderTarget& t) { got = t; });
    player.Step(0.1f);
    EXPECT_TRUE(got.has_value());
    // If nothing was captured, the test has already been marked as failed and the caller gets a
    // default target, which its own size check then stops on.
    return got.value_or(engine::RenderTarget());
  }

  Canvas* canvas_ = nullptr;
  Ref<Font> font_;
};

TEST_F(TextTest, DrawsItsGlyphsWithTheFontsMaterialAndTexture) {
  Text* t = MakeText({0, 0}, {60, 20}, "Hi <b>!</b>", font_);
  Canvas::ForceUpdateCanvases();
  // Three visible glyphs, 'H', 'i' and '!', make 12 vertices; the space and the tags add none.
  EXPECT_EQ(VertexCount(*t), 12);
  CanvasRenderer* r = t->canvasRenderer();
  // Raw pointers are compared because the renderer must use the font's very objects, not equal
  // copies.
  EXPECT_EQ(r->GetMaterial(0).Raw(), font_->material().Raw());
  EXPECT_EQ(r->texture().Raw(), font_->texture().Raw());
  EXPECT_EQ(font_->material()->mainTexture().Raw(), font_->texture().Raw());
  EXPECT_EQ(font_->texture()->format(), engine::TextureFormat::Alpha8);

  // The texture holds the glyphs where their corners say.
  engine::CharacterInfo h;
  ASSERT_TRUE(font_->GetCharacterInfo('H', h, 16));
  // The average of two opposite corners is the centre of the glyph's box, whichever way up it is
  // stored.
  Vector2 mid = (h.uvBottomLeft + h.uvTopRight) * 0.5f;
  engine::Color32 texel = font_->texture()->GetPixel32(static_cast<int32_t>(mid.x * font_->texture()->width()),
                                                      static_cast<int32_t>(mid.y * font_->texture()->height()));
  EXPECT_EQ(texel, Color32(255, 255, 255, 255));  // the middle of the H's bar

  // Its own material wins over the font's.
  Ref<engine::Material> own = engine::Material::Create(engine::Shader::Find(engine::Shader::kUIRichName));
  t->set_material(own);
  Canvas::ForceUpdateCanvases();
  EXPECT_EQ(r->GetMaterial(0).Raw(), own.Raw());
}

TEST_F(TextTest, WithoutAFontDrawsNothing) {
  Text* t = MakeText({0, 0}, {60, 20}, "abc", nullptr);
  Canvas::ForceUpdateCanvases();
  EXPECT_EQ(VertexCount(*t), 0);
  t->set_font(font_);
  // Assigning a font must be enough to have the next pass build the mesh; nothing else is changed
  // in between.
  Canvas::ForceUpdateCanvases();
  EXPECT_EQ(VertexCount(*t), 12);
}

TEST_F(TextTest, GlyphsLandOnWholePixelsAndScaleWithTheCanvas) {
  for (float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    canvas_->set_scaleFactor(scale);
    // Centred in an odd width, the line would start half-way into a pixel.
    Text* t = MakeText({0, 0}, {41, 20}, "l", font_);
    t->set_alignment(TextAnchor::MiddleCenter);
    Canvas::ForceUpdateCanvases();
    ASSERT_EQ(VertexCount(*t), 4);
    const auto& v = t->canvasRenderer()->mesh()->vertices();
    EXPECT_FLOAT_EQ(v[0].x, std::nearbyint(v[0].x));
    EXPECT_FLOAT_EQ(v[0].y, std::nearbyint(v[0].y));
    engine::CharacterInfo l;
    // At scale 2 the glyphs are made at 32 pixels, and their sizes are divided by 2 to get back to
    // canvas units.
    const int32_t px = static_cast<int32_t>(16 * scale);
    font_->RequestCharactersInTexture("l", px);
    ASSERT_TRUE(font_->GetCharacterInfo('l', l, px));
    EXPECT_FLOAT_EQ(v[1].x - v[0].x, static_cast<float>(l.maxX - l.minX) / scale);
    EXPECT_FLOAT_EQ(t->preferredWidth(), static_cast<float>(l.advance) / scale);
    // The text of this round is switched off so that it takes no part in the canvas passes of the
    // next scale.
    t->gameObject()->SetActive(false);
  }
}

TEST_F(TextTest, PreferredHeightWrapsAtTheRectanglesWidth) {
  Text* t = MakeText({0, 0}, {1000, 20}, "aaa aaa", font_);
  const float line = static_cast<float>(font_->lineHeight(16));
  EXPECT_FLOAT_EQ(t->preferredHeight(), line);
  // One unit less than the text needs on a single line pushes the second word down, which doubles
  // the height. Allowing overflow then makes the width irrelevant again.
  static_cast<RectTransform*>(t->transform())->set_sizeDelta({t->preferredWidth() - 1, 20});
  EXPECT_FLOAT_EQ(t->preferredHeight(), 2 * line);
  t->set_horizontalOverflow(HorizontalWrapMode::Overflow);
  EXPECT_FLOAT_EQ(t->preferredHeight(), line);
}

TEST_F(TextTest, AFontRebuildLaysOutOtherTextsAgainButNotTheOneGenerating) {
  Ref<Font> font = Font::Load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");  // a texture of its own
  ASSERT_TRUE(font.Live());
  Text* small = MakeText({0, 0}, {60, 20}, "a", font);
  // The control: it uses the built-in font, so growth of the loaded font's texture must leave it
  // alone.
  Text* other = MakeText({0, 0}, {60, 20}, "a", font_);
  Canvas::ForceUpdateCanvases();
  // The text has to be clean here, or finding it dirty after the rebuild would prove nothing.
  ASSERT_FALSE(small->verticesDirty());
  const int32_t before = font->textureWidth() * font->textureHeight();

  Text* big = MakeText({0, 0}, {2000, 400}, "WMQ", font);
  big->set_fontSize(300);  // larger than the first texture: it grows and every glyph moves
  // Its measured layout, cached before the rebuild, must not outlive it.
  ASSERT_TRUE(big->cachedTextGeneratorForLayout().Populate("a", big->GetGenerationSettings({0, 0})));
  Canvas::ForceUpdateCanvases();
  ASSERT_GT(font->textureWidth() * font->textureHeight(), before);
  EXPECT_EQ(font->texture()->width(), font->textureWidth());
  EXPECT_TRUE(small->verticesDirty());   // waits for the next pass
  EXPECT_FALSE(big->verticesDirty());    // its own requests did it
  EXPECT_FALSE(other->verticesDirty());  // another font
  // The flag must be back to false after the pass, also when the rebuild came in the middle of it.
  EXPECT_FALSE(big->disableFontTextureRebuiltCallback());
  // The text and settings are the same as before the rebuild, so a layout kept across it would be
  // handed back with the old texture coordinates. Comparing with the glyph's present corner below
  // shows that it was made anew.
  ASSERT_TRUE(big->cachedTextGeneratorForLayout().Populate("a", big->GetGenerationSettings({0, 0})));
  engine::CharacterInfo moved;
  ASSERT_TRUE(font->GetCharacterInfo('a', moved, 300));
  EXPECT_EQ(big->cachedTextGeneratorForLayout().verts()[0].uv0.x, moved.uvTopLeft.x);

  // The next pass reads the glyph's new place.
  Canvas::ForceUpdateCanvases();
  engine::CharacterInfo a;
  ASSERT_TRUE(font->GetCharacterInfo('a', a, 16));
  EXPECT_FALSE(small->verticesDirty());
  EXPECT_EQ(small->canvasRenderer()->mesh()->GetUVs(0)[0].x, a.uvTopLeft.x);
}

TEST_F(TextTest, TheFontIsReachedThroughTheFontData) {
  Text* t = MakeText({0, 0}, {60, 20}, "x", nullptr);
  // The path goes through the nested font data by field name, and the value written through the
  // slot must be what the component's own getter returns.
  engine::PathResult r = engine::ResolvePath(*t, "m_FontData.m_Font");
  ASSERT_TRUE(r.slot) << r.error.ToString();
  EXPECT_FALSE(r.slot->Set(engine::Value(font_)).Failed());
  EXPECT_EQ(t->font().Raw(), font_.Raw());
}

TEST_F(TextTest, DrawsThroughTheRasteriser) {
  engine::Screen::SetSize(160, 40);
  // The rectangle leaves a margin of 4 pixels on a 160 by 40 screen, which is why lit pixels are
  // accepted only in rows 4 to 35.
  Text* t = MakeText({4, 4}, {152, 32}, "Ab <b>bold</b> <color=#ff4040>red</color>", font_);
  t->set_fontSize(20);
  t->set_alignment(TextAnchor::MiddleLeft);
  engine::RenderTarget frame = Frame();
  ASSERT_EQ(frame.width, 160);

  // Write it out to look at; then check what a reader would: glyph pixels in white
  // at the start, red ones at the end, and the background untouched.
  std::filesystem::path out = std::filesystem::path(::testing::TempDir()) / "canvas_text.png";
  Ref<engine::Texture2D> tex = engine::Texture2D::Create(frame.width, frame.height);
  tex->SetPixels32(frame.color);
  std::vector<uint8_t> png = tex->EncodeToPNG();
  // The image is only for a person to look at; the checks below read the frame itself.
  orlith::test::WriteFile(out, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));

  // The start values let the minimum and maximum work from the first pixel on. With no text at all
  // they would still satisfy the order check, so the pixel counts are checked too.
  int white = 0, red = 0, other = 0, lastWhite = -1, firstRed = frame.width;
  for (int32_t y = 0; y < frame.height; ++y) {
    for (int32_t x = 0; x < frame.width; ++x) {
      Color32 c = frame.At(x, y);
      if (c == Color32(0, 0, 0, 255)) continue;
      // Partly covered edge pixels blend with the black background, which keeps the ratio of the
      // channels: white turns grey with all three equal, and #ff4040 at half cover is about (128,
      // 32, 32), still red with green equal to blue.
      if (c.r == c.g && c.g == c.b) {
        ++white;
        lastWhite = std::max(lastWhite, x);
      } else if (c.r > c.g && c.g == c.b) {
        ++red;
        firstRed = std::min(firstRed, x);
      } else {
        ++other;
      }
      EXPECT_TRUE(y >= 4 && y < 36) << x << "," << y;
    }
  }
  EXPECT_LT(lastWhite, firstRed);  // "Ab bold" before "red"
  EXPECT_GT(white, 100);
  EXPECT_GT(red, 30);
  EXPECT_EQ(other, 0);
}

}  // namespace
}  // namespace canvas
