// widgets/effects/sprite_widgets.h
#pragma once
// The rich widgets that draw one sprite of a toolkit atlas:
//   NUISpriteWidget       the base: atlas and sprite choice, material, main texture
//                         and uv region from the atlas, pixel-perfect size, and the
//                         steps every fill shares (SpriteFill)
//   NUISpriteUV           the sprite through a movable, scalable window; repeat
//                         mode tiles it
//   NUISymmetricalSprite  one half of a picture and its mirror image, with an
//                         optional seam strip beneath
//   NUIArrow, NUIChart    an upward arrow and a radar chart cut from the sprite
//
// The sprite choice is settled lazily: the update step turns each changed frame
// into "settled without a record", and the next lookup resolves the name again.
// A lookup that settles writes the changed flag plainly, so inside the fill pass it
// costs no second refill. Nothing here is reachable from scripts. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/assets/texture.h"
#include "platform/toolkit/atlas.h"
#include "platform/toolkit/rich_widget.h"

namespace orlith {

class NUISpriteWidget : public toolkit::RichWidget {
  ENGINE_OBJECT(NUISpriteWidget, toolkit::RichWidget)

 public:
  engine::Ref<toolkit::Atlas> mAtlas;
  std::string mSpriteName;
  // A copy: the atlas may replace its records at any time.
  std::optional<toolkit::SpriteData> mSprite;
  bool mSpriteSet = false;

  const engine::Ref<toolkit::Atlas>& atlas() const { return mAtlas; }
  void set_atlas(engine::Ref<toolkit::Atlas> a);
  const std::string& spriteName() const { return mSpriteName; }
  void set_spriteName(std::string name);
  bool isValid() { return GetAtlasSprite() != nullptr; }
  // The settled record, looked up by name (the first record only for an empty
  // name); null when the atlas lacks it (the name stays).
  const toolkit::SpriteData* GetAtlasSprite();
  void SetAtlasSprite(const toolkit::SpriteData* record);
  bool premultipliedAlpha() const { return mAtlas.Live() && mAtlas->premultipliedAlpha(); }

  engine::Ref<engine::Material> material() const override;
  engine::Ref<engine::Texture> mainTexture() const override;
  void set_mainTexture(engine::Ref<engine::Texture> t) override { Widget::set_mainTexture(std::move(t)); }
  void MarkAsChanged() override;
  void MakePixelPerfect() override;
  engine::Rect GetUVRegion() const override;

  // The sprite's rectangle in a texture of w x h: (uMin, vMin, uMax, vMax).
  static engine::Vector4 SpriteUV(const toolkit::SpriteData& s, const engine::Texture& t) {
    return SpriteUV(s, t.width(), t.height());
  }
  static engine::Vector4 SpriteUV(const toolkit::SpriteData& s, int32_t width, int32_t height);

 protected:
  NUISpriteWidget() = default;
  void Update() override;

  // Steps 1 to 5 that every fill shares: nothing (and no post-fill) without a main
  // texture or a record.
  struct SpriteFill {
    const toolkit::SpriteData* sprite;
    engine::Vector4 uv;    // uMin, vMin, uMax, vMax
    engine::Vector4 dims;  // the drawing dimensions
    FillStart start;
    engine::Color32 color;
  };
  std::optional<SpriteFill> BeginSpriteFill(toolkit::UIGeometry& g, bool premultiply);
  // The colour with `alpha` as its alpha, premultiplied when asked.
  engine::Color32 FillColor(float alpha, bool premultiply) const;
};

class NUISpriteUV final : public NUISpriteWidget {
  ENGINE_OBJECT(NUISpriteUV, NUISpriteWidget)

 public:
  // More rectangles than this (the vertex limit's worth) draw nothing.
  static constexpr double kMaxRects = 16250;

  engine::Rect mRect{0, 0, 1, 1};
  engine::TextureWrapMode mWrapMode = engine::TextureWrapMode::Clamp;

  engine::Rect uvRect() const { return mRect; }
  void set_uvRect(engine::Rect r);
  engine::TextureWrapMode wrapMode() const { return mWrapMode; }
  void set_wrapMode(engine::TextureWrapMode m);

  void OnFill(toolkit::UIGeometry& g) override;

 private:
  bool loggedTooMany_ = false;
};

class NUISymmetricalSprite final : public NUISpriteWidget {
  ENGINE_OBJECT(NUISymmetricalSprite, NUISpriteWidget)

 public:
  bool mVertical = false;
  float mGap = 0;

  bool isVertical() const { return mVertical; }
  void set_isVertical(bool v);
  float gap() const { return mGap; }
  void set_gap(float g);

  engine::Vector4 drawingDimensions() const override;
  void MakePixelPerfect() override;
  void OnFill(toolkit::UIGeometry& g) override;
};

class NUIArrow final : public NUISpriteWidget {
  ENGINE_OBJECT(NUIArrow, NUISpriteWidget)

 public:
  float mValue = 0;

  float Value() const { return mValue; }
  // Clamped to 0..1; the geometry does not depend on it.
  void set_Value(float v);

  void OnFill(toolkit::UIGeometry& g) override;
};

class NUIChart final : public NUISpriteWidget {
  ENGINE_OBJECT(NUIChart, NUISpriteWidget)

 public:
  // Corner counts whose fill needs more vertices than this draw nothing.
  static constexpr int64_t kMaxVertices = 65000;

  int32_t mVertices = 3;
  // Shared with the caller of SetVertexValues while its length fits.
  std::shared_ptr<std::vector<float>> mVertexValues;
  engine::Rect mOuterUV{0, 0, 0, 0};

  int32_t Vertices() const { return mVertices; }
  // Below 4 gives 3.
  void set_Vertices(int32_t n);
  // Made or resized to Vertices() entries, added ones 1 (not for a count over the limit).
  const std::shared_ptr<std::vector<float>>& VertexValues();
  // Null does nothing; another length is copied and resized (added entries 0).
  void SetVertexValues(std::shared_ptr<std::vector<float>> values);
  engine::Rect outerUV() const { return mOuterUV; }
  // The corner count drawn: a scene file may hold fewer than 3.
  int32_t corners() const { return mVertices < 3 ? 3 : mVertices; }
  // What a fill of n corners appends.
  static int64_t VertexCount(int32_t n) { return n <= 4 ? 4 : 4 * (int64_t{n} / 2 + n % 2); }

  void OnFill(toolkit::UIGeometry& g) override;

 private:
  bool loggedTooMany_ = false;
};

}  // namespace orlith
