// ui/adapt/ui_adapt.h
#pragma once
// UIAdapt: the safe-area adaptation (base_ui_adapt.h) of canvas layout rectangles:
// a panel is a child's RectTransform; its own size is the size delta; a target is
// written as anchor minimum, anchor maximum, offset minimum, offset maximum, in
// that order. Main thread only.

#include <memory>

#include "platform/canvas/rect_transform.h"
#include "ui/adapt/base_ui_adapt.h"

namespace orlith {

class UIAdapt : public BaseUIAdapt {
  ENGINE_SCRIPT(UIAdapt, BaseUIAdapt)

 public:
  UIAdapt() = default;

  // From the rectangle's current anchoring (read on construction) to the target.
  class TweenRT final : public AdaptTween {
   public:
    TweenRT(canvas::RectTransform* rt, const UITrans& ut);
    void Sample(float factor) override;

   private:
    engine::Ref<canvas::RectTransform> rt_;
    std::array<engine::Vector2, 4> from_;
    UITrans ut_;
  };

 protected:
  engine::Ref<engine::Component> CheckTransform(engine::Transform* t) const override;
  void CheckSize(engine::Component* cmp, float& width, float& height) const override;
  void ApplyUITrans(const UITrans& ut) override;
  std::unique_ptr<AdaptTween> ApplyTween(const UITrans& ut) override;
};

}  // namespace orlith
