// The canvas link targets and the graphic loading shortcuts: field names of the
// canvas kinds and of kinds derived from them, chains that end in the material
// target, the text's nested font, and the shortcuts' guards and reuse.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/links/asset_link.h"
#include "assets/ui/asset_link_canvas.h"
#include "assets/ui/graphic_asset_extend.h"
#include "assets/ui/ui_graphic_loader.h"
#include "platform/canvas/image.h"
#include "platform/canvas/raw_image.h"
#include "platform/canvas/text.h"
#include "platform/engine/assets/material.h"
#include "platform/engine/assets/sprite.h"
#include "platform/engine/font.h"
#include "tests/assets/ui/ui_fixture.h"

namespace orlith::test {

// Kinds derived from the canvas ones, as the widget layer's are.
class LinkImage final : public canvas::Image {
  ENGINE_OBJECT(LinkImage, canvas::Image)
};
class LinkRawImage final : public canvas::RawImage {
  ENGINE_OBJECT(LinkRawImage, canvas::RawImage)
};
class LinkText final : public canvas::Text {
  ENGINE_OBJECT(LinkText, canvas::Text)
};
// A graphic without a target of its own.
class LinkRich final : public canvas::MaskableGraphic {
  ENGINE_OBJECT(LinkRich, canvas::MaskableGraphic)
};
// A widget with a sprite field of its own, its chain ending in the material target.
class LinkSpriteWidget final : public canvas::MaskableGraphic {
  ENGINE_OBJECT(LinkSpriteWidget, canvas::MaskableGraphic)
 public:
  engine::Ref<engine::Sprite> mSprite;
  // Counts writes through the sprite link, so a test can tell a link that was used from one that
  // was passed over.
  int sets = 0;
};
// A text widget joined to the font target.
class LinkTextWidget final : public canvas::Text {
  ENGINE_OBJECT(LinkTextWidget, canvas::Text)
};

ENGINE_DEFINE_TYPE(LinkImage, "Test.AssetUi.LinkImage", "Test.Assets")
ENGINE_DEFINE_TYPE(LinkRawImage, "Test.AssetUi.LinkRawImage", "Test.Assets")
ENGINE_DEFINE_TYPE(LinkText, "Test.AssetUi.LinkText", "Test.Assets")
ENGINE_DEFINE_TYPE(LinkRich, "Test.AssetUi.LinkRich", "Test.Assets")
ENGINE_DEFINE_TYPE(LinkSpriteWidget, "Test.AssetUi.LinkSpriteWidget", "Test.Assets")
ENGINE_DEFINE_TYPE(LinkTextWidget, "Test.AssetUi.LinkTextWidget", "Test.Assets")
ENGINE_REFLECT(LinkSpriteWidget) { r.Field("mSprite", &LinkSpriteWidget::mSprite); }

namespace {

using engine::Ref;

class AssetLinkCanvasTest : public UiAssetTest {
 protected:
  void SetUp() override {
    UiAssetTest::SetUp();
    engine::EnsureRegistered<LinkImage, LinkRawImage, LinkText, LinkRich, LinkSpriteWidget, LinkTextWidget>();
    // SetUp runs for each test, but a static local is initialised once per process, so the two
    // registrations below happen only for the first test.
    static const bool registered = [] {
      // The last argument is the next link of the chain. A request for "mSprite" is answered by
      // the lambda, while one for "m_Material" moves on to the material target.
      AssetLink::SetLinkTarget(std::make_shared<AssetLinkTarget<LinkSpriteWidget>>(
          "mSprite",
          [](LinkSpriteWidget* w, const ResWrap& to) {
            w->mSprite = to.Get<engine::Sprite>();
            ++w->sets;
          },
          AssetLinkCanvas::MaterialTarget()));
      // Joins the widget kind to the existing font target and creates no second one, which the
      // pointer comparison in the field name test relies on.
      AssetLinkCanvas::FontTarget()->RegisterChild<LinkTextWidget>();
      return true;
    }();
    (void)registered;
  }

