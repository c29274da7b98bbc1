// platform/toolkit/atlas.h
#pragma once
// Atlas: named sprite records cut from one texture, with the material that draws
// them, a pixel size (world units per texture pixel), and whether the texture's
// colours are premultiplied by alpha. Records keep their order; rectangles are in
// texture pixels measured from the top-left corner. Every slot is virtual so a
// replaceable atlas above this layer can pass lookups on to its replacement; this
// atlas has none. Two atlases are related when either references the other (is it,
// or reaches it along its replacement chain), and version() sums the versions
// along the chain, so a sprite of an atlas refills when its replacement changes.
// Main thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/engine/assets/material.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/math/rect.h"
#include "platform/engine/object.h"
#include "platform/engine/reflection.h"

namespace toolkit {

struct SpriteData {
  std::string name;
  int32_t x = 0, y = 0, width = 0, height = 0;  // pixels, y from the top
  int32_t borderLeft = 0, borderRight = 0, borderTop = 0, borderBottom = 0;
  int32_t paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;

  bool hasBorder() const { return (borderLeft | borderRight | borderTop | borderBottom) != 0; }
  bool hasPadding() const { return (paddingLeft | paddingRight | paddingTop | paddingBottom) != 0; }

  ENGINE_PLAIN(SpriteData)
};

// A rectangle of texture pixels measured from the top-left corner, as uvs
// (0..1 from the bottom-left). A texture without size gives the zero rect.
engine::Rect PixelRectToUV(int32_t x, int32_t y, int32_t width, int32_t height, int32_t textureWidth,
                           int32_t textureHeight);
// The inverse: uvs (0..1 from the bottom-left) as pixels of a texture of that size,
// each value rounded, y from the top.
engine::Rect UVToPixelRect(engine::Rect uv, int32_t textureWidth, int32_t textureHeight);

class Atlas : public engine::Object {
  ENGINE_OBJECT(Atlas, engine::Object)

 public:
  static engine::Ref<Atlas> Create(std::string name = {});

  virtual engine::Ref<engine::Material> spriteMaterial() const { return material_; }
  virtual void set_spriteMaterial(engine::Ref<engine::Material> m);
  // The material's main texture.
  virtual engine::Ref<engine::Texture> texture() const;
  // The texture's width and height (zeros without one). A plain atlas reads them
  // in place, copying no handle (a sprite asks at every fill).
  void TextureSize(int32_t& width, int32_t& height) const {
    if (typeid(*this) != typeid(Atlas)) return ChainTextureSize(width, height);
    const engine::Texture* t = nullptr;
    if (material_.Live() && material_->mainTexture().Live()) t = material_->mainTexture().Raw();
    width = t ? t->width() : 0;
    height = t ? t->height() : 0;
  }
  virtual float pixelSize() const { return pixelSize_; }
  virtual void set_pixelSize(float s);
  virtual bool premultipliedAlpha() const { return premultiplied_; }
  virtual void set_premultipliedAlpha(bool on) { premultiplied_ = on; }

  virtual const std::vector<SpriteData>& spriteList() const { return sprites_; }
  virtual void set_spriteList(std::vector<SpriteData> list);
  // The first record of that name; null when none.
  virtual const SpriteData* GetSprite(std::string_view name) const;
  // Names in record order.
  virtual std::vector<std::string> GetListOfSprites() const;
  // Empty match: every name. A name equal to the match ignoring case (ASCII) wins
  // alone (the first such); else the names containing every space-separated piece
  // of the match, ignoring case, in record order.
  virtual std::vector<std::string> GetListOfSprites(std::string_view match) const;
  // Orders the records by name with the platform's name comparison (stable).
  virtual void SortAlphabetically();
  // Sprites drawing from this atlas refill after a change of its records.
  virtual void MarkAsChanged();

  // The atlas this one passes everything on to; none here.
  virtual engine::Ref<Atlas> replacement() const { return {}; }
  virtual void set_replacement(engine::Ref<Atlas> atlas) { (void)atlas; }
  // Whether `atlas` is this one or on its replacement chain.
  virtual bool References(const Atlas* atlas) const;
  // Either references the other; false when either is none.
  static bool CheckIfRelated(const Atlas* a, const Atlas* b);

  // This atlas's change count plus those along its replacement chain, for widgets
  // that cache a record.
  uint64_t version() const {
    // A plain atlas passes to none (its replacement slot is the base one): its own
    // count, without the walk (a sprite asks at every fill).
    if (typeid(*this) == typeid(Atlas)) return version_;
    return ChainVersion();
  }

 protected:
  Atlas() = default;
  void ReleaseHeld() override;

 public:
  // Longest replacement chain followed.
  static constexpr int kMaxChain = 64;
  // Shared by the list slots: names of `records` matching as GetListOfSprites does.
  static std::vector<std::string> MatchNames(const std::vector<SpriteData>& records, std::string_view match);

 private:
  engine::Ref<engine::Material> material_;
  float pixelSize_ = 1.0f;
  bool premultiplied_ = false;
  std::vector<SpriteData> sprites_;
  uint64_t version_ = 0;
  uint64_t ChainVersion() const;
  // TextureSize of an atlas whose slots may be replaced: through texture().
  void ChainTextureSize(int32_t& width, int32_t& height) const;
};

}  // namespace toolkit
