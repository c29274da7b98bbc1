// The toolkit's link targets: each row's field puts its resource into the widget,
// every chain falls through to the widget material target, a label's bitmap font
// named as its true-type font, and the chains that effect widgets add later (test
// kinds stand in for them): a fall-through, a target shared by a subclass, and a
// field no target knows going to the reflective fallback.

#include "widgets/assets/asset_link_toolkit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "assets/links/asset_link.h"
#include "platform/engine/assets/material.h"
#include "platform/engine/assets/sprite.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/font.h"
#include "platform/engine/game_object.h"
#include "platform/toolkit/sprite_collection.h"
#include "platform/toolkit/sprites.h"
#include "tests/widgets/layout/widgets_fixture.h"

namespace orlith {

class LinkBitmapFont final : public toolkit::BitmapFont {
  ENGINE_OBJECT(LinkBitmapFont, toolkit::BitmapFont)
 public:
  engine::Ref<engine::Material> material() const override { return {}; }
  int32_t defaultSize() const override { return 12; }
};
// Stand-ins for the effect widgets: a mesh with a texture field (and a "mTex" that
// no target names), a sprite widget with an atlas and an arrow derived from it.
class LinkMesh : public toolkit::Widget {
  ENGINE_OBJECT(LinkMesh, toolkit::Widget)
 public:
  engine::Ref<engine::Texture> mTexture;
  engine::Ref<engine::Texture> mTex;
};
class LinkSpriteWidget : public toolkit::Widget {
  ENGINE_OBJECT(LinkSpriteWidget, toolkit::Widget)
 public:
  engine::Ref<toolkit::Atlas> mAtlas;
};
class LinkArrow final : public LinkSpriteWidget {
  ENGINE_OBJECT(LinkArrow, LinkSpriteWidget)
};

ENGINE_DEFINE_TYPE(LinkBitmapFont, "Test.Widgets.LinkBitmapFont", "Tests")
ENGINE_DEFINE_TYPE(LinkMesh, "Test.Widgets.LinkMesh", "Tests")
ENGINE_DEFINE_TYPE(LinkSpriteWidget, "Test.Widgets.LinkSpriteWidget", "Tests")
ENGINE_DEFINE_TYPE(LinkArrow, "Test.Widgets.LinkArrow", "Tests")
ENGINE_REFLECT(LinkMesh) {
  r.Field("mTexture", &LinkMesh::mTexture);
  r.Field("mTex", &LinkMesh::mTex);
}
ENGINE_REFLECT(LinkSpriteWidget) { r.Field("mAtlas", &LinkSpriteWidget::mAtlas); }

namespace {

using engine::Ref;

class AssetLinkToolkitTest : public testing::WidgetsFixture {
 protected:
  void SetUp() override {
    WidgetsFixture::SetUp();
    AssetLinkToolkit::AssetLinkReg();
    AssetLinkToolkit::AssetLinkReg();  // a second start-up replaces with equal targets
    const auto& w = AssetLinkToolkit::WidgetTarget();
    AssetLink::SetLinkTarget(std::make_shared<AssetLinkTarget<LinkMesh>>(
        "mTexture", [](LinkMesh* m, const ResWrap& to) { m->mTexture = to.Texture(); }, w));
    auto sprite = std::make_shared<AssetLinkTarget<LinkSpriteWidget>>(
        "mAtlas", [](LinkSpriteWidget* s, const ResWrap& to) { s->mAtlas = AssetLinkToolkit::AsAtlas(to); }, w);
    sprite->RegisterChild<LinkArrow>();
    AssetLink::SetLinkTarget(sprite);
  }

  template <class T>
  T* Make() {
    return engine::GameObject::Create("w")->AddComponent<T>().Get();
  }
  // Applies with the force marker, as a loader's first apply does; true when the
  // field now holds `res`.
  static bool Apply(engine::Component* cmp, std::string_view field, const Ref<engine::Object>& res) {
    Ref<engine::Object> from = AssetLink::FORCE_APPLY_FROM();
    AssetLink::ApplyAsset(cmp, field, from, ResWrap(res));
    return from == res;
  }

