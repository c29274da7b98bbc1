// platform/engine/assets/sprite.h
#pragma once
// Sprites (a rectangle of a texture) and sprite atlases (named sprites of one
// texture). Main thread only; the last Ref may drop on any thread.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/assets/texture.h"
#include "platform/engine/event.h"
#include "platform/engine/math/bounds.h"
#include "platform/engine/math/rect.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/object.h"

namespace engine {

class Sprite final : public Object {
  ENGINE_OBJECT(Sprite, Object)

 public:
  // rect in pixels of the texture (y up); pivot relative to the rect (0..1);
  // border and padding in pixels: left, bottom, right, top (padding: the transparent
  // margin a packer cut off around the drawn pixels). None (logged) without a live
  // texture or with a rect outside it.
  static Ref<Sprite> Create(Ref<Texture2D> texture, Rect rect, Vector2 pivot = {0.5f, 0.5f},
                            float pixelsPerUnit = 100.0f, Vector4 border = {}, Vector4 padding = {});

  const Ref<Texture2D>& texture() const { return texture_; }
  Rect rect() const { return rect_; }
  Vector2 pivot() const { return pivot_; }
  float pixelsPerUnit() const { return pixelsPerUnit_; }
  Vector4 border() const { return border_; }
  Vector4 padding() const { return padding_; }
  // The borders' sum per axis: the smallest size that sliced drawing keeps whole.
  Vector2 minSize() const { return {border_.x + border_.z, border_.y + border_.w}; }
  // rect in texture coordinates (0..1).
  Rect uvRect() const;
  // The rect, and the rect inside the border, in texture coordinates as
  // (uMin, vMin, uMax, vMax); zero without a texture.
  Vector4 outerUV() const;
  Vector4 innerUV() const;

  // The sprite's mesh: vertices in units (pixels over pixelsPerUnit) from the
  // pivot, their texture coordinates, and three indices per triangle. The rect's
  // quad (bottom-left, top-left, top-right, bottom-right; two triangles) unless
  // overridden.
  const std::vector<Vector2>& vertices() const { return vertices_; }
  const std::vector<Vector2>& uv() const { return uv_; }
  const std::vector<uint16_t>& triangles() const { return triangles_; }
  // The box around the vertices, in units (z extent 0).
  Bounds bounds() const { return bounds_; }
  // The texture holding the sprite's alpha in its red channel, for a colour
  // texture compressed without alpha; none unless set.
  const Ref<Texture2D>& associatedAlphaSplitTexture() const { return alphaSplit_; }
  void set_associatedAlphaSplitTexture(Ref<Texture2D> texture) { alphaSplit_ = std::move(texture); }
  // Replaces the mesh: vertices in pixels from the rect's bottom-left corner, inside
  // the rect. False (logged, unchanged) for no vertices, a vertex outside the rect
  // or not finite, a triangle count that is not a multiple of 3, or an index
  // outside the vertices.
  bool OverrideGeometry(std::span<const Vector2> pixels, std::span<const uint16_t> triangles);

 protected:
  void ReleaseHeld() override;

 private:
  Sprite() = default;
  void SetMesh(std::span<const Vector2> pixels);
  Ref<Texture2D> texture_;
  Ref<Texture2D> alphaSplit_;
  Rect rect_;
  Vector2 pivot_{0.5f, 0.5f};
  float pixelsPerUnit_ = 100.0f;
  Vector4 border_;
  Vector4 padding_;
  std::vector<Vector2> vertices_;
  std::vector<Vector2> uv_;
  std::vector<uint16_t> triangles_;
  Bounds bounds_;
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
  // Whether the sprite is one of this atlas's: what waits for an atlas asks this
  // when one is registered.
  bool CanBindTo(const Sprite* sprite) const;

  // Announces a loaded atlas to everyone waiting for its sprites (atlasRegistered).
  // A listener that throws is logged; the others still run. A dead atlas is ignored.
  static void Register(const Ref<SpriteAtlas>& atlas);
  static Event<Ref<SpriteAtlas>>& atlasRegistered();

 protected:
  void ReleaseHeld() override;

 private:
  SpriteAtlas() = default;
  std::vector<Ref<Sprite>> sprites_;
};

}  // namespace engine
