/*
 * Reads and writes RectTransform anchoring for the base class's layout. A target lands at once
 * through ApplyUITrans, or ApplyTween wraps it in a TweenRT whose Sample calls move the rectangle
 * there. Either way, nothing is written when the component does not yield a RectTransform.
 */
#include "ui/adapt/ui_adapt.h"

#include "platform/engine/math/mathf.h"

namespace orlith {

using canvas::RectTransform;
using engine::Vector2;

ENGINE_DEFINE_TYPE(UIAdapt, "Orlith.UIAdapt", "Orlith.UI")
ENGINE_REFLECT(UIAdapt) {}

engine::Ref<engine::Component> UIAdapt::CheckTransform(engine::Transform* t) const {
  return engine::Ref<engine::Component>(engine::Cast<RectTransform>(t));
}

void UIAdapt::CheckSize(engine::Component* cmp, float& width, float& height) const {
  // A component of another kind reports a default Vector2, so both outputs are set either way.
  auto* rt = engine::Cast<RectTransform>(cmp);
  const Vector2 size = rt ? rt->sizeDelta() : Vector2();
  width = size.x;
  height = size.y;
}

void UIAdapt::ApplyUITrans(const UITrans& ut) {
  auto* rt = engine::Cast<RectTransform>(ut.cmp.Get());
  if (!rt) return;
  rt->set_anchorMin(ut.anMin);
  rt->set_anchorMax(ut.anMax);
  rt->set_offsetMin(ut.ofMin);
  rt->set_offsetMax(ut.ofMax);
}

std::unique_ptr<BaseUIAdapt::AdaptTween> UIAdapt::ApplyTween(const UITrans& ut) {
  auto* rt = engine::Cast<RectTransform>(ut.cmp.Get());
  if (!rt) return nullptr;
  return std::make_unique<TweenRT>(rt, ut);
}

UIAdapt::TweenRT::TweenRT(RectTransform* rt, const UITrans& ut)
    : rt_(rt), from_{rt->anchorMin(), rt->anchorMax(), rt->offsetMin(), rt->offsetMax()}, ut_(ut) {}

void UIAdapt::TweenRT::Sample(float factor) {
  RectTransform* rt = rt_.Get();
  if (!rt) return;
  const float f = engine::Mathf::Clamp01(factor);
  // Interpolates from the stored start, not the current value, so samples do not accumulate: from
  // 10 to 30, a factor of 0.25 gives 15, and 1.3 is clamped and gives 30.
  auto at = [&](size_t i, Vector2 to) { return from_[i] + (to - from_[i]) * f; };
  rt->set_anchorMin(at(0, ut_.anMin));
  rt->set_anchorMax(at(1, ut_.anMax));
  rt->set_offsetMin(at(2, ut_.ofMin));
  rt->set_offsetMax(at(3, ut_.ofMax));
}

}  // namespace orlith