  Ref<engine::Sprite> MakeSprite(const std::string& name) {
    Ref<engine::Texture2D> t = engine::Texture2D::Create(4, 4);
    Ref<engine::Sprite> s = engine::Sprite::Create(t, {0, 0, 4, 4});
    s->set_name(name);
    return s;
  }
  static Ref<engine::Material> MakeMaterial(const std::string& name) {
    Ref<engine::Material> m = engine::Material::Create();
    m->set_name(name);
    return m;
  }
};

TEST_F(AssetLinkCanvasTest, FieldNamesOfTheCanvasKindsAndTheirDescendants) {
  struct Case {
    const engine::Type* type;
    const char* field;
  };
  // LinkRich is registered with no target, so it must resolve through its base to the graphic's
  // "m_Material". LinkSpriteWidget has the same base but must answer with its own field.
  const Case cases[] = {
      {&canvas::Graphic::StaticType(), "m_Material"},
      {&canvas::Image::StaticType(), "m_Sprite"},
      {&canvas::RawImage::StaticType(), "m_Texture"},
      {&canvas::Text::StaticType(), "m_FontData"},
      {&LinkImage::StaticType(), "m_Sprite"},
      {&LinkRawImage::StaticType(), "m_Texture"},
      {&LinkText::StaticType(), "m_FontData"},
      {&LinkTextWidget::StaticType(), "m_FontData"},
      {&LinkSpriteWidget::StaticType(), "mSprite"},
      {&LinkRich::StaticType(), "m_Material"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type->FullName()));
    EXPECT_EQ(AssetLink::GetLinkFieldName(c.type).value_or("<none>"), c.field);
  }
  // Compares the target objects themselves, because equal field names alone would also be true of
  // two separate targets.
  EXPECT_EQ(AssetLink::GetLinkTarget(&LinkTextWidget::StaticType()),
            AssetLink::GetLinkTarget(&canvas::Text::StaticType()))
      << "one font target for both kinds";
}

TEST_F(AssetLinkCanvasTest, EveryChainEndsInTheMaterialTarget) {
  Ref<engine::Material> mat = MakeMaterial("mat_x");
  canvas::Graphic* graphics[] = {Make<LinkImage>("image"), Make<LinkRawImage>("raw"), Make<LinkText>("text"),
                                 Make<LinkRich>("rich"), Make<LinkSpriteWidget>("widget")};
  for (canvas::Graphic* g : graphics) {
    SCOPED_TRACE(g->name());
    // Taken anew for each graphic because ApplyAsset overwrites it. Carried over, it would hold
    // mat after the first round, and the next graphic, which does not hold mat yet, would be left
    // unchanged.
    Ref<engine::Object> from = AssetLink::FORCE_APPLY_FROM();
    AssetLink::ApplyAsset(g, "m_Material", from, ResWrap(Ref<engine::Object>(mat)));
    EXPECT_EQ(g->material(), mat);
    EXPECT_EQ(from, Ref<engine::Object>(mat)) << "from becomes the material written";
  }
  // A fresh widget starts with sets at 0, so the count reflects this one material request.
  auto* widget = Make<LinkSpriteWidget>("widget2");
  Ref<engine::Object> from = AssetLink::FORCE_APPLY_FROM();
  AssetLink::ApplyAsset(widget, "m_Material", from, ResWrap(Ref<engine::Object>(mat)));
  EXPECT_EQ(widget->sets, 0) << "the sprite link is passed";
}

TEST_F(AssetLinkCanvasTest, KindTargetsWriteTheirResourceAndKeepWhatOthersPut) {
  auto* image = Make<LinkImage>("image");
  Ref<engine::Sprite> mine = MakeSprite("mine"), theirs = MakeSprite("theirs"), next = MakeSprite("next");
  // The forcing value lets the first write through whatever the image holds. Afterwards from is
  // mine, and that is what the next call compares with the sprite held.
  Ref<engine::Object> from = AssetLink::FORCE_APPLY_FROM();
  AssetLink::ApplyAsset(image, "m_Sprite", from, ResWrap(Ref<engine::Object>(mine)));
  EXPECT_EQ(image->sprite(), mine);
  image->set_sprite(theirs);
  // The image holds theirs and from is mine, so the two differ: next is not written and from keeps
  // its value.
  AssetLink::ApplyAsset(image, "m_Sprite", from, ResWrap(Ref<engine::Object>(next)));
  EXPECT_EQ(image->sprite(), theirs) << "someone else's sprite is left alone";
  EXPECT_EQ(from, Ref<engine::Object>(mine));

  auto* raw = Make<LinkRawImage>("raw");
  Ref<engine::Object> rawFrom = AssetLink::FORCE_APPLY_FROM();
  // The wrapper has no asset, only the flag that admits defaults, so the texture written can come
  // only from the manager's default, which the fixture supplies.
  AssetLink::ApplyAsset(raw, "m_Texture", rawFrom, ResWrap(Ref<Asset>(), true));
  EXPECT_EQ(raw->texture(), Ref<engine::Texture>(AssetManager::defaultTexture()))
      << "the wrapper's Texture, default included";
}

TEST_F(AssetLinkCanvasTest, TextNestComparesTheFontInItsFontData) {
  Ref<engine::Font> a = engine::New<engine::Font>(), b = engine::New<engine::Font>(), c = engine::New<engine::Font>();
  // The casts give both elements one type, without which the braced list could not be deduced for
  // the loop.
  for (canvas::Text* text : {static_cast<canvas::Text*>(Make<LinkText>("text")),
                             static_cast<canvas::Text*>(Make<LinkTextWidget>("widget"))}) {
    SCOPED_TRACE(text->name());
    text->set_font(a);
    // from holds the font itself although the field is named for the font data, so the target has
    // to look inside that data to compare. Here a equals a and b is written.
    Ref<engine::Object> from = Ref<engine::Object>(a);
    AssetLink::ApplyAsset(text, "m_FontData", from, ResWrap(Ref<engine::Object>(b)));
    EXPECT_EQ(text->font(), b) << "from matched the font held";
    EXPECT_EQ(from, Ref<engine::Object>(b));
    // The caller's view is set back to a while the text holds b, so the mismatch must stop c from
    // being written.
    from = Ref<engine::Object>(a);
    AssetLink::ApplyAsset(text, "m_FontData", from, ResWrap(Ref<engine::Object>(c)));
    EXPECT_EQ(text->font(), b) << "a font the caller did not put there stays";
  }
}

// ---- shortcuts

TEST_F(AssetLinkCanvasTest, ShortcutsReuseTheLoaderAndRefuseWhatTheyCannotLoad) {
  auto* raw = Make<LinkRawImage>("raw");
  // Nothing but the graphic and the name is passed, so the four flags checked below are the
  // shortcut's defaults.
  UIGraphicLoader* first = GrapchicAssetExtend::LoadAsync(raw, "tex_red");
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->async);
  EXPECT_TRUE(first->smoothly);
  EXPECT_TRUE(first->showLoading);
  EXPECT_FALSE(first->showDefault);
  // The second call changes the settings of the loader already there: async goes from true to
  // false, and the third argument arrives as showDefault.
  EXPECT_EQ(GrapchicAssetExtend::LoadSync(raw, "tex_blue", true), first) << "the same loader";
  EXPECT_FALSE(first->async);
  EXPECT_TRUE(first->showDefault);
  // Counts the loaders on the object, since the returned pointer alone would not reveal a surplus
  // component.
  std::vector<Ref<UIGraphicLoader>> loaders;
  raw->gameObject()->GetComponents(loaders);
  EXPECT_EQ(loaders.size(), 1u);
  // No frame has been stepped since LoadSync, so the blue picture must have been set within the
  // call itself.
  EXPECT_EQ(raw->texture()->name(), "tex_blue");

