// widgets/layout/nui_wrap_item_tween.h
#pragma once
// NUIWrapItemTween: moves, resizes and fades a widget wrap view's item through its
// toolkit rect: the region is the rect's anchor region (centre x, y, width, height)
// and the alpha the rect's alpha. One four-component spring (UIMath's factor at
// `strength`) moves position and size together; every SetRegion measures a new
// arrival threshold (0.0001 of the squared distance) at the next step; a strength of
// 0 or less lands at once. Without a rect the region is the local x, y (z kept).
// While fading out the region stays; disabling puts the item at its target.
// Main thread only.

#include "platform/engine/math/vector.h"
#include "platform/toolkit/rect_base.h"
#include "ui/wrap/wrap_item_tween.h"

namespace orlith {

class NUIWrapItemTween : public WrapItemTween {
  ENGINE_SCRIPT(NUIWrapItemTween, WrapItemTween)

 public:
  NUIWrapItemTween() = default;

  float strength = 15;

  static void Active(engine::GameObject* item, bool value, bool smoothly);
  static void Position(engine::GameObject* item, engine::Vector2 position, bool smoothly);

  void SetRegion(engine::Vector4 region, bool smoothly);
  // The position with the rect's current size (0 without a rect).
  void SetRegion(engine::Vector2 position, bool smoothly);
  float alpha() const override;
  void set_alpha(float a) override;

 protected:
  void Init() override;
  void Update() override;
  void OnDisable() override;
  void ReleaseHeld() override;

 private:
  engine::Vector4 Region() const;
  void ApplyRegion(engine::Vector4 region);

  engine::Ref<engine::GameObject> mGo;
  engine::Ref<engine::Transform> mTrans;
  engine::Ref<toolkit::RectBase> mRect;
  float mThreshold = 0;
  engine::Vector4 mCurrent;
  engine::Vector4 mTarget;
};

}  // namespace orlith
