// platform/toolkit/sprites.h
#pragma once
// The three sprite widgets on BasicSprite:
//   Sprite         a record of an atlas ("mAtlas", by sprite name): the atlas's
//                  material, its pixel size, the record's border and paddings
//                  (paddings stay undrawn around the drawn rect);
//   Sprite2D       an engine sprite ("mSprite"): its texture and border;
//   TextureWidget  a whole texture ("mTexture") through a uv rect.
// Changing the atlas or the texture may move the widget into another draw call,
// so it re-batches (Widget::Rebatch). Main thread only.

#include <cstdint>
#include <string>

#include "platform/engine/assets/sprite.h"
#include "platform/toolkit/atlas.h"
#include "platform/toolkit/basic_sprite.h"

namespace toolkit {

class Sprite : public BasicSprite {
  ENGINE_OBJECT(Sprite, BasicSprite)

 public:
  Sprite() { ownRefill_ = true; }

  engine::Ref<Atlas> mAtlas;
  std::string mSpriteName;

  const engine::Ref<Atlas>& atlas() const { return mAtlas; }
  void set_atlas(engine::Ref<Atlas> a);
  const std::string& spriteName() const { return mSpriteName; }
  void set_spriteName(std::string name);
  // The record drawn (a copy, good until the next call); null without an atlas or
  // a record of that name.
  const SpriteData* GetAtlasSprite() const { return filling_ ? fillRecord_ : LookUpRecord(); }
  bool isValid() const { return GetAtlasSprite() != nullptr; }

  engine::Ref<engine::Material> material() const override;
  engine::Ref<engine::Texture> texture() const override;
  engine::Vector4 border() const override;
  float pixelSize() const override;
  // The atlas's flag.
  bool premultipliedAlpha() const override { return mAtlas.Live() && mAtlas->premultipliedAlpha(); }
  engine::Rect outerUV() const override;
  engine::Rect innerUV() const override;
  // Paddings left out of the drawn rect (scaled with the widget).
  engine::Vector4 drawingDimensions() const override;
  // Simple and filled sprites take the record's size (with paddings) too.
  void MakePixelPerfect() override;
  // The basic fill, with the record looked up once for all the getters it asks.
  void OnFill(UIGeometry& g) override;
  // A simple sprite of this class exactly, with no post-fill callback, is refilled
  // without a virtual call: its one quad written over the one its lists hold.
  void Refill(UIGeometry& g) override;

 protected:
  void Update() override;

 private:
  uint64_t atlasVersion_ = 0;
  // The record as last looked up, kept with what it was found from (the atlas, its
  // version, the name): a fill asks for it several times, and an atlas searches
  // its records by name.
  mutable engine::Ref<Atlas> recordAtlas_;
  mutable uint64_t recordVersion_ = 0;
  mutable bool recordKnown_ = false;
  mutable bool recordFound_ = false;
  mutable SpriteData record_;
  // Moves whenever record_ is read again: the kept rects below are keyed by it.
  mutable uint64_t recordGen_ = 0;
  // The outer uv rect and the drawn rect as last worked out, with everything each
  // is a function of (the record, the texture's size; the size, pivot and draw
  // region), compared at each ask: a refill of an unchanged sprite redoes neither.
  struct KeptUV {
    uint64_t gen = ~0ull;
    int32_t textureWidth = 0, textureHeight = 0;
    engine::Rect uv;
  };
  struct KeptDims {
    uint64_t gen = ~0ull;
    int32_t width = 0, height = 0;
    Pivot pivot = Pivot::Center;
    uint64_t region[2] = {};
    engine::Vector4 dims;
  };
  mutable KeptUV keptUV_;
  mutable KeptDims keptDims_;
  // The simple quad as Refill last made it (drawn rect, flipped uv edges, drawing
  // colour), with what it was made from: the record as read, the texture's size,
  // the widget's inputs (size, pivot, draw region, colour, flip), and the alpha
  // round and transform moves the colour's rects above are kept by.
  struct KeptQuad {
    uint64_t gen = ~0ull, inputs = 0, alphaRound = 0, moves = 0;
    int32_t textureWidth = 0, textureHeight = 0;
    engine::Vector4 v, uv;
    engine::Color32 c;
  };
  KeptQuad keptQuad_;
  engine::Vector4 DrawnRect(const SpriteData* s) const;
  // The kept rects for the record s (GetAtlasSprite's).
  engine::Rect KeptOuterUV(const SpriteData* s) const;
  engine::Vector4 KeptDrawnRect(const SpriteData* s) const;
  // Set while OnFill runs: the record every getter of that fill reads.
  const SpriteData* fillRecord_ = nullptr;
  bool filling_ = false;
  const SpriteData* LookUpRecord() const;
  // The size of the atlas's texture (what texture() gives), read without copying it.
  void AtlasTextureSize(int32_t& width, int32_t& height) const {
    width = height = 0;
    if (mAtlas.Live()) mAtlas->TextureSize(width, height);
  }
};

class Sprite2D : public BasicSprite {
  ENGINE_OBJECT(Sprite2D, BasicSprite)

 public:
  Sprite2D() = default;

  engine::Ref<engine::Sprite> mSprite;
  const engine::Ref<engine::Sprite>& sprite2D() const { return mSprite; }
  void set_sprite2D(engine::Ref<engine::Sprite> s);

  engine::Ref<engine::Texture> texture() const override;
  engine::Vector4 border() const override;
  engine::Rect outerUV() const override;
  engine::Rect innerUV() const override;
  void MakePixelPerfect() override;
};

class TextureWidget : public BasicSprite {
  ENGINE_OBJECT(TextureWidget, BasicSprite)

 public:
  TextureWidget() = default;

  engine::Ref<engine::Texture> mTexture;
  engine::Rect mRect{0, 0, 1, 1};
  engine::Vector4 mBorder;

  engine::Ref<engine::Texture> texture() const override { return mTexture; }
  void set_texture(engine::Ref<engine::Texture> t) override;
  void set_material(engine::Ref<engine::Material> m) override;
  void set_shader(engine::Ref<engine::Shader> s) override;
  // The material's shader name holds "Premultiplied"; worked out once until the
  // material, texture or shader changes.
  bool premultipliedAlpha() const override;
  engine::Rect uvRect() const { return mRect; }
  void set_uvRect(engine::Rect r);
  void set_border(engine::Vector4 b);

  engine::Vector4 border() const override { return mBorder; }
  engine::Rect outerUV() const override { return mRect; }
  engine::Rect innerUV() const override;
  void MakePixelPerfect() override;

 private:
  mutable int8_t pma_ = -1;  // -1 not worked out yet
};

}  // namespace toolkit