  EXPECT_EQ(GrapchicAssetExtend::LoadAsync(raw, ""), nullptr);
  EXPECT_EQ(GrapchicAssetExtend::LoadSync(nullptr, "tex_red"), nullptr);
  EXPECT_EQ(GrapchicAssetExtend::LoadMatSync(raw, ""), nullptr);
  auto* gone = Make<LinkRawImage>("gone");
  engine::DestroyImmediate(gone->gameObject());
  EXPECT_EQ(GrapchicAssetExtend::LoadAsync(gone, "tex_red"), nullptr);
  EXPECT_FALSE(UIGraphicLoader::ValidGraphic(nullptr));
  EXPECT_TRUE(UIGraphicLoader::ValidGraphic(Make<LinkRich>("rich"))) << "any graphic has the material field";
}

TEST_F(AssetLinkCanvasTest, MaterialShortcutsRestoreTheLoadersAsyncSetting) {
  // Both starting values are needed. With false, only LoadMatAsync has a setting to restore, and
  // with true, only LoadMatSync has; one value alone would let a shortcut that never restores
  // pass.
  for (bool before : {false, true}) {
    SCOPED_TRACE(before);
    auto* raw = Make<LinkRawImage>("raw");
    // The loader is added by hand so that its async value is known beforehand. The shortcuts must
    // then find this one and return it.
    UIGraphicLoader* loader = raw->gameObject()->AddComponent<UIGraphicLoader>().Get();
    loader->async = before;
    EXPECT_EQ(GrapchicAssetExtend::LoadMatSync(raw, "mat_a"), loader);
    EXPECT_EQ(loader->async, before);
    EXPECT_EQ(raw->material()->name(), "mat_a") << "loaded at once";
    EXPECT_EQ(GrapchicAssetExtend::LoadMatAsync(raw, "mat_a"), loader);
    EXPECT_EQ(loader->async, before);
  }
}

TEST_F(AssetLinkCanvasTest, UnLoadDisposesOnlyALoaderTargetingThatGraphic) {
  auto* raw = Make<LinkRawImage>("raw");
  UIGraphicLoader* loader = GrapchicAssetExtend::LoadSync(raw, "tex_red");
  ASSERT_NE(loader, nullptr);
  // It shares the object, and so the loader, with raw. Finding a loader on the object is therefore
  // not enough; UnLoad must also compare the loader's target.
  auto* other = raw->gameObject()->AddComponent<LinkRich>().Get();  // a second graphic on the object
  GrapchicAssetExtend::UnLoad(other);
  EXPECT_TRUE(loader->asset()) << "not its target";
  GrapchicAssetExtend::UnLoad(raw);
  // Checked without stepping a frame, so both the release of the asset and the clearing of the
  // picture must happen inside UnLoad.
  EXPECT_FALSE(loader->asset());
  EXPECT_FALSE(raw->texture().Live()) << "without smoothly the picture goes at once";
}

}  // namespace
}  // namespace orlith::test
