// platform/canvas/image.h
#pragma once
// Image: a sprite drawn over the rectangle.
//
//   Simple   the sprite stretched over the rectangle (with preserveAspect, the
//            largest part of it that keeps the sprite's aspect, about the pivot)
//   Sliced   the sprite's borders kept at their size, the centre stretched
//            (fillCenter false leaves the centre out); without borders, Simple
//   Tiled    borders as Sliced, the centre repeated at the sprite's size from the
//            bottom-left, the last tiles cut
//   Filled   a part of the Simple quad: Horizontal and Vertical keep fillAmount of
//            it from the origin edge; Radial90, Radial180 and Radial360 sweep
//            fillAmount of the angle about a corner, an edge's middle or the
//            centre, starting at the origin, clockwise or not
//
// Sizes in the sprite are pixels; the canvas's reference pixels per unit over the
// sprite's makes them rectangle units. Without a sprite it draws as the base
// graphic, with the material's main texture (else white). Main thread only.

#include <cstdint>

#include "platform/canvas/mask.h"
#include "platform/engine/assets/sprite.h"
#include "platform/engine/enum_info.h"

namespace canvas {

class Image : public MaskableGraphic {
  ENGINE_OBJECT(Image, MaskableGraphic)

 public:
  enum class Type : int32_t { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
  enum class FillMethod : int32_t { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };
  // fillOrigin values per method: Horizontal left 0, right 1; Vertical bottom 0,
  // top 1; Radial90 bottom-left 0, top-left 1, top-right 2, bottom-right 3;
  // Radial180 bottom 0, left 1, top 2, right 3; Radial360 bottom 0, right 1, top 2,
  // left 3.

  Image() = default;

  engine::Ref<engine::Sprite> sprite() const { return sprite_; }
  void set_sprite(engine::Ref<engine::Sprite> sprite);
  Type type() const { return type_; }
  void set_type(Type t);
  bool preserveAspect() const { return preserveAspect_; }
  void set_preserveAspect(bool p);
  bool fillCenter() const { return fillCenter_; }
  void set_fillCenter(bool f);
  FillMethod fillMethod() const { return fillMethod_; }
  void set_fillMethod(FillMethod m);
  // Clamped to 0..1.
  float fillAmount() const { return fillAmount_; }
  void set_fillAmount(float amount);
  bool fillClockwise() const { return fillClockwise_; }
  void set_fillClockwise(bool c);
  int32_t fillOrigin() const { return fillOrigin_; }
  void set_fillOrigin(int32_t origin);

  // Raycasts hit only where the sprite's alpha reaches this (0: everywhere in
  // the rectangle); read over the rectangle as Simple draws it.
  float alphaHitTestMinimumThreshold() const { return alphaHitThreshold_; }
  void set_alphaHitTestMinimumThreshold(float t) { alphaHitThreshold_ = t; }
  bool IsRaycastLocationValid(engine::Vector2 screenPoint, const engine::Camera* eventCamera) const override;

  // Sprite pixels per rectangle unit.
  float pixelsPerUnit() const;
  engine::Ref<engine::Texture> mainTexture() const override;
  // The rectangle's size becomes the sprite's in rectangle units.
  void SetNativeSize() override;

 protected:
  void OnPopulateMesh(VertexHelper& vh) override;
  bool PopulatesRectQuad(RectQuad& quad) const override;
  void ReleaseHeld() override;

 private:
  void Changed() {
    ForgetRectQuad();
    SetVerticesDirty();
  }
  bool PopulatesWholeSprite() const;

  engine::Ref<engine::Sprite> sprite_;
  Type type_ = Type::Simple;
  bool preserveAspect_ = false;
  bool fillCenter_ = true;
  FillMethod fillMethod_ = FillMethod::Radial360;
  float fillAmount_ = 1.0f;
  bool fillClockwise_ = true;
  int32_t fillOrigin_ = 0;
  float alphaHitThreshold_ = 0;
};

ENGINE_DECLARE_ENUM(Image::Type);
ENGINE_DECLARE_ENUM(Image::FillMethod);

}  // namespace canvas
