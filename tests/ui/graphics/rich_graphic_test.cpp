// The rich graphic base: shared materials, parameters stamped by the rebuild, the
// pack state and its page limit.

#include "ui/graphics/rich_graphic.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "assets/packing/pack_texture.h"
#include "platform/canvas/canvas.h"
#include "platform/engine/not_implemented.h"
#include "platform/engine/reflection.h"
#include "platform/engine/type.h"
#include "tests/ui/graphics/graphics_fixture.h"
#include "ui/graphics/ui_raw_image.h"

namespace orlith::test {

// The base as it stands: one rectangle, no texture of its own.
class BareRich final : public RichGraphic {
  ENGINE_OBJECT(BareRich, RichGraphic)

 public:
  BareRich() = default;
  // Leads to the overload for a plain vertex list, which is expected to throw. The call is
  // qualified so that the base's own version runs.
  void PopulatePlain(canvas::VertexHelper& vh) { RichGraphic::OnPopulateMesh(vh); }
};
ENGINE_DEFINE_TYPE(BareRich, "Tests.BareRich", "Tests")

// Records the first vertex's uv0 a modifier sees.
class SeeRich final : public engine::Behaviour, public canvas::IMeshModifier {
  ENGINE_OBJECT(SeeRich, engine::Behaviour)

