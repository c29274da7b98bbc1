// platform/toolkit/basic_sprite.h
#pragma once
// BasicSprite: the fills shared by every sprite-like widget, in quads of
// bottom-left, top-left, top-right, bottom-right:
//   Simple    one quad of the outer uv rect;
//   Sliced    nine quads: fixed corners of the border size, stretched edges and
//             centre (the centre only with fillCenter);
//   Tiled     the inner rect repeated from the bottom-left, the last row and
//             column cut (uvs cut with them);
//   Filled    a part of one quad: horizontal and vertical from one side, radial
//             around a corner (90), the bottom middle (180) or the centre (360),
//             clockwise from the top unless inverted;
//   Advanced  as Sliced, with each of the five parts invisible, stretched or tiled.
// A subclass supplies the uv rects (outer: the whole sprite, inner: inside its
// border), the border in pixels and the pixel size. Main thread only.

#include <cstdint>
#include <utility>

#include "platform/engine/math/rect.h"
#include "platform/toolkit/rich_widget.h"

namespace toolkit {

class BasicSprite : public RichWidget {
  ENGINE_OBJECT(BasicSprite, RichWidget)

 public:
  enum class Type : int32_t { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3, Advanced = 4 };
  enum class FillDirection : int32_t { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };
  enum class AdvancedType : int32_t { Invisible = 0, Sliced = 1, Tiled = 2 };
  enum class Flip : int32_t { Nothing = 0, Horizontally = 1, Vertically = 2, Both = 3 };

  Type type() const { return type_; }
  void set_type(Type t);
  FillDirection fillDirection() const { return fillDirection_; }
  void set_fillDirection(FillDirection d);
  // 0..1.
  float fillAmount() const { return fillAmount_; }
  void set_fillAmount(float f);
  bool invert() const { return invert_; }
  void set_invert(bool on);
  bool fillCenter() const { return fillCenter_; }
  void set_fillCenter(bool on);
  Flip flip() const { return flip_; }
  void set_flip(Flip f);

  AdvancedType centerType = AdvancedType::Sliced;
  AdvancedType leftType = AdvancedType::Sliced;
  AdvancedType rightType = AdvancedType::Sliced;
  AdvancedType bottomType = AdvancedType::Sliced;
  AdvancedType topType = AdvancedType::Sliced;

  // (left, bottom, right, top) in pixels.
  engine::Vector4 border() const override { return {}; }
  virtual float pixelSize() const { return 1.0f; }
  // Whether the texture's colours are premultiplied by alpha (fills then
  // premultiply their colour); none here.
  virtual bool premultipliedAlpha() const { return false; }
  virtual engine::Rect outerUV() const { return {0, 0, 1, 1}; }
  virtual engine::Rect innerUV() const { return outerUV(); }
  // What Simple, Filled and Tiled cover: the drawing dimensions (subclasses may
  // leave out paddings).
  void OnFill(UIGeometry& g) override;
  engine::Rect GetUVRegion() const override { return outerUV(); }

  int32_t minWidth() const override;
  int32_t minHeight() const override;

 protected:
  BasicSprite() = default;
  // uv's edges (x0, y0, x1, y1) with the flip applied: the corners a quad of it takes.
  static engine::Vector4 FlippedEdges(engine::Rect uv, Flip f) {
    engine::Vector4 e{uv.x, uv.y, uv.x + uv.width, uv.y + uv.height};
    if (f == Flip::Horizontally || f == Flip::Both) std::swap(e.x, e.z);
    if (f == Flip::Vertically || f == Flip::Both) std::swap(e.y, e.w);
    return e;
  }

 private:
  void SimpleFill(UIGeometry& g, engine::Vector4 v, engine::Rect uv, engine::Color32 c);
  void SlicedFill(UIGeometry& g, engine::Vector4 v, engine::Color32 c, bool advanced);
  void TiledFill(UIGeometry& g, engine::Vector4 v, engine::Rect uv, engine::Vector2 tile, engine::Color32 c);
  void FilledFill(UIGeometry& g, engine::Vector4 v, engine::Rect uv, engine::Color32 c);

  Type type_ = Type::Simple;
  FillDirection fillDirection_ = FillDirection::Radial360;
  float fillAmount_ = 1.0f;
  bool invert_ = false;
  bool fillCenter_ = true;
  Flip flip_ = Flip::Nothing;
};

ENGINE_DECLARE_ENUM(BasicSprite::Type);
ENGINE_DECLARE_ENUM(BasicSprite::FillDirection);
ENGINE_DECLARE_ENUM(BasicSprite::Flip);

}  // namespace toolkit
