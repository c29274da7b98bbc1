/*
 * Keeps an atlas, a sprite name and a cached sprite record in step for widgets drawn from an
 * atlas. Changing the atlas or the name drops the cache and notifies the subclass, and NamedSprite
 * then falls back to a lookup by name.
 */
#include "game/battle/bu_atlas_widget.h"

#include "platform/engine/reflection.h"

namespace orlith {

ENGINE_DEFINE_ABSTRACT_TYPE(BU_AtlasWidget, "BU_AtlasWidget", "Game")

ENGINE_REFLECT(BU_AtlasWidget) {
  using W = BU_AtlasWidget;
  r.Field("mAtlas", &W::mAtlas, engine::Visibility::Private);
  r.Field("mSpriteName", &W::mSpriteName, engine::Visibility::Private);
  r.Property("atlas", &W::atlas, &W::set_atlas);
  r.Property("spriteName", &W::spriteName, &W::set_spriteName);
  r.Property("material", &W::material);
}

void BU_AtlasWidget::set_atlas(engine::Ref<toolkit::Atlas> a) {
  if (a.Get() == mAtlas.Get()) return;
  RemoveFromPanel();
  mAtlas = std::move(a);
  mSprite.reset();
  OnSpriteCleared();
  if (mSpriteName.empty() && mAtlas.Live() && !mAtlas->spriteList().empty()) {
    mSpriteName = mAtlas->spriteList().front().name;
  }
  if (!mSpriteName.empty()) {
    // Blanked first, so the same name counts as a change.
    std::string name = std::move(mSpriteName);
    // A moved-from string has an unspecified value, so it is emptied explicitly; otherwise
    // set_spriteName could find the names equal and return early.
    mSpriteName.clear();
    set_spriteName(std::move(name));
    MarkAsChanged();
  }
  OnAtlasChanged();
}

void BU_AtlasWidget::set_spriteName(std::string name) {
  if (name == mSpriteName) return;
  mSpriteName = std::move(name);
  mSprite.reset();
  OnSpriteCleared();
  MarkAsChanged();
}

engine::Ref<engine::Material> BU_AtlasWidget::material() const {
  return mAtlas.Live() ? mAtlas->spriteMaterial() : engine::Ref<engine::Material>();
}

void BU_AtlasWidget::SetAtlasSprite(const toolkit::SpriteData* sprite) {
  MarkAsChanged();
  if (sprite) {
    mSprite = *sprite;
    mSpriteName = sprite->name;
  } else {
    // The name must be taken before the reset destroys the record that holds it.
    mSpriteName = mSprite ? mSprite->name : std::string();
    mSprite.reset();
  }
}

const toolkit::SpriteData* BU_AtlasWidget::NamedSprite() const {
  // The pointer aims into mSprite and goes stale when the cache is cleared. The atlas lookup below
  // does not fill the cache.
  if (mSprite) return &*mSprite;
  return mAtlas.Live() ? mAtlas->GetSprite(mSpriteName) : nullptr;
}

}  // namespace orlith
