// The packed-font text: glyph quads with the rich channels, slot 9 for the main
// font on the shared material, and the main font's texture on both materials.

#include "ui/graphics/ui_text.h"

#include <cmath>

#include "tests/support/png_frame.h"
#include "tests/ui/graphics/graphics_fixture.h"

namespace orlith::test {
namespace {

using engine::Ref;
using engine::Vector4;

class UITextTest : public GraphicsFixture {
 protected:
  void SetUp() override {
    GraphicsFixture::SetUp();
    arial_ = engine::Font::GetBuiltin("Arial.ttf");
    other_ = engine::Font::Load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with a missing
    // font.
    ASSERT_TRUE(arial_.Live() && other_.Live());
  }
  // The rectangle and font size also shape the picture compared with text.png, so changing them
  // here changes that frame.
  UIText* MakeText(const std::string& s, Ref<engine::Font> font, engine::Vector2 at = {0, 0}) {
    UIText* t = Make<UIText>(at, {60, 20}, "text");
    t->set_font(std::move(font));
    t->set_fontSize(12);
    t->set_text(s);
    return t;
  }
  static Ref<engine::Texture> FontTexOf(const Ref<engine::Material>& m) { return m->GetTexture("_FontTex"); }

  Ref<engine::Font> arial_, other_;
};

TEST_F(UITextTest, GlyphsCarryTheSlotNoRoundingAndTheWholeRegion) {
  // The main font is static state shared by all texts, and it is set before any mesh is built
  // because the slot depends on it.
  UIText::set_mainFont(arial_);
  struct Case {
    const char* name;
    bool mainFont;
    float slot;
  };
  for (const Case& c : {Case{"main font", true, 9}, Case{"another font", false, 0}}) {
    SCOPED_TRACE(c.name);
    UIText* t = MakeText("abcde", c.mainFont ? arial_ : other_);
    const MeshData m = MeshOf(*t);
    // Four vertices for each of five glyphs make 20; two triangles per quad make 5 * 2 * 3 = 30
    // indices.
    ASSERT_EQ(m.positions.size(), 20u) << "five glyphs, five quads";
    EXPECT_EQ(m.indices.size(), 30u);
    for (size_t i = 0; i < m.uv0.size(); ++i) {
      // The glyph's slot travels in z of uv0, w of -1 stands for no rounding, and uv1 holds the
      // region, here the whole of it.
      EXPECT_EQ(m.uv0[i].z, c.slot);
      EXPECT_EQ(m.uv0[i].w, -1);
      EXPECT_EQ(m.uv1[i], Vector4(0, 0, 1, 1));
    }
    EXPECT_FALSE(t->disableFontTextureRebuiltCallback()) << "the rebuilt reaction is back on";
    t->gameObject()->DestroyImmediate();
  }
  // The main font with a material that does not hold its texture: slot 0.
  UIText* t = MakeText("ab", arial_);
  // A new material, so clearing the texture below does not touch the shared one.
  t->set_material(engine::Material::Create(RichGraphic::defaultGraphicMaterial().Get()));
  t->material()->SetTexture("_FontTex", Ref<engine::Texture>());
  // The same font got slot 9 above. Being the main font is not enough: the text's material must
  // also hold that font's texture.
  EXPECT_EQ(MeshOf(*t).uv0[0].z, 0);
}

TEST_F(UITextTest, TheMainFontsTextureSitsOnBothSharedMaterials) {
  const Ref<engine::Material> normal = RichGraphic::defaultGraphicMaterial();
  const Ref<engine::Material> additive = RichGraphic::addtiveGraphicMaterial();
  UIText::set_mainFont(arial_);
  const Ref<engine::Texture> glyphs = arial_->material()->mainTexture();
  // Without a live texture the comparisons below could pass by matching one empty reference with
  // another.
  ASSERT_TRUE(glyphs.Live());
  EXPECT_EQ(FontTexOf(normal), glyphs);
  EXPECT_EQ(FontTexOf(additive), glyphs);

  // The same font again does nothing; another font's rebuild changes nothing.
  normal->SetTexture("_FontTex", Ref<engine::Texture>());
  // The slot was emptied just before, so a repeated call that did its work again would show up as
  // a refilled slot. It stays empty until the main font's own rebuild is raised.
  UIText::set_mainFont(arial_);
  EXPECT_EQ(FontTexOf(normal), Ref<engine::Texture>());
  engine::Font::textureRebuilt().Raise(other_);
  EXPECT_EQ(FontTexOf(normal), Ref<engine::Texture>());
  engine::Font::textureRebuilt().Raise(arial_);
  EXPECT_EQ(FontTexOf(normal), glyphs) << "the main font's rebuild is heard";

  // An empty font clears the texture from both materials and ends the listening.
  UIText::set_mainFont({});
  EXPECT_EQ(FontTexOf(normal), Ref<engine::Texture>());
  EXPECT_EQ(FontTexOf(additive), Ref<engine::Texture>());
  // Put back by hand so that a handler which still emptied the slot on a rebuild would be noticed.
  normal->SetTexture("_FontTex", glyphs);
  engine::Font::textureRebuilt().Raise(arial_);
  EXPECT_EQ(FontTexOf(normal), glyphs) << "no longer listening";
  EXPECT_FALSE(UIText::mainFont().Live());
}

TEST_F(UITextTest, SlotNineDrawsAsItsOwnMaterialTwin) {
  UIText::set_mainFont(arial_);
  UIText* t = MakeText("Rich", arial_, {2, 6});
  // Asserting the slot here and again before the second frame proves that the two frames really
  // take different paths; otherwise equal pictures would say nothing.
  ASSERT_EQ(MeshOf(*t).uv0[0].z, 9);
  const engine::RenderTarget packed = Frame();
  ExpectFrameMatchesPng(packed, Fixture("text.png"));
  // The twin samples the glyphs from its renderer's texture, slot 0.
  t->set_material(engine::Material::Create(RichGraphic::defaultGraphicMaterial().Get()));
  t->material()->SetTexture("_FontTex", Ref<engine::Texture>());
  t->SetVerticesDirty();  // the slot is chosen when the glyphs are laid out
  ASSERT_EQ(MeshOf(*t).uv0[0].z, 0);
  const engine::RenderTarget own = Frame();
  // The colour buffers must match exactly, so the text's place, size and string have to stay the
  // same between the two frames.
  EXPECT_EQ(own.color, packed.color);
}

}  // namespace
}  // namespace orlith::test
