/*
 * Turns the size the layout elements ask for into a sizeDelta, one axis per call, width before
 * height. The height step also arms a watch: from then on CheckForChanges compares the rectangle
 * with the recorded size and marks it for rebuild when something else resized it. Changed fit
 * modes, enabling and disabling mark it too.
 */
#include "platform/canvas/layout_size_fitter.h"

#include "platform/canvas/layout_utility.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/reflection.h"

namespace canvas {

using F = ContentSizeFitter;

ENGINE_DEFINE_ENUM(F::FitMode, "Engine.UI.ContentSizeFitter.FitMode", "Engine.UIModule",
                   {"Unconstrained", F::FitMode::Unconstrained}, {"MinSize", F::FitMode::MinSize},
                   {"PreferredSize", F::FitMode::PreferredSize})

ENGINE_DEFINE_TYPE(ContentSizeFitter, "Engine.UI.ContentSizeFitter", "Engine.UIModule")

ENGINE_REFLECT(ContentSizeFitter) {
  using engine::Visibility;
  r.Field("m_HorizontalFit", &F::horizontalFit_, Visibility::Private);
  r.Field("m_VerticalFit", &F::verticalFit_, Visibility::Private);
  r.Property("horizontalFit", &F::horizontalFit, &F::set_horizontalFit);
  r.Property("verticalFit", &F::verticalFit, &F::set_verticalFit);
}

void ContentSizeFitter::set_horizontalFit(FitMode m) {
  if (horizontalFit_ == m) return;
  horizontalFit_ = m;
  SetDirty();
}

void ContentSizeFitter::set_verticalFit(FitMode m) {
  if (verticalFit_ == m) return;
  verticalFit_ = m;
  SetDirty();
}

void ContentSizeFitter::Fit(int axis) {
  auto* rt = engine::Cast<RectTransform>(transform());
  if (!rt) return;
  FitMode mode = axis == 0 ? horizontalFit_ : verticalFit_;
  if (mode != FitMode::Unconstrained) {
    float size = mode == FitMode::MinSize ? LayoutUtility::GetMinSize(*rt, axis)
                                          : LayoutUtility::GetPreferredSize(*rt, axis);
    // The size with the current anchors: what the anchors span plus sizeDelta.
    auto* parent = engine::Cast<RectTransform>(rt->parent());
    // With a parent 400 wide and anchors at 0.25 and 0.75 the span is 200, so a wanted width of
    // 260 gives a sizeDelta.x of 60. Without a parent rectangle the span is 0 and sizeDelta is the
    // size itself.
    float span = parent ? parent->rect().size()[axis] * (rt->anchorMax()[axis] - rt->anchorMin()[axis]) : 0;
    engine::Vector2 delta = rt->sizeDelta();
    delta[axis] = size - span;
    // Setting sizeDelta walks the rectangles below to keep their anchored positions, so an equal
    // value is skipped.
    if (delta != rt->sizeDelta()) rt->set_sizeDelta(delta);
  }
  // Read back from the rectangle, not taken from `size`, so rounding in the sum does not look like
  // an outside change.
  fitted_[axis] = rt->rect().size()[axis];
  if (axis == 1) hasFitted_ = true;
}

void ContentSizeFitter::CheckForChanges() {
  auto* rt = engine::Cast<RectTransform>(transform());
  if (!rt || !hasFitted_ || !isActiveAndEnabled()) return;
  engine::Vector2 size = rt->rect().size();
  bool changed = (horizontalFit_ != FitMode::Unconstrained && size.x != fitted_.x) ||
                 (verticalFit_ != FitMode::Unconstrained && size.y != fitted_.y);
  if (changed) {
    // Disarmed until the next height step, so one change does not mark again every frame.
    hasFitted_ = false;
    SetDirty();
  }
}

void ContentSizeFitter::SetDirty() {
  if (auto* rt = engine::Cast<RectTransform>(transform())) LayoutRebuilder::MarkLayoutForRebuild(*rt);
}

void ContentSizeFitter::OnEnable() {
  detail::WatchLayout(*this);
  SetDirty();
}

void ContentSizeFitter::OnDisable() {
  detail::UnwatchLayout(*this);
  hasFitted_ = false;
  SetDirty();
}

void ContentSizeFitter::OnDestroy() { detail::UnwatchLayout(*this); }

}  // namespace canvas