  Ref<engine::Material> material_ = engine::Material::Create();
  Ref<engine::Texture2D> texture_ = engine::Texture2D::Create(4, 4);
  Ref<engine::Font> font_{new engine::Font()};
  Ref<LinkBitmapFont> bitmapFont_{new LinkBitmapFont()};
  Ref<toolkit::Atlas> atlas_ = toolkit::Atlas::Create("atlas");
  Ref<engine::Sprite> sprite_ = engine::Sprite::Create(texture_, {0, 0, 4, 4});
};

TEST_F(AssetLinkToolkitTest, EachRowPutsItsResourceAndFallsThroughToTheMaterial) {
  struct Case {
    const char* name;
    std::function<toolkit::Widget*()> make;
    std::string_view field;
    Ref<engine::Object> res;
    std::function<Ref<engine::Object>(toolkit::Widget*)> read;
  };
  auto material = [](toolkit::Widget* w) { return Ref<engine::Object>(w->material()); };
  const Case cases[] = {
      {"widget", [this] { return Make<toolkit::Widget>(); }, "mMat", material_, material},
      {"label font", [this] { return Make<toolkit::Label>(); }, "mTrueTypeFont", font_,
       [](toolkit::Widget* w) { return Ref<engine::Object>(static_cast<toolkit::Label*>(w)->trueTypeFont()); }},
      {"label bitmap font", [this] { return Make<toolkit::Label>(); }, "mFont", bitmapFont_,
       [](toolkit::Widget* w) { return Ref<engine::Object>(static_cast<toolkit::Label*>(w)->bitmapFont()); }},
      {"label material", [this] { return Make<toolkit::Label>(); }, "mMat", material_, material},
      {"2-D sprite", [this] { return Make<toolkit::Sprite2D>(); }, "mSprite", sprite_,
       [](toolkit::Widget* w) { return Ref<engine::Object>(static_cast<toolkit::Sprite2D*>(w)->sprite2D()); }},
      {"sprite", [this] { return Make<toolkit::Sprite>(); }, "mAtlas", atlas_,
       [](toolkit::Widget* w) { return Ref<engine::Object>(static_cast<toolkit::Sprite*>(w)->atlas()); }},
      {"sprite collection", [this] { return Make<toolkit::SpriteCollection>(); }, "mAtlas", atlas_,
       [](toolkit::Widget* w) { return Ref<engine::Object>(static_cast<toolkit::SpriteCollection*>(w)->atlas()); }},
      {"texture widget", [this] { return Make<toolkit::TextureWidget>(); }, "mTexture", texture_,
       [](toolkit::Widget* w) { return Ref<engine::Object>(static_cast<toolkit::TextureWidget*>(w)->texture()); }},
      {"texture widget material", [this] { return Make<toolkit::TextureWidget>(); }, "mMat", material_, material},
      // rows added by the effect widgets end in the same material target
      {"mesh texture", [this] { return Make<LinkMesh>(); }, "mTexture", texture_,
       [](toolkit::Widget* w) { return Ref<engine::Object>(static_cast<LinkMesh*>(w)->mTexture); }},
      {"mesh material", [this] { return Make<LinkMesh>(); }, "mMat", material_, material},
      {"arrow atlas", [this] { return Make<LinkArrow>(); }, "mAtlas", atlas_,
       [](toolkit::Widget* w) { return Ref<engine::Object>(static_cast<LinkArrow*>(w)->mAtlas); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    toolkit::Widget* w = c.make();
    EXPECT_TRUE(Apply(w, c.field, c.res));
    EXPECT_EQ(c.read(w), c.res);
  }
}

TEST_F(AssetLinkToolkitTest, FieldNamesOfEachKind) {
  struct Case {
    const engine::Type* type;
    const char* field;
  } cases[] = {
      {&toolkit::Widget::StaticType(), "mMat"},          {&toolkit::Label::StaticType(), "mTrueTypeFont"},
      {&toolkit::Sprite2D::StaticType(), "mSprite"},     {&toolkit::Sprite::StaticType(), "mAtlas"},
      {&toolkit::SpriteCollection::StaticType(), "mAtlas"}, {&toolkit::TextureWidget::StaticType(), "mTexture"},
      {&toolkit::Panel::StaticType(), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type->FullName());
    std::optional<std::string> got = AssetLink::GetLinkFieldName(c.type);
    if (c.field) {
      EXPECT_EQ(got.value_or(""), c.field);
    } else {
      EXPECT_TRUE(!got || got->empty());
    }
  }
}

TEST_F(AssetLinkToolkitTest, BitmapFontNamedAsTrueTypeFontBecomesTheBitmapFont) {
  auto* label = Make<toolkit::Label>();
  label->set_trueTypeFont(font_);
  EXPECT_TRUE(Apply(label, "mTrueTypeFont", bitmapFont_));
  EXPECT_EQ(label->bitmapFont(), bitmapFont_);
  EXPECT_EQ(label->trueTypeFont(), font_);

  // Built without a next: its own inner "mFont" target still takes the bitmap
  // font, and a material is no one's.
  AssetLinkToolkit::LabelTTFTarget alone(nullptr);
  auto* other = Make<toolkit::Label>();
  Ref<engine::Object> from = AssetLink::FORCE_APPLY_FROM();
  EXPECT_TRUE(alone.Apply(other, "mTrueTypeFont", from, ResWrap(bitmapFont_)));
  EXPECT_EQ(other->bitmapFont(), bitmapFont_);
  from = AssetLink::FORCE_APPLY_FROM();
  EXPECT_FALSE(alone.Apply(other, "mMat", from, ResWrap(material_)));
  EXPECT_FALSE(other->material().Live());
}

TEST_F(AssetLinkToolkitTest, AtlasFieldTakesOnlyAtlasesAndUnknownFieldsGoToReflection) {
  auto* sprite = Make<toolkit::Sprite>();
  sprite->set_atlas(atlas_);
  Apply(sprite, "mAtlas", texture_);  // not an atlas: none
  EXPECT_FALSE(sprite->atlas().Live());

  auto* mesh = Make<LinkMesh>();
  EXPECT_TRUE(Apply(mesh, "mTex", texture_));  // no target names it: the fields are walked
  EXPECT_EQ(mesh->mTex, texture_);
  EXPECT_FALSE(mesh->mTexture.Live());
  EXPECT_FALSE(mesh->material().Live());
}

TEST_F(AssetLinkToolkitTest, FieldHoldingSomethingElseIsLeftAlone) {
  auto* tex = Make<toolkit::TextureWidget>();
  Ref<engine::Texture2D> mine = engine::Texture2D::Create(2, 2);
  tex->set_texture(mine);
  Ref<engine::Object> from = texture_;  // the loader believes it put texture_ there
  AssetLink::ApplyAsset(tex, "mTexture", from, ResWrap(Ref<engine::Object>(engine::Texture2D::Create(1, 1))));
  EXPECT_EQ(tex->texture(), mine);
}

}  // namespace
}  // namespace orlith
