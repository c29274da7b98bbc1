// platform/engine/assets/sprite.h
#pragma once
// Sprites (a rectangle of a texture) and sprite atlases (named sprites of one
// texture). Main thread only; the last Ref may drop on any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/assets/texture.h"
#include "platform/engine/math/rect.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/object.h"

namespace engine {

class Sprite final : public Object {
  ENGINE_OBJECT(Sprite, Object)

 public:
  // rect in pixels of the texture (y up); pivot relative to the rect (0..1);
  // border in pixels: left, bottom, right, top. None (logged) without a live
  // texture or with a rect outside it.
  static Ref<Sprite> Create(Ref<Texture2D> texture, Rect rect, Vector2 pivot = {0.5f, 0.5f},
                            float pixelsPerUnit = 100.0f, Vector4 border = {});

  const Ref<Texture2D>& texture() const { return texture_; }
  Rect rect() const { return rect_; }
  Vector2 pivot() const { return pivot_; }
  float pixelsPerUnit() const { return pixelsPerUnit_; }
  Vector4 border() const { return border_; }
  // rect in texture coordinates (0..1).
  Rect uvRect() const;

 protected:
  void ReleaseHeld() override;

 private:
  Sprite() = default;
  Ref<Texture2D> texture_;
  Rect rect_;
  Vector2 pivot_{0.5f, 0.5f};
  float pixelsPerUnit_ = 100.0f;
  Vector4 border_;
};

class SpriteAtlas final : public Object {
  ENGINE_OBJECT(SpriteAtlas, Object)

 public:
  static Ref<SpriteAtlas> Create(std::string name = {});

  // Adds a sprite under its name; a second sprite of that name replaces the first.
  void Add(Ref<Sprite> sprite);
  // None when the atlas has no sprite of that name.
  Ref<Sprite> GetSprite(std::string_view name) const;
  int32_t spriteCount() const { return static_cast<int32_t>(sprites_.size()); }
  // The sprites in the order they were added; `out` is replaced.
  void GetSprites(std::vector<Ref<Sprite>>& out) const { out = sprites_; }

 protected:
  void ReleaseHeld() override;

 private:
  SpriteAtlas() = default;
  std::vector<Ref<Sprite>> sprites_;
};

}  // namespace engine
