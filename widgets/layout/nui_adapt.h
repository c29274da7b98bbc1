// widgets/layout/nui_adapt.h
#pragma once
// NUIAdapt: the safe-area adaptation (ui/adapt/base_ui_adapt.h) of toolkit
// rectangles. A target is written as four side anchors on the parent: left
// (anMin.x, ofMin.x), bottom (anMin.y, ofMin.y), right (anMax.x, ofMax.x), top
// (anMax.y, ofMax.y), offsets truncated to whole units. Main thread only.

#include <array>
#include <memory>

#include "platform/toolkit/rect_base.h"
#include "ui/adapt/base_ui_adapt.h"

namespace orlith {

class NUIAdapt : public BaseUIAdapt {
  ENGINE_SCRIPT(NUIAdapt, BaseUIAdapt)

 public:
  NUIAdapt() = default;

  // Points the rectangle's anchors at its parent where it stands, then moves the
  // eight anchor values (relative, absolute per side) towards the target.
  class TweenUR final : public AdaptTween {
   public:
    TweenUR(toolkit::RectBase* ur, const UITrans& ut);
    void Sample(float factor) override;

   private:
    engine::Ref<toolkit::RectBase> ur_;
    std::array<float, 8> from_{};  // left rel, abs, bottom rel, abs, right rel, abs, top rel, abs
    UITrans ut_;
  };

 protected:
  engine::Ref<engine::Component> CheckTransform(engine::Transform* t) const override;
  void CheckSize(engine::Component* cmp, float& width, float& height) const override;
  void ApplyUITrans(const UITrans& ut) override;
  std::unique_ptr<AdaptTween> ApplyTween(const UITrans& ut) override;
};

}  // namespace orlith