 public:
  SeeRich() = default;
  // Reads vertex 0 without looking at the count, so it may only sit beside a graphic that draws at
  // least one vertex. The list itself is left unchanged.
  void ModifyMesh(canvas::VertexHelper& vh) override {
    canvas::UIVertex v;
    vh.PopulateUIVertex(v, 0);
    seen = v.uv0;
  }
  engine::Vector4 seen;
};
ENGINE_DEFINE_TYPE(SeeRich, "Tests.SeeRich", "Tests")

namespace {

using engine::Ref;
using engine::Vector4;

class RichGraphicTest : public GraphicsFixture {
 protected:
  void SetUp() override {
    GraphicsFixture::SetUp();
    // Both test types are registered before a test adds one of them as a component.
    engine::EnsureRegistered<BareRich, SeeRich>();
  }
};

TEST_F(RichGraphicTest, SharedMaterialsOnTheRichShader) {
  Ref<engine::Material> normal = RichGraphic::defaultGraphicMaterial();
  Ref<engine::Material> additive = RichGraphic::addtiveGraphicMaterial();
  EXPECT_EQ(normal->shader(), engine::Shader::Find("Orlith/UI/Rich"));
  EXPECT_EQ(additive->shader(), normal->shader());
  // The two materials share a shader and differ in their blend properties: _DstBlend is 1 here and
  // 10 on the normal one.
  EXPECT_EQ(additive->GetInt("_SrcBlend"), 5);
  EXPECT_EQ(additive->GetInt("_DstBlend"), 1);
  EXPECT_EQ(normal->GetInt("_DstBlend"), 10) << "the normal one keeps alpha blending";
  EXPECT_EQ(RichGraphic::defaultGraphicMaterial(), normal) << "made once";
  EXPECT_TRUE(RichGraphic::IsDefaultMaterial(normal.Get()));
  EXPECT_TRUE(RichGraphic::IsDefaultMaterial(additive.Get()));
  // A copy has the same shader and values but is another object, so being a default material is a
  // matter of identity. Null counts as not default.
  Ref<engine::Material> own = engine::Material::Create(normal.Get());
  EXPECT_FALSE(RichGraphic::IsDefaultMaterial(own.Get()));
  EXPECT_FALSE(RichGraphic::IsDefaultMaterial(nullptr));

  // With no material of its own the graphic answers with a shared one, and the additive flag alone
  // picks which.
  BareRich* g = Make<BareRich>({0, 0}, {4, 4});
  EXPECT_EQ(g->material(), normal);
  g->set_addtive(true);
  EXPECT_EQ(g->material(), additive);
}

TEST_F(RichGraphicTest, SettersStoreWhatTheyShould) {
  BareRich* g = Make<BareRich>({0, 0}, {4, 4});
  struct Case {
    float written, stored;
  };
  // Grey is held to 0..1, so -1 becomes 0 and 5 becomes 1. NaN has to end as 0; it fails every
  // ordered comparison, so a clamp made of comparisons could let it through.
  for (const Case& c : {Case{0.25f, 0.25f}, Case{-1, 0}, Case{5, 1}, Case{std::numeric_limits<float>::quiet_NaN(), 0}}) {
    g->set_gray(c.written);
    EXPECT_EQ(g->gray(), c.stored) << c.written;
  }
  // uvRepeat is a yes/no view of the wrap mode. Mirror reads as false, yet writing false stores
  // Clamp, so reading the flag and writing it back loses Mirror.
  g->set_uvWrapMode(UVWrapMode::Mirror);
  EXPECT_FALSE(g->uvRepeat());
  g->set_uvRepeat(false);
  EXPECT_EQ(g->uvWrapMode(), UVWrapMode::Clamp);
  g->set_uvRepeat(true);
  EXPECT_EQ(g->uvWrapMode(), UVWrapMode::Repeat);
  // The base has no texture to set, and even an empty Ref raises.
  EXPECT_THROW(g->set_texture({}), engine::NotImplementedError);
  EXPECT_EQ(g->texture(), nullptr);
}

TEST_F(RichGraphicTest, TheBaseDrawsItsRectangleAndRefusesThePlainList) {
  BareRich* g = Make<BareRich>({2, 1}, {4, 3});
  g->set_color(engine::Color(1, 0, 0, 1));
  MeshData m = MeshOf(*g);
  // Positions are local to the rectangle, so its place at (2, 1) does not show. The corners run
  // from the lower left up, across and down, and the two triangles share the edge between vertices
  // 0 and 2.
  EXPECT_EQ(m.positions, (std::vector<engine::Vector3>{{0, 0, 0}, {0, 3, 0}, {4, 3, 0}, {4, 0, 0}}));
  EXPECT_EQ(m.indices, (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));
  EXPECT_EQ(m.colors[0], engine::Color32(255, 0, 0, 255));
  EXPECT_EQ(m.uv0[2], Vector4(1, 1, 0.1f, -1)) << "short form: the canvas has no second uv channel";

  g->rectTransform()->set_sizeDelta({0, 3});
  g->SetVerticesDirty();  // the frame's size check is not part of a forced update
  EXPECT_EQ(MeshOf(*g).positions.size(), 4u) << "a zero width is still drawn";
  // Only below zero does the list become empty: width 0 gave four vertices, width -1 gives none.
  g->rectTransform()->set_sizeDelta({-1, 3});
  g->SetVerticesDirty();
  EXPECT_TRUE(MeshOf(*g).positions.empty());

  canvas::VertexHelper plain;
  // Caught by hand because the message is compared too; ADD_FAILURE covers the case where nothing
  // is thrown.
  try {
    g->PopulatePlain(plain);
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "please use OnPopulateMesh(RichVertexHelper vh) in rich graphic");
  }
}

TEST_F(RichGraphicTest, TheLongFormOnlyWithTheSecondUvChannel) {
  UIRawImage* g = Make<UIRawImage>({0, 0}, {4, 4});
  g->set_texture(Pattern(2, 2));
  g->set_uvRegion(engine::Rect(0, 0, 0.5f, 0.5f));
  g->set_gray(0.5f);
  g->set_round(2);
  g->set_uvWrapMode(UVWrapMode::Repeat);
  MeshData m = MeshOf(*g);
  // Grey 0.5 gives 0.1 + 0.5 * 0.1 = 0.15. The wrap mode, the rounding of 2 and the region set
  // above are left out: w is -1 and uv1 is the whole unit rectangle.
  EXPECT_EQ(m.uv0[0].z, 0.15f);
  EXPECT_EQ(m.uv0[0].w, -1);
  EXPECT_EQ(m.uv1[0], Vector4(0, 0, 1, 1));
  canvas_->set_additionalShaderChannels(static_cast<int32_t>(canvas::AdditionalCanvasShaderChannels::TexCoord1));
  // Marked by hand so the next forced update builds the mesh again with the channel switched on.
  g->SetVerticesDirty();
  m = MeshOf(*g);
  // Grey 0.05, wrap mode 1 in the tens and the constant 0.1 make 10.15. The brackets matter: the
  // comparison is exact, and float sums differ in the last bit when grouped otherwise.
  EXPECT_EQ(m.uv0[0].z, (0.05f + 10.0f) + 0.1f);
  EXPECT_EQ(m.uv0[0].w, 2);
  EXPECT_EQ(m.uv1[0], Vector4(0, 0, 0.5f, 0.5f));
}

TEST_F(RichGraphicTest, AModifierSeesTheRichChannels) {
  BareRich* g = Make<BareRich>({0, 0}, {4, 4});
  g->set_gray(1);
  SeeRich* see = g->gameObject()->AddComponent<SeeRich>().Get();
  // Called for its side effect: the rebuild runs the modifier, which fills `seen`. Full grey gives
  // 0.1 + 0.1 = 0.2, so the parameters are already on the vertices when modifiers run.
  MeshOf(*g);
  EXPECT_EQ(see->seen.z, 0.2f);
  EXPECT_EQ(see->seen.w, -1);
}

TEST_F(RichGraphicTest, OnlyPagesWithAShaderSlotAreSampledAndOnlyWithASharedMaterial) {
  UIRawImage* g = Make<UIRawImage>({0, 0}, {4, 4});
  Ref<engine::Texture2D> own = Pattern(2, 2);
  g->set_texture(own);
  const Matrix2D half = Matrix2D::TS(0.5f, 0, 0.5f, 0.5f);
  struct Case {
    const char* name;
    int32_t page;
    bool ownMaterial;
    bool packed;
  };
  const Case cases[] = {
      {"page 2, shared material", 2, false, true},
      {"page 2, own material", 2, true, false},
      {"page 5", 5, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The own material is a copy of the shared one, so the case turns on whose material it is and
    // not on its shader.
    g->set_material(c.ownMaterial ? engine::Material::Create(RichGraphic::defaultGraphicMaterial().Get())
                                  : Ref<engine::Material>());
    // The entry is handed over directly, without the packer, which makes pages 2 and 5 reachable
    // without filling the pages before them.
    g->OnPackTexture(c.page, half);
    EXPECT_EQ(g->hasPacked(), c.packed);
    canvas::Canvas::ForceUpdateCanvases();
    const MeshData m = MeshOf(*g);
    if (!c.packed) {
      ASSERT_EQ(m.uv0.size(), 4u);
      // With wrap mode 0, z is the slot plus 0.1 to 0.2, so rounding down leaves the slot.
      EXPECT_EQ(std::floor(m.uv0[0].z), 0) << "slot 0";
      EXPECT_EQ(m.uv0[2].x, 1) << "its own uvs";
      EXPECT_EQ(g->canvasRenderer()->texture(), Ref<engine::Texture>(own));
    } else {
      EXPECT_EQ(g->canvasRenderer()->texture(), Ref<engine::Texture>()) << "pages come through the material";
    }
    // Page -1 takes the entry away again, so the next case starts unpacked.
    g->OnPackTexture(-1, Matrix2D());
  }
}

TEST_F(RichGraphicTest, APackedGraphicSamplesItsPageThroughTheSharedMaterial) {
  UIRawImage* g = Make<UIRawImage>({0, 0}, {4, 4});
  g->set_packable(true);
  g->set_texture(Pattern(4, 4));
  ASSERT_EQ(g->packTexID(), 0);
  ASSERT_TRUE(g->hasPacked());
  // Slot 0 is the graphic's own texture, so pages are shifted by one: page 0 is bound as
  // _PackTex1.
  EXPECT_EQ(RichGraphic::defaultGraphicMaterial()->GetTexture("_PackTex1"),
            Ref<engine::Texture>(PackTexture::GetTexture(0)));
  const MeshData m = MeshOf(*g);
  EXPECT_EQ(std::floor(m.uv0[0].z), 1) << "page 0 is slot 1";
  EXPECT_EQ(g->canvasRenderer()->texture(), Ref<engine::Texture>());
  // mainTexture still names the page although the renderer's own texture is empty, so the two must
  // not be taken for one another.
  EXPECT_EQ(g->mainTexture(), Ref<engine::Texture>(PackTexture::FirstTexture()));

  // The same place again marks nothing.
  canvas::Canvas::ForceUpdateCanvases();
  g->OnPackTexture(g->packTexID(), g->packMatrix());
  EXPECT_FALSE(g->verticesDirty());
  EXPECT_FALSE(g->materialDirty());
  // Giving up the entry puts the page back to -1. The vertices need rebuilding because their slot
  // and uvs pointed into the page.
  g->set_packable(false);
  EXPECT_EQ(g->packTexID(), -1);
  EXPECT_TRUE(g->verticesDirty());
}

}  // namespace
}  // namespace orlith::test
