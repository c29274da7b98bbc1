// game/battle/bu_atlas_widget.h
#pragma once
// BU_AtlasWidget: the atlas and sprite name that the battle's atlas-drawn widgets
// (the background, the overview strip) share, with the record looked up by name
// kept as a cache. A new atlas leaves the widget's panel, takes the atlas's first
// sprite when no name is set, and assigns the name again (blanked first, so it
// counts as a change). Subclasses hear of a cleared cache and of a new atlas
// through two hooks. Main thread only.

#include <optional>
#include <string>

#include "platform/toolkit/atlas.h"
#include "platform/toolkit/widget.h"

namespace orlith {

class BU_AtlasWidget : public toolkit::Widget {
  ENGINE_OBJECT(BU_AtlasWidget, toolkit::Widget)

 public:
  const engine::Ref<toolkit::Atlas>& atlas() const { return mAtlas; }
  void set_atlas(engine::Ref<toolkit::Atlas> a);
  const std::string& spriteName() const { return mSpriteName; }
  // The same name, or an empty one over an empty one, does nothing.
  void set_spriteName(std::string name);
  // The atlas's sprite material; none without an atlas.
  engine::Ref<engine::Material> material() const override;
  // Marks changed; caches the record and takes its name, or clears the cache and
  // keeps the cached record's name (empty when none).
  void SetAtlasSprite(const toolkit::SpriteData* sprite);

 protected:
  BU_AtlasWidget() = default;
  // The cache was cleared by a change of atlas or name.
  virtual void OnSpriteCleared() {}
  // The last step of an atlas change.
  virtual void OnAtlasChanged() {}
  // The cached record, else the atlas's record of the name; null without either.
  const toolkit::SpriteData* NamedSprite() const;

  engine::Ref<toolkit::Atlas> mAtlas;
  std::string mSpriteName;
  std::optional<toolkit::SpriteData> mSprite;
};

}  // namespace orlith
