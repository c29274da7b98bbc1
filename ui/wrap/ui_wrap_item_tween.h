// ui/wrap/ui_wrap_item_tween.h
#pragma once
// UIWrapItemTween: moves, resizes and fades a canvas wrap view's item. The views call
// the static Active and Position, which go through the item's tween when it has one
// (or add one for a smooth change) and otherwise change the item at once. Moves and
// resizes are springs (UIMath.SpringLerp at `strength`) that share one arrival
// threshold, measured at the first step of a move (0.00001 of the squared distance);
// a strength of 0 or less lands at once. Alpha lives on a group-alpha component
// (added when the item has a layout rect), else on a sprite renderer's colour.
// While fading out nothing moves; an unfinished resize ends the frame. A plain-
// transform item moves its local x and y and is not sized. Disabling ends every
// change at its target. Main thread only.

#include "platform/canvas/canvas_group.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/renderer.h"
#include "ui/wrap/wrap_item_tween.h"

namespace orlith {

class UIWrapItemTween : public WrapItemTween {
  ENGINE_SCRIPT(UIWrapItemTween, WrapItemTween)

 public:
  UIWrapItemTween() = default;

  float strength = 9;

  static void Active(engine::GameObject* item, bool value, bool smoothly);
  static void Position(engine::GameObject* item, engine::Vector2 position, bool smoothly);

  void SetRegion(engine::Vector2 position, engine::Vector2 size, bool smoothly);
  void SetPosition(engine::Vector2 position, bool smoothly);
  float alpha() const override;
  void set_alpha(float a) override;
  // One spring step of current towards target; true once arrived.
  bool LerpV2(engine::Vector2& current, engine::Vector2 target, float dt);

 protected:
  void Init() override;
  void Update() override;
  void OnEnable() override { mThreshold = 0; }
  void OnDisable() override;
  void ReleaseHeld() override;

 private:
  void PlaceAt(engine::Vector2 p);

  engine::Ref<engine::GameObject> mGo;
  engine::Ref<canvas::RectTransform> mTrans;
  engine::Ref<canvas::CanvasGroup> mGroup;
  engine::Ref<engine::SpriteRenderer> mSr;
  float mThreshold = 0;
  engine::Vector2 mTarget;
  engine::Vector2 mSize;
};

}  // namespace orlith
