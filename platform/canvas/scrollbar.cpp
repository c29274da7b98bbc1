/*
 * Shows a value from 0 to 1 as the place of a handle inside its parent rect, and turns drags of
 * that handle back into values. The handle is placed only by its anchors, which UpdateVisuals
 * derives from value_, size_ and the direction. A drag runs from OnBeginDrag, which notes in
 * offset_ where the handle was gripped, through OnDrag to Set, which rounds the value, moves the
 * handle and then tells the listeners.
 */
#include "platform/canvas/scrollbar.h"

#include <cmath>

#include "platform/engine/math/mathf.h"

namespace canvas {

using engine::Vector2;

ENGINE_REFLECT_AUTHORED_EVENT(Scrollbar::ScrollEvent, "Engine.UI.Scrollbar.ScrollEvent", "Engine.UIModule")
ENGINE_DEFINE_ENUM(Scrollbar::Direction, "Engine.UI.Scrollbar.Direction", "Engine.UIModule",
                   {"LeftToRight", Scrollbar::Direction::LeftToRight},
                   {"RightToLeft", Scrollbar::Direction::RightToLeft},
                   {"BottomToTop", Scrollbar::Direction::BottomToTop},
                   {"TopToBottom", Scrollbar::Direction::TopToBottom})

ENGINE_DEFINE_TYPE(Scrollbar, "Engine.UI.Scrollbar", "Engine.UIModule")

ENGINE_REFLECT(Scrollbar) {
  using engine::Visibility;
  r.Field("m_HandleRect", &Scrollbar::handleRect_, Visibility::Private);
  r.Field("m_Direction", &Scrollbar::direction_, Visibility::Private);
  r.Field("m_Value", &Scrollbar::value_, Visibility::Private);
  r.Field("m_Size", &Scrollbar::size_, Visibility::Private);
  r.Field("m_NumberOfSteps", &Scrollbar::numberOfSteps_, Visibility::Private);
  r.Field("m_OnValueChanged", &Scrollbar::onValueChanged_, Visibility::Private);
  r.Property("handleRect", &Scrollbar::handleRect, &Scrollbar::set_handleRect);
  r.Property("direction", &Scrollbar::direction, &Scrollbar::set_direction);
  r.Property("value", &Scrollbar::value, &Scrollbar::set_value);
  r.Property("size", &Scrollbar::size, &Scrollbar::set_size);
  r.Property("numberOfSteps", &Scrollbar::numberOfSteps, &Scrollbar::set_numberOfSteps);
  r.Method("SetValueWithoutNotify", &Scrollbar::SetValueWithoutNotify);
}

// With 5 steps there are 4 gaps between stops, so 0.3 becomes Round(1.2) / 4 = 0.25. A step count
// of 1 or less leaves the value continuous.
float Scrollbar::Stepped(float v) const {
  v = engine::Mathf::Clamp01(v);
  if (numberOfSteps_ > 1) {
    float stops = static_cast<float>(numberOfSteps_ - 1);
    v = engine::Mathf::Round(v * stops) / stops;
  }
  return v;
}

void Scrollbar::Set(float v, bool sendCallback) {
  if (std::isnan(v)) return;
  v = Stepped(v);
  // Compared after rounding, so a drag within one step sends nothing. The handle is moved before
  // the event, so listeners see it in its new place.
  if (v == value_) return;
  value_ = v;
  UpdateVisuals();
  if (sendCallback) onValueChanged_.Invoke(value_);
}

void Scrollbar::set_handleRect(engine::Ref<RectTransform> handle) {
  handleRect_ = std::move(handle);
  UpdateVisuals();
}

void Scrollbar::set_direction(Direction d) {
  direction_ = d;
  UpdateVisuals();
}

void Scrollbar::set_size(float s) {
  if (std::isnan(s)) return;
  size_ = engine::Mathf::Clamp01(s);
  UpdateVisuals();
}

void Scrollbar::set_numberOfSteps(int32_t steps) {
  numberOfSteps_ = steps;
  // The current value may lie between the new stops; Set moves it to the nearest one and reports
  // that as a change.
  Set(value_, true);
  UpdateVisuals();
}

// The rect the handle travels in. Null without a handle or when its parent is no RectTransform,
// and then MayDrag refuses the drag.
RectTransform* Scrollbar::Container() const {
  RectTransform* handle = handleRect_.Get();
  return handle ? engine::Cast<RectTransform>(handle->parent()) : nullptr;
}

void Scrollbar::UpdateVisuals() {
  RectTransform* handle = handleRect_.Get();
  if (!handle) return;
  int axis = Axis();
  // Only the length the handle does not fill is left to travel. A value of 0.25 with size 0.2
  // gives a movement of 0.2 and anchors 0.2..0.4, or 0.6..0.8 when reversed. The other axis keeps
  // 0..1.
  float movement = engine::Mathf::Clamp01(value_) * (1 - size_);
  Vector2 min(0, 0), max(1, 1);
  if (Reversed()) {
    min[axis] = 1 - movement - size_;
    max[axis] = 1 - movement;
  } else {
    min[axis] = movement;
    max[axis] = movement + size_;
  }
  // An unchanged anchor is not written, as its setter also has to keep the anchored positions of
  // the rects below.
  if (handle->anchorMin() != min) handle->set_anchorMin(min);
  if (handle->anchorMax() != max) handle->set_anchorMax(max);
}

bool Scrollbar::MayDrag(const PointerEventData& e) const {
  return IsActive() && IsInteractable() && e.button == InputButton::Left && handleRect_.Live() && Container();
}

void Scrollbar::OnInitializePotentialDrag(PointerEventData& e) { e.useDragThreshold = false; }

void Scrollbar::OnBeginDrag(PointerEventData& e) {
  if (!MayDrag(e)) return;
  offset_ = Vector2();
  RectTransform* handle = handleRect_.Get();
  const engine::Camera* cam = e.pressEventCamera();
  Vector2 local;
  // The press position is used, not the current one, so travel before the drag began does not
  // shift the grip. For a press outside the handle the offset stays zero, and the handle centres
  // on the cursor.
  if (RectTransformUtility::RectangleContainsScreenPoint(*handle, e.pressPosition, cam) &&
      RectTransformUtility::ScreenPointToLocalPointInRectangle(*handle, e.pressPosition, cam, local)) {
    offset_ = local - handle->rect().center();
  }
}

void Scrollbar::OnDrag(PointerEventData& e) {
  if (!MayDrag(e)) return;
  RectTransform* handle = handleRect_.Get();
  RectTransform* container = Container();
  Vector2 cursor;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*container, e.position, e.pressEventCamera(), cursor)) {
    return;
  }
  int axis = Axis();
  engine::Rect box = container->rect();
  // The handle's lower corner, were its centre under the cursor less the offset.
  Vector2 span = handle->rect().size() - handle->sizeDelta();
  // Size less sizeDelta is the part the anchors span, the only part the value moves. In a box 200
  // wide with size 0.2, the span is 40 and 160 remain to travel: a cursor 120 from the left with
  // no offset puts the corner at 100, a value of 0.625.
  Vector2 corner = cursor - offset_ - box.position() - span * 0.5f;
  float remaining = (axis == 0 ? box.width : box.height) * (1 - size_);
  // A handle that fills the box, or a box of no size, has no way to go, and the division below
  // needs a length above zero.
  if (!(remaining > 0)) return;
  float v = engine::Mathf::Clamp01(corner[axis] / remaining);
  Set(Reversed() ? 1 - v : v, true);
}

void Scrollbar::OnEnable() {
  Selectable::OnEnable();
  // A value written straight into the field has not been through Set, so it is clamped and rounded
  // here, without an event.
  value_ = Stepped(value_);
  UpdateVisuals();
}

void Scrollbar::ReleaseHeld() {
  onValueChanged_.Clear();
  handleRect_ = {};
  Selectable::ReleaseHeld();
}

}  // namespace canvas
