/*
 * Builds one chain of link targets per toolkit widget class and registers its head with AssetLink.
 * A target pairs a field name with a setter that pulls the wanted kind of resource out of a
 * ResWrap, and holds the next target for paths it does not serve. The chains share one tail
 * object, so it has to exist before the heads are made.
 */
#include "widgets/assets/asset_link_toolkit.h"

#include "platform/toolkit/sprite_collection.h"
#include "platform/toolkit/sprites.h"

namespace orlith {

using engine::Ref;

const std::shared_ptr<IAssetLinkTarget>& AssetLinkToolkit::WidgetTarget() {
  // The pointer is allocated on the first call and not freed, so the returned reference stays
  // valid to the end of the run.
  static const auto* target = new std::shared_ptr<IAssetLinkTarget>(std::make_shared<AssetLinkTarget<toolkit::Widget>>(
      std::string(FIELD_MAT),
      [](toolkit::Widget* w, const ResWrap& to) { w->set_material(to.Get<engine::Material>()); }));
  return *target;
}

Ref<toolkit::Atlas> AssetLinkToolkit::AsAtlas(const ResWrap& to) { return engine::RefCast<toolkit::Atlas>(to.Res()); }

// The inner "mFont" target takes over `next`, which gives the chain "mTrueTypeFont", then "mFont",
// then `next`.
AssetLinkToolkit::LabelTTFTarget::LabelTTFTarget(std::shared_ptr<IAssetLinkTarget> next)
    : AssetLinkTarget<toolkit::Label>(
          std::string(FIELD_TTF),
          [](toolkit::Label* l, const ResWrap& to) { l->set_trueTypeFont(to.Get<engine::Font>()); },
          std::make_shared<AssetLinkTarget<toolkit::Label>>(
              std::string(FIELD_FONT),
              [](toolkit::Label* l, const ResWrap& to) { l->set_bitmapFont(to.Get<toolkit::BitmapFont>()); },
              std::move(next))) {}

bool AssetLinkToolkit::LabelTTFTarget::Apply(engine::Component* cmp, std::string_view path, Ref<engine::Object>& from,
                                             const ResWrap& to) {
  // A bitmap font sent to "mTrueTypeFont" is passed on under the name "mFont", because the inner
  // target would not recognise the original path. A path of "mFont" fails this test and takes the
  // base class's normal route.
  if (path == mField && engine::RefCast<toolkit::BitmapFont>(to.Res()).Live()) {
    return mNext ? mNext->Apply(cmp, FIELD_FONT, from, to) : false;
  }
  return AssetLinkTarget<toolkit::Label>::Apply(cmp, path, from, to);
}

void AssetLinkToolkit::AssetLinkReg() {
  const std::shared_ptr<IAssetLinkTarget>& w = WidgetTarget();
  AssetLink::SetLinkTarget(w);
  AssetLink::SetLinkTarget(std::make_shared<LabelTTFTarget>(w));
  AssetLink::SetLinkTarget(std::make_shared<AssetLinkTarget<toolkit::Sprite2D>>(
      std::string(FIELD_SPRITE),
      [](toolkit::Sprite2D* s, const ResWrap& to) { s->set_sprite2D(to.Get<engine::Sprite>()); }, w));
  AssetLink::SetLinkTarget(std::make_shared<AssetLinkTarget<toolkit::Sprite>>(
      std::string(FIELD_ATLAS), [](toolkit::Sprite* s, const ResWrap& to) { s->set_atlas(AsAtlas(to)); }, w));
  AssetLink::SetLinkTarget(std::make_shared<AssetLinkTarget<toolkit::SpriteCollection>>(
      std::string(FIELD_ATLAS), [](toolkit::SpriteCollection* s, const ResWrap& to) { s->set_atlas(AsAtlas(to)); },
      w));
  AssetLink::SetLinkTarget(std::make_shared<AssetLinkTarget<toolkit::TextureWidget>>(
      std::string(FIELD_TEXTURE), [](toolkit::TextureWidget* t, const ResWrap& to) { t->set_texture(to.Texture()); },
      w));
}

}  // namespace orlith
