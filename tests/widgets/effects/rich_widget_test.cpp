// The toolkit's rich widget base with the real services: the shared rich
// materials decide material and default-ness, the real packer packs through the
// widget's one holder, and the rich parameters written follow packing, pages and
// materials.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "effects_fixture.h"
#include "platform/toolkit/draw_call.h"
#include "tests/support/png_frame.h"
#include "platform/engine/not_implemented.h"
#include "platform/engine/render/rich_encoding.h"
#include "platform/toolkit/ui_geometry.h"
#include "ui/graphics/rich_vertex_draw.h"
#include "widgets/effects/rich_services.h"

namespace orlith {
namespace {

using testing::Quadrants;
using testing::Record;

using engine::Ref;
using toolkit::RichWidget;
using toolkit::UVWrapMode;

// A rich widget with a texture of its own, drawing one quad (from its page entry
// when packed); it counts its pack changes.
class TexturedRich : public RichWidget {
  ENGINE_OBJECT(TexturedRich, RichWidget)

 public:
  TexturedRich() = default;
  // The texture the widget shows while it is not packed; mainTexture falls back to it when
  // hasPacked is false.
  Ref<engine::Texture> own;
  int packChanges = 0;
  Ref<engine::Texture> texture() const override { return own; }
  // The count is taken first and the call then passed on, so the base still does its own work on a
  // pack change.
  void OnPackChanged() override {
    ++packChanges;
    RichWidget::OnPackChanged();
  }
  // The quad is written between BeginFill and EndFill, and the start that BeginFill returns has to
  // reach EndFill unchanged.
  void OnFill(toolkit::UIGeometry& g) override {
    const FillStart s = BeginFill(g);
    // Packed, it samples its entry of the page.
    const engine::Rect uv =
        hasPacked() ? RichWidgetServices::ToMatrix2D(mPackMatrix).MultiplyRect({0, 0, 1, 1}) : engine::Rect(0, 0, 1, 1);
    // DrawRect is given the uv as two corners, not as origin and size: a page entry at (0.5, 0) of
    // size 0.25 x 0.25 goes in as (0.5, 0, 0.75, 0.25).
    RichVertexDraw::DrawRect(g, drawingDimensions(), {uv.x, uv.y, uv.x + uv.width, uv.y + uv.height}, drawingColor());
    EndFill(g, s);
  }
};
ENGINE_DEFINE_TYPE(TexturedRich, "Tests.TexturedRich", "Tests")

class RichWidgetTest : public testing::EffectsFixture {
 protected:
  // The texture is assigned before set_packable because the widget packs inside that call: a test
  // that asks for a packed widget finds it on a page straight away, with no frame in between.
  TexturedRich* MakeRich(bool packable) {
    auto* w = MakeWidget<TexturedRich>(panel->transform(), {0, 0}, 8, 8);
    w->own = Ref<engine::Texture>(Quadrants().Get());
    w->set_packable(packable);
    return w;
  }
  // Reads back the texture slot that the fill encoded together with the grey value. Slot 0 is the
  // widget's own texture and slot 1 the first shared page, so the slot is one more than the page
  // number.
  static int32_t SlotWritten(const RichWidget& w) {
    return engine::rich::DecodeSliceAndGray(w.geometry().mSliceAndGray).slot;
  }
};

TEST_F(RichWidgetTest, SettersStoreAndMarkOnlyOnChange) {
  struct Case {
    const char* name;
    // `before` brings the widget to its starting state and may be left empty; the loop tests it
    // first, since calling an empty std::function throws.
    std::function<void(RichWidget&)> before, change;
    std::function<bool(const RichWidget&)> holds;
    // Whether the change must leave the widget marked for a new fill.
    bool marks;
  };
  const Ref<engine::Material> own = engine::Material::Create();
  // Gray shows the rule in both directions: -0.5 is held to 0, the value already there, and marks
  // nothing, while 2 is held to 1 and marks. The last case stores the additive flag but keeps the
  // explicit material, so nothing drawn differs and there is no mark.
  const Case cases[] = {
      {"gray below 0 stores 0", {}, [](RichWidget& w) { w.set_gray(-0.5f); },
       [](const RichWidget& w) { return w.gray() == 0; }, false},
      {"gray above 1 stores 1", {}, [](RichWidget& w) { w.set_gray(2); },
       [](const RichWidget& w) { return w.gray() == 1; }, true},
      {"uvRepeat false on Mirror stores Clamp", [](RichWidget& w) { w.set_uvWrapMode(UVWrapMode::Mirror); },
       [](RichWidget& w) { w.set_uvRepeat(false); },
       [](const RichWidget& w) { return w.uvWrapMode() == UVWrapMode::Clamp; }, true},
      {"uvRepeat true on Repeat", [](RichWidget& w) { w.set_uvRepeat(true); },
       [](RichWidget& w) { w.set_uvRepeat(true); }, [](const RichWidget& w) { return w.uvRepeat(); }, false},
      {"addtive takes the shared additive material", {}, [](RichWidget& w) { w.set_addtive(true); },
       [](const RichWidget& w) { return w.material() == RichGraphic::addtiveGraphicMaterial(); }, true},
      {"addtive under an explicit material only stores",
       [own](RichWidget& w) { w.set_material(own); }, [](RichWidget& w) { w.set_addtive(true); },
       [own](const RichWidget& w) { return w.addtive() && w.material() == own; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TexturedRich* w = MakeRich(false);
    if (c.before) c.before(*w);
    // The frame uses up the marks left by creation and by `before`, so a mark seen afterwards
    // comes from the change alone.
    Frame();
    ASSERT_FALSE(w->mChanged);
    c.change(*w);
    EXPECT_TRUE(c.holds(*w));
    EXPECT_EQ(static_cast<bool>(w->mChanged), c.marks);
    w->gameObject()->DestroyImmediate();
  }
}

TEST_F(RichWidgetTest, TheRealPackerPacksThroughTheWidgetsHolder) {
  TexturedRich* w = MakeRich(true);
  // Page 0 is a real page; the value for no page is -1, so a test for being packed cannot treat 0
  // as empty.
  ASSERT_EQ(w->mPackTexID, 0);
  EXPECT_TRUE(w->isDefaultMaterial());
  EXPECT_TRUE(w->hasPacked());
  EXPECT_EQ(w->mainTexture(), Ref<engine::Texture>(PackTexture::FirstTexture()));
  Frame();
  EXPECT_EQ(SlotWritten(*w), 1);

  // Under a panel that asks for the second uv stream the region goes through the
  // pack matrix.
  panel->set_generateUV2(true);
  // The new round value is written out by the fill of the next frame, along with the region.
  w->set_round(3);
  Frame();
  // The unit square sent through the pack matrix gives the widget's place on the page, the same
  // mapping OnFill uses for its uv.
  const engine::Rect region = RichWidgetServices::ToMatrix2D(w->mPackMatrix).MultiplyRect({0, 0, 1, 1});
  EXPECT_EQ(w->geometry().mUVRegion, engine::Vector4(region.x, region.y, region.width, region.height));
  EXPECT_EQ(w->geometry().mRound, 3);

  // Removing meets the holder that Add registered: the packer tells it -1.
  w->set_packable(false);
  EXPECT_EQ(w->mPackTexID, -1);
  // The matrix must return to its default with the page number, or a stale region would remain on
  // a widget that samples its own texture again.
  EXPECT_EQ(w->mPackMatrix, toolkit::PackMatrix{});
  EXPECT_EQ(w->mainTexture(), w->own);
}

TEST_F(RichWidgetTest, OwnTextureSlotUnlessPackedOnAShaderPage) {
  struct Case {
    const char* name;
    std::function<void(TexturedRich&)> set;
  };
  // Both cases start from a packed widget and take away one condition of hasPacked: the default
  // material, or a page that the shader can bind.
  const Case cases[] = {
      {"a material of its own", [](TexturedRich& w) { w.set_material(engine::Material::Create()); }},
      {"page 5, which no shader slot binds", [](TexturedRich& w) { w.OnPackTexture(5, w.mPackMatrix); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TexturedRich* w = MakeRich(true);
    ASSERT_TRUE(w->hasPacked());
    c.set(*w);
    EXPECT_FALSE(w->hasPacked());
    // The widget still has its page number. Being on a page and drawing from it are separate
    // states, and only the second is lost here.
    EXPECT_GE(w->mPackTexID, 0);
    EXPECT_EQ(w->mainTexture(), w->own);
    Frame();
    EXPECT_EQ(SlotWritten(*w), 0);
    // The packer is reached through static calls and is shared by the cases, so the widget leaves
    // it before being destroyed.
    w->set_packable(false);
    w->gameObject()->DestroyImmediate();
  }
}

TEST_F(RichWidgetTest, TheSamePackNewsChangesOnce) {
  TexturedRich* w = MakeRich(false);
  // NaN is not equal to itself, so comparing the matrices with plain float equality would report a
  // change on every repeat. The second matrix requires that a repeated NaN counts as the same
  // news.
  const float nan = std::nanf("");
  for (const toolkit::PackMatrix& m : {toolkit::PackMatrix{0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 1},
                                       toolkit::PackMatrix{nan, 0, 0, 0, nan, 0, 0, 0, 1}}) {
    // The count is taken again for each matrix, because the widget carries over from one to the
    // next.
    const int before = w->packChanges;
    w->OnPackTexture(2, m);
    w->OnPackTexture(2, m);
    EXPECT_EQ(w->packChanges, before + 1);
  }
}

TEST_F(RichWidgetTest, TheBaseRefusesATexture) {
  TexturedRich* w = MakeRich(false);
  // TexturedRich overrides the texture getter but not the setter, so this call reaches the base
  // class.
  EXPECT_THROW(w->set_texture(w->own), engine::NotImplementedError);
}

TEST_F(RichWidgetTest, ADestroyedPackedWidgetDropsOutOfThePacker) {
  TexturedRich* gone = MakeRich(true);
  ASSERT_TRUE(gone->hasPacked());
  // The widget is destroyed while still packable, without set_packable(false) first, so its holder
  // has to be dealt with by the packer.
  gone->gameObject()->DestroyImmediate();
  // A rebuild walks the registered holders; the destroyed one is skipped.
  PackTexture::ReBuild();
  Frame();
  // A new widget must still find room after the rebuild, which shows that the skipped holder did
  // not stop the packing.
  TexturedRich* next = MakeRich(true);
  Frame();
  EXPECT_TRUE(next->hasPacked());
}

// Two packed widgets with textures of their own share one draw call with the
// first page; an unpacked one drawn fully grey takes another; an additive one
// brightens a mid-grey square.
TEST_F(RichWidgetTest, PackedGreyAndAdditiveWidgetsDraw) {
  TexturedRich* a = MakeWidget<TexturedRich>(panel->transform(), {4, 36}, 24, 24, 1, "a");
  a->own = Ref<engine::Texture>(Quadrants().Get());
  a->set_packable(true);
  TexturedRich* b = MakeWidget<TexturedRich>(panel->transform(), {36, 36}, 24, 24, 2, "b");
  Ref<engine::Texture2D> small = engine::Texture2D::Create(2, 2, engine::TextureFormat::RGBA32, false);
  // Point filtering keeps the four texels as hard-edged squares, which makes a wrong page region
  // plain in the compared image.
  small->set_filterMode(engine::FilterMode::Point);
  const engine::Color32 px[] = {engine::Color32(255, 128, 0, 255), engine::Color32(0, 128, 255, 255),
                                 engine::Color32(128, 0, 255, 255), engine::Color32(255, 255, 0, 255)};
  small->SetPixels32(px);
  // SetPixels32 changes the pixels held by the texture object; Apply sends them on for drawing, so
  // it has to come before the widget is packed.
  small->Apply();
  b->own = Ref<engine::Texture>(small.Get());
  b->set_packable(true);
  TexturedRich* grey = MakeWidget<TexturedRich>(panel->transform(), {4, 4}, 24, 24, 3, "grey");
  grey->own = Ref<engine::Texture>(Quadrants().Get());
  grey->set_gray(1);
  // The mid-grey square spans 24 units from (36, 4), and the additive widget covers its middle 16,
  // leaving a border of 4. The image therefore shows the plain and the brightened grey side by
  // side.
  auto* under = MakeWidget<toolkit::testing::QuadWidget>(panel->transform(), {36, 4}, 24, 24, 4, "under");
  under->set_color({0.5f, 0.5f, 0.5f, 1});
  TexturedRich* add = MakeWidget<TexturedRich>(panel->transform(), {40, 8}, 16, 16, 5, "add");
  add->own = Ref<engine::Texture>(Quadrants().Get());
  add->set_addtive(true);
  ASSERT_TRUE(a->hasPacked());
  ASSERT_TRUE(b->hasPacked());
  // One frame settles the widgets and their draw calls; the next one is captured.
  Frame();
  auto frame = Frame(true);
  ASSERT_TRUE(frame);
  // The check for null comes first because two widgets without any draw call would also compare
  // equal.
  ASSERT_NE(a->drawCall(), nullptr);
  EXPECT_EQ(a->drawCall(), b->drawCall());
  EXPECT_NE(grey->drawCall(), a->drawCall());
  orlith::test::ExpectFrameMatchesPng(*frame, std::filesystem::path(ORLITH_WIDGETS_TEST_DATA) / "effects" /
                                                  "rich_packed_grey_additive.png");
}

}  // namespace
}  // namespace orlith
