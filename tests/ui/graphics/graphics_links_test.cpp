// The rich graphics' asset link rows.

#include "ui/graphics/graphics_links.h"

#include <vector>

#include "assets/core/res_wrap.h"
#include "assets/links/asset_link.h"
#include "assets/ui/asset_link_canvas.h"
#include "platform/canvas/image.h"
#include "platform/canvas/raw_image.h"
#include "platform/canvas/text.h"
#include "tests/ui/graphics/graphics_fixture.h"
#include "ui/graphics/ui_image.h"
#include "ui/graphics/ui_mesh_lite.h"
#include "ui/graphics/ui_particle.h"
#include "ui/graphics/ui_raw_image.h"
#include "ui/graphics/ui_text.h"
#include "ui/graphics/ui_trail.h"

namespace orlith::test {
namespace {

using engine::Ref;

// Adds the link rows to the base fixture, and a short way to push a resource through them. The
// tests check two things through AssetLink: which field name a type answers with, and where a
// resource ends up once it is applied at that path.
class GraphicsLinksTest : public GraphicsFixture {
 protected:
  void SetUp() override {
    GraphicsFixture::SetUp();
    // Runs again before each test, so the installation has to bear being repeated within one
    // process.
    InstallGraphicsLinks();
  }
  // Puts `res` in through the link at `path`, as a first load does.
  static void Apply(canvas::Graphic* g, std::string_view path, Ref<engine::Object> res) {
    Ref<engine::Object> from = AssetLink::FORCE_APPLY_FROM();
    // `res` is taken by value and moved on, so a caller's own Ref stays valid and can be compared
    // with the getter afterwards.
    AssetLink::ApplyAsset(g, path, from, ResWrap(std::move(res)));
  }
};

TEST_F(GraphicsLinksTest, FieldNamesOfTheRichKinds) {
  struct Case {
    const engine::Type* type;
    const char* field;
  };
  // The names are near twins and easy to mix up: the rich image links "mSprite" while the canvas
  // image links "m_Sprite", and the rich text shares "m_FontData" with the canvas text.
  const Case cases[] = {
      {&UIText::StaticType(), "m_FontData"}, {&RichGraphic::StaticType(), "m_Material"},
      {&UIImage::StaticType(), "mSprite"},
      {&UIRawImage::StaticType(), "mTex"},   {&UITrail::StaticType(), "mTex"},
      {&UIMeshLite::StaticType(), "mTex"},  {&UIParticle::StaticType(), "mTex"},
      // The canvas kinds the rich ones derive from or sit beside.
      {&canvas::Graphic::StaticType(), "m_Material"}, {&canvas::Image::StaticType(), "m_Sprite"},
      {&canvas::RawImage::StaticType(), "m_Texture"}, {&canvas::Text::StaticType(), "m_FontData"},
  };
  for (const Case& c : cases) EXPECT_EQ(AssetLink::GetLinkFieldName(c.type).value_or("<none>"), c.field) << c.field;
}

TEST_F(GraphicsLinksTest, EachRowWritesItsResourceAndEndsInTheMaterial) {
  const Ref<engine::Texture2D> tex = Pattern(2, 2);
  const Ref<engine::Material> mat = engine::Material::Create();
  UIRawImage* raw = Make<UIRawImage>({0, 0}, {2, 2}, "raw");
  UITrail* trail = Make<UITrail>({0, 0}, {2, 2}, "trail");
  UIMeshLite* lite = Make<UIMeshLite>({0, 0}, {2, 2}, "lite");
  Apply(raw, "mTex", tex);
  Apply(trail, "mTex", tex);
  Apply(lite, "mTex", tex);
  // These comparisons are by identity. Some getters are held against a raw pointer and the mesh
  // widget's against a Ref to the base texture type, following what each is compared with
  // elsewhere.
  EXPECT_EQ(raw->texture(), tex.Get());
  EXPECT_EQ(trail->texture(), tex.Get());
  EXPECT_EQ(lite->texture(), Ref<engine::Texture>(tex));
  const Ref<engine::Mesh> mesh = engine::Mesh::Create("m");
  Apply(lite, "mMesh", mesh);
  EXPECT_EQ(lite->mesh(), mesh);
  UIParticle* emitter = Make<UIParticle>({0, 0}, {2, 2}, "emitter");
  Apply(emitter, "mTex", tex);
  Apply(emitter, "mMesh", mesh);
  EXPECT_EQ(emitter->texture(), tex.Get());
  EXPECT_EQ(emitter->mesh(), mesh.Get());
  // The list's type is spelled out because a braced list of four different pointer types gives a
  // range-for nothing common to deduce.
  for (canvas::Graphic* g : std::initializer_list<canvas::Graphic*>{raw, trail, lite, emitter}) {
    Apply(g, "m_Material", mat);
    EXPECT_EQ(g->material(), mat) << g->name();
  }
  UIImage* image = Make<UIImage>({0, 0}, {2, 2}, "image");
  // The image's row takes a sprite, not a texture, so the shared texture is wrapped in one
  // covering all of its 2 x 2 texels.
  const Ref<engine::Sprite> sprite = engine::Sprite::Create(tex, engine::Rect(0, 0, 2, 2));
  Apply(image, "mSprite", sprite);
  EXPECT_EQ(image->sprite(), sprite);
  Apply(image, "m_Material", mat);
  EXPECT_EQ(image->material(), mat);
  UIText* text = Make<UIText>({0, 0}, {2, 2}, "text");
  const Ref<engine::Font> font = engine::Font::GetBuiltin("Arial.ttf");
  Apply(text, "m_FontData", font);
  EXPECT_EQ(text->font(), font);
}

// The emitter's mesh is only stored; the mesh widget's goes through its setter,
// which redraws it. Neither touches the texture.
TEST_F(GraphicsLinksTest, MeshRowsKeepTheTextureAndOnlyTheMeshWidgetRedraws) {
  const Ref<engine::Texture2D> tex = Pattern(2, 2);
  const Ref<engine::Mesh> mesh = engine::Mesh::Create("m");
  // The casts after the loop count on this order: entry 0 is the emitter, entry 1 the mesh widget.
  struct Case {
    canvas::Graphic* g;
    bool redraws;
  } cases[] = {
      {Make<UIParticle>({0, 0}, {2, 2}, "emitter"), false},
      {Make<UIMeshLite>({0, 0}, {2, 2}, "lite"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.g->name());
    Apply(c.g, "mTex", tex);
    // Drawing a frame uses up the mark the texture may have left. The ASSERT below stops here if
    // one remains, since a later dirty flag could then not be put down to the mesh row.
    Frame();
    ASSERT_FALSE(c.g->verticesDirty());
    Apply(c.g, "mMesh", mesh);
    EXPECT_EQ(c.g->mainTexture(), Ref<engine::Texture>(tex));
    EXPECT_EQ(c.g->verticesDirty(), c.redraws);
  }
  // Checked for both kinds, so the emitter's missing redraw is not mistaken for a mesh that was
  // never stored.
  EXPECT_EQ(static_cast<UIParticle*>(cases[0].g)->mesh(), mesh.Get());
  EXPECT_EQ(static_cast<UIMeshLite*>(cases[1].g)->mesh(), mesh);
}

// The material row at the end of every chain, reached from each kind's head.
TEST_F(GraphicsLinksTest, MaterialReachesEveryKindThroughItsChain) {
  const Ref<engine::Material> mat = engine::Material::Create();
  std::vector<canvas::Graphic*> kinds = {
      Make<UIImage>({0, 0}, {2, 2}, "image"),      Make<UIRawImage>({0, 0}, {2, 2}, "raw"),
      Make<UITrail>({0, 0}, {2, 2}, "trail"),      Make<UIMeshLite>({0, 0}, {2, 2}, "lite"),
      Make<UIParticle>({0, 0}, {2, 2}, "emitter"), Make<UIText>({0, 0}, {2, 2}, "text"),
  };
  // One material object goes to all the graphics and is compared by reference; the name in the
  // message tells which kind's chain did not reach the row.
  for (canvas::Graphic* g : kinds) {
    Apply(g, AssetLinkCanvas::FIELD_MAT, mat);
    EXPECT_EQ(g->material(), mat) << g->name();
  }
}

}  // namespace
}  // namespace orlith::test
