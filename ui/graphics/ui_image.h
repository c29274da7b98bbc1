// ui/graphics/ui_image.h
#pragma once
// UIImage: a sprite drawn into the rectangle with the rich shader, as Simple
// (optionally the sprite's own mesh), Sliced, Tiled or Filled, through
// RichVertexDraw. It is a layout element (preferred size from the sprite) and a
// raycast filter that may refuse clicks on clear texels. It never packs: its
// sprite's texture is drawn from slot 0.
//
// Sprites of an atlas not loaded yet have no texture: such an image waits on a
// class-wide list of weak entries until an atlas that holds its sprite is
// registered; a destroyed image leaves the list entirely. Values a template loads
// out of range (`fillOrigin`, `fillAmount`) are repaired when the image wakes; an
// unknown type or fill method draws nothing. Main thread only.

#include <cstdint>

#include "platform/canvas/layout_element.h"
#include "platform/engine/assets/sprite.h"
#include "ui/graphics/rich_graphic.h"

namespace orlith {

class UIImage : public RichGraphic, public canvas::ILayoutElement {
  ENGINE_OBJECT(UIImage, RichGraphic)

 public:
  enum class Type : int32_t { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
  enum class FillMethod : int32_t { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };

  UIImage() = default;

  const engine::Ref<engine::Sprite>& sprite() const { return mSprite; }
  void set_sprite(engine::Ref<engine::Sprite> value);
  // Reads the active sprite.
  engine::Ref<engine::Sprite> overrideSprite() const { return activeSprite(); }
  void set_overrideSprite(engine::Ref<engine::Sprite> value);
  // The override sprite while it lives, else the sprite.
  engine::Ref<engine::Sprite> activeSprite() const;

  Type type() const { return mType; }
  void set_type(Type value);
  bool useSpriteMesh() const { return mUseSpriteMesh; }
  void set_useSpriteMesh(bool value);
  bool preserveAspect() const { return mPreserveAspect; }
  void set_preserveAspect(bool value);
  bool fillCenter() const { return mFillCenter; }
  void set_fillCenter(bool value);
  // Also resets the origin to 0.
  FillMethod fillMethod() const { return mFillMethod; }
  void set_fillMethod(FillMethod value);
  // Clamped to 0..1.
  float fillAmount() const { return mFillAmount; }
  void set_fillAmount(float value);
  bool fillClockwise() const { return mFillClockwise; }
  void set_fillClockwise(bool value);
  int32_t fillOrigin() const { return mFillOrigin; }
  void set_fillOrigin(int32_t value);
  // Raised to at least 0.01.
  float pixelsPerUnitMultiplier() const { return mPixelsPerUnitMultiplier; }
  void set_pixelsPerUnitMultiplier(float value);
  float alphaHitTestMinimumThreshold() const { return mAlphaHitTestMinimumThreshold; }
  // Refused (zorv::util::Error, InvalidOperation) while the sprite's texture cannot
  // be read or is missing.
  void set_alphaHitTestMinimumThreshold(float value);

  float pixelsPerUnit() const;
  float multipliedPixelsPerUnit() const { return pixelsPerUnit() * mPixelsPerUnitMultiplier; }
  bool hasBorder() const;

  engine::Ref<engine::Material> defaultMaterial() const override;
  engine::Ref<engine::Texture> mainTexture() const override;
  engine::Rect GetUVRegion() const override;
  void SetNativeSize() override;
  void DisableSpriteOptimizations();
  void OnCanvasHierarchyChanged() override;
  bool IsRaycastLocationValid(engine::Vector2 screenPoint, const engine::Camera* eventCamera) const override;

  // The geometry steps of the drawing and the hit test; regions are (xMin, yMin,
  // xMax, yMax). An axis of zero size is left as it is.
  engine::Rect PreserveSpriteAspectRatio(engine::Rect rect, engine::Vector2 spriteSize) const;
  engine::Vector4 GetDrawingDimensions(bool shouldPreserveAspect) const;
  engine::Vector4 GetAdjustedBorders(engine::Vector4 border, engine::Rect adjustedRect) const;
  engine::Vector2 MapCoordinate(engine::Vector2 local, engine::Rect rect) const;

  // ---- layout element
  void CalculateLayoutInputHorizontal() override {}
  void CalculateLayoutInputVertical() override {}
  float minWidth() const override { return 0; }
  float preferredWidth() const override;
  float flexibleWidth() const override { return -1; }
  float minHeight() const override { return 0; }
  float preferredHeight() const override;
  float flexibleHeight() const override { return -1; }
  int32_t layoutPriority() const override { return 0; }

  // ---- the images waiting for their texture
  void TrackSprite();
  static void TrackImage(UIImage* g);
  // Removes the first entry of the image.
  static void UnTrackImage(UIImage* g);
  static void RebuildImage(const engine::Ref<engine::SpriteAtlas>& spriteAtlas);
  static int32_t TrackedCount();
  static void ResetForTests();

 protected:
  using RichGraphic::OnPopulateMesh;
  // The after-load repair of the serialised values.
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void UpdateMaterial() override;
  void OnPopulateMesh(RichVertexHelper& vh) override;
  void ReleaseHeld() override;

 private:
  // A sprite that supports alpha hit testing: a texture that can be read.
  static bool Readable(const engine::Sprite* s);
  void ResetAlphaHitThresholdIfNeeded();
  float referencePixelsPerUnit() const;
  float PreferredAlong(int axis) const;

  engine::Ref<engine::Sprite> mSprite;
  engine::Ref<engine::Sprite> mOverrideSprite;
  Type mType = Type::Simple;
  float mPixelsPerUnitMultiplier = 1;
  bool mUseSpriteMesh = false;
  bool mPreserveAspect = false;
  bool mFillCenter = true;
  FillMethod mFillMethod = FillMethod::Radial360;
  float mFillAmount = 1;
  bool mFillClockwise = true;
  int32_t mFillOrigin = 0;
  mutable float mCachedReferencePixelsPerUnit = 100;
  float mAlphaHitTestMinimumThreshold = 0;
  bool mTracked = false;
};

ENGINE_DECLARE_ENUM(UIImage::Type);
ENGINE_DECLARE_ENUM(UIImage::FillMethod);

}  // namespace orlith
