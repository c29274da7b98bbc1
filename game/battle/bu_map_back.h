// game/battle/bu_map_back.h
#pragma once
// BU_MapBack: the battle's background, one atlas sprite tiled CountX times across
// and CountY times up the widget's rectangle. Counts may be fractional: the last
// column or row is cut and shows the matching left or bottom part of the sprite. It
// draws nothing unless both counts are finite, above 0 and ceil(CountX) x
// ceil(CountY) quads stay within 16,250 (65,000 vertices); past that it logs.
//
// BU_BindBackPos scrolls the background slower than the battlefield: whenever the
// followed transform has changed since it last looked (and on its first frame), its
// own local x becomes follow.x x 0.3078 - 332.2727, clamped to -1568..-480. It keeps
// the transform's change count it last saw, so other readers of the same transform
// still see the change. Main thread only.

#include <optional>
#include <string>

#include "game/battle/bu_atlas_widget.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/transform.h"

namespace orlith {

class BU_MapBack : public BU_AtlasWidget {
  ENGINE_OBJECT(BU_MapBack, BU_AtlasWidget)

 public:
  // Four vertices a quad; the cap of one widget's geometry.
  static constexpr double kMaxVertices = 65000;

  BU_MapBack() = default;

  float CountX() const { return countX; }
  float CountY() const { return countY; }
  // A negative count is stored as 0.
  void set_CountX(float v);
  void set_CountY(float v);
  bool isValid() { return GetAtlasSprite() != nullptr; }
  float pixelSize() const { return mAtlas.Live() ? mAtlas->pixelSize() : 1.0f; }

  engine::Vector4 border() const override;
  // The cached sprite record; by name, else the atlas's first one.
  const toolkit::SpriteData* GetAtlasSprite();
  // The base's step, and the cache counts as filled by an explicit lookup.
  void SetAtlasSprite(const toolkit::SpriteData* sprite);
  // The widget's own step, then: counts x pixel size x the sprite's padded size,
  // rounded half to even and made even.
  void MakePixelPerfect() override;
  void OnFill(toolkit::UIGeometry& geometry) override;

 protected:
  void Update() override;
  void OnSpriteCleared() override { mSpriteSet = false; }

 private:
  float& Count(bool x) { return x ? countX : countY; }
  void SetCount(bool x, float v);

  float countX = 1;
  float countY = 1;
  bool mSpriteSet = false;

};

class BU_BindBackPos : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(BU_BindBackPos, engine::ScriptBehaviour)

 public:
  static constexpr float kScale = 0.3078f;
  static constexpr float kOffset = -332.2727f;
  static constexpr float kRight = -480;
  static constexpr float kLeft = -1568;

  BU_BindBackPos() = default;

  engine::Ref<engine::Transform> follow;

  // The background's x for a followed x.
  static float BackX(float followX);

 protected:
  void Start() override;
  void LateUpdate() override;

 private:
  engine::Ref<engine::Transform> mTrans;
  std::optional<uint64_t> seenChange_;
};

}  // namespace orlith
