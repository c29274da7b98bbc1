/*
 * Scrolls a content rect inside a view rect from drags, wheel steps, scrollbar events and code
 * that sets a normalized position. Measure reads both rects in the view's space, UpdateBounds
 * keeps the result in view_ and contentBox_, and the methods that move the content work from those
 * two boxes, so they refresh them first. Moves go through MoveContent, which measures again
 * afterwards. LateUpdate then runs the spring and the glide, and compares the boxes with the
 * previous ones to decide whether scrollbars and listeners hear of a change. Rebuild records a
 * fresh layout as the previous state, and OnDisable ends the drag, the glide and the listening.
 */
#include "platform/canvas/scroll_rect.h"

#include <cmath>

#include "platform/canvas/canvas.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/time.h"

namespace canvas {

using engine::Vector2;
using engine::Vector3;
namespace Mathf = engine::Mathf;

ENGINE_REFLECT_AUTHORED_EVENT(ScrollRect::ScrollRectEvent, "Engine.UI.ScrollRect.ScrollRectEvent", "Engine.UIModule")
ENGINE_DEFINE_ENUM(ScrollRect::MovementType, "Engine.UI.ScrollRect.MovementType", "Engine.UIModule",
                   {"Unrestricted", ScrollRect::MovementType::Unrestricted},
                   {"Elastic", ScrollRect::MovementType::Elastic}, {"Clamped", ScrollRect::MovementType::Clamped})

ENGINE_DEFINE_TYPE(ScrollRect, "Engine.UI.ScrollRect", "Engine.UIModule")

ENGINE_REFLECT(ScrollRect) {
  using engine::Visibility;
  r.Field("m_Content", &ScrollRect::content_, Visibility::Private);
  r.Field("m_Horizontal", &ScrollRect::horizontal_, Visibility::Private);
  r.Field("m_Vertical", &ScrollRect::vertical_, Visibility::Private);
  r.Field("m_MovementType", &ScrollRect::movementType_, Visibility::Private);
  r.Field("m_Elasticity", &ScrollRect::elasticity_, Visibility::Private);
  r.Field("m_Inertia", &ScrollRect::inertia_, Visibility::Private);
  r.Field("m_DecelerationRate", &ScrollRect::decelerationRate_, Visibility::Private);
  r.Field("m_ScrollSensitivity", &ScrollRect::scrollSensitivity_, Visibility::Private);
  r.Field("m_Viewport", &ScrollRect::viewport_, Visibility::Private);
  // The Field entries name the members themselves, while the Property entries go through the
  // setters. For the two scrollbars only the setter also moves the listener from the old bar to
  // the new one.
  r.Field("m_HorizontalScrollbar", &ScrollRect::horizontalScrollbar_, Visibility::Private);
  r.Field("m_VerticalScrollbar", &ScrollRect::verticalScrollbar_, Visibility::Private);
  r.Field("m_OnValueChanged", &ScrollRect::onValueChanged_, Visibility::Private);
  r.Property("content", &ScrollRect::content, &ScrollRect::set_content);
  r.Property("viewport", &ScrollRect::viewport, &ScrollRect::set_viewport);
  r.Property("horizontal", &ScrollRect::horizontal, &ScrollRect::set_horizontal);
  r.Property("vertical", &ScrollRect::vertical, &ScrollRect::set_vertical);
  r.Property("movementType", &ScrollRect::movementType, &ScrollRect::set_movementType);
  r.Property("elasticity", &ScrollRect::elasticity, &ScrollRect::set_elasticity);
  r.Property("inertia", &ScrollRect::inertia, &ScrollRect::set_inertia);
  r.Property("decelerationRate", &ScrollRect::decelerationRate, &ScrollRect::set_decelerationRate);
  r.Property("scrollSensitivity", &ScrollRect::scrollSensitivity, &ScrollRect::set_scrollSensitivity);
  r.Property("horizontalScrollbar", &ScrollRect::horizontalScrollbar, &ScrollRect::set_horizontalScrollbar);
  r.Property("verticalScrollbar", &ScrollRect::verticalScrollbar, &ScrollRect::set_verticalScrollbar);
  r.Property("velocity", &ScrollRect::velocity, &ScrollRect::set_velocity);
  r.Property("normalizedPosition", &ScrollRect::normalizedPosition, &ScrollRect::set_normalizedPosition);
  r.Property("horizontalNormalizedPosition", &ScrollRect::horizontalNormalizedPosition,
             &ScrollRect::set_horizontalNormalizedPosition);
  r.Property("verticalNormalizedPosition", &ScrollRect::verticalNormalizedPosition,
             &ScrollRect::set_verticalNormalizedPosition);
  r.Method("StopMovement", &ScrollRect::StopMovement);
}

namespace {

constexpr float kSnap = 0.1f;  // an elastic return this close ends in one step

}  // namespace

// The factor 1 - 1/(x + 1) climbs from 0 towards 1 as the pull grows, so the result nears viewSize
// without reaching it, and Sign gives it the direction of the pull. In a view of 100, a pull of
// 100 gives 1 - 1/1.55 = 0.355, so 35.5 units; a pull of 200 gives about 52.4.
float ScrollRect::RubberDelta(float over, float viewSize) {
  if (!(viewSize > 0)) return 0;
  return (1 - 1 / (Mathf::Abs(over) * 0.55f / viewSize + 1)) * viewSize * Mathf::Sign(over);
}

// Null when no viewport is set and the object's own transform is not a RectTransform.
RectTransform* ScrollRect::viewRect() const {
  if (RectTransform* v = viewport_.Get()) return v;
  return engine::Cast<RectTransform>(transform());
}

bool ScrollRect::IsActive() const { return isActiveAndEnabled() && content_.Live(); }

// The old listener comes off listened_[0] rather than off horizontalScrollbar_, and before the
// field changes. The new bar is listened to only while this component is enabled and the axis
// scrolls; otherwise that is left to OnEnable.
void ScrollRect::set_horizontalScrollbar(engine::Ref<Scrollbar> bar) {
  if (horizontalScrollbar_ == bar) return;
  Listen(listened_[0].Get(), 0, false);
  horizontalScrollbar_ = std::move(bar);
  if (isActiveAndEnabled() && horizontal_) Listen(horizontalScrollbar_.Get(), 0, true);
}

void ScrollRect::set_verticalScrollbar(engine::Ref<Scrollbar> bar) {
  if (verticalScrollbar_ == bar) return;
  Listen(listened_[1].Get(), 1, false);
  verticalScrollbar_ = std::move(bar);
  if (isActiveAndEnabled() && vertical_) Listen(verticalScrollbar_.Get(), 1, true);
}

// Each axis has one slot in listened_, so a bar must be taken off before another goes on. Turning
// off empties the slot even when the bar is null; turning on with a null bar leaves the slot
// alone.
void ScrollRect::Listen(Scrollbar* bar, int axis, bool on) {
  auto fn = axis == 0 ? &ScrollRect::SetHorizontalFromBar : &ScrollRect::SetVerticalFromBar;
  if (!on) {
    if (bar) bar->onValueChanged().RemoveListener(this, fn);
    listened_[axis] = {};
    return;
  }
  if (!bar) return;
  bar->onValueChanged().AddListener(this, fn);
  listened_[axis] = engine::Ref<Scrollbar>(bar);
}

// Until Rebuild has run after enabling, the rects may not be laid out yet, and a position worked
// out from them would be wrong after the layout. Forcing the canvases brings that layout forward.
// During a registry rebuild it is skipped, since the force would start an update within the one
// that is running.
void ScrollRect::EnsureLayoutHasRebuilt() {
  if (hasRebuiltLayout_ || CanvasUpdateRegistry::IsRebuildingLayout() || CanvasUpdateRegistry::IsRebuildingGraphics()) {
    return;
  }
  Canvas::ForceUpdateCanvases();
}

ScrollRect::Bounds ScrollRect::Measure() const {
  Bounds b;
  RectTransform* view = viewRect();
  if (!view) return b;
  engine::Rect r = view->rect();
  b.view = {r.position(), r.position() + r.size()};
  RectTransform* content = content_.Get();
  if (!content) {
    // Without content the two boxes are equal, so nothing is hidden and CalculateOffset finds no
    // gap.
    b.content = b.view;
    return b;
  }
  // The four corners go through world space into the view's space, and the box is grown from
  // inverted infinities to hold them. A rotated content is thus measured by the upright box around
  // it.
  Vector2 lo(Mathf::Infinity, Mathf::Infinity), hi(Mathf::NegativeInfinity, Mathf::NegativeInfinity);
  for (const Vector3& corner : content->GetWorldCorners()) {
    Vector3 p = view->InverseTransformPoint(corner);
    lo = Vector2(Mathf::Min(lo.x, p.x), Mathf::Min(lo.y, p.y));
    hi = Vector2(Mathf::Max(hi.x, p.x), Mathf::Max(hi.y, p.y));
  }
  // A content smaller than the view counts as the view's size, about its pivot.
  Vector2 pivot = content->pivot();
  for (int axis = 0; axis < 2; ++axis) {
    // With a view 100 high, a content 60 high and a pivot y of 1, the excess is 40 and all of it
    // goes below, so the content's top edge still counts as the top. A pivot of 0.5 would add 20
    // at each end.
    float excess = (b.view.max[axis] - b.view.min[axis]) - (hi[axis] - lo[axis]);
    if (excess > 0) {
      lo[axis] -= excess * pivot[axis];
      hi[axis] += excess * (1 - pivot[axis]);
    }
  }
  b.content = {lo, hi};
  return b;
}

void ScrollRect::UpdateBounds() {
  Bounds b = Measure();
  view_ = b.view;
  contentBox_ = b.content;
}

// Works on the kept boxes, so UpdateBounds must have run since the last outside move. The result
// is what to add to delta to close the gap: with the view at 0..100 and the content at 0..300, a
// delta x of 20 leaves 20 empty on the left and gives -20. As the content box is at least as large
// as the view, only one end of an axis can show a gap, rounding aside.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
  Vector2 offset;
  if (movementType_ == MovementType::Unrestricted) return offset;
  Vector2 lo = contentBox_.min + delta, hi = contentBox_.max + delta;
  if (horizontal_) {
    if (lo.x > view_.min.x) {
      offset.x = view_.min.x - lo.x;
    } else if (hi.x < view_.max.x) {
      offset.x = view_.max.x - hi.x;
    }
  }
  if (vertical_) {
    if (hi.y < view_.max.y) {
      offset.y = view_.max.y - hi.y;
    } else if (lo.y > view_.min.y) {
      offset.y = view_.min.y - lo.y;
    }
  }
  return offset;
}

void ScrollRect::MoveContent(Vector2 delta) {
  RectTransform* content = content_.Get();
  RectTransform* view = viewRect();
  if (!content || !view) return;
  if (!horizontal_) delta.x = 0;
  if (!vertical_) delta.y = 0;
  // Returning here spares the content a position write and leaves the kept boxes as they were.
  if (delta.x == 0 && delta.y == 0) return;
  // The delta is a direction and not a place, so it is converted as a vector: scale and rotation
  // count, the positions of view and parent do not. The z that a tilted parent would bring in is
  // dropped, which keeps the content's local depth.
  Vector3 world = view->TransformVector(Vector3(delta.x, delta.y, 0));
  engine::Transform* parent = content->parent();
  Vector3 local = parent ? parent->InverseTransformVector(world) : world;
  content->set_localPosition(content->localPosition() + Vector3(local.x, local.y, 0));
  UpdateBounds();
}

float ScrollRect::NormalizedOf(const Bounds& b, int axis) {
  float contentSize = b.content.max[axis] - b.content.min[axis];
  float viewSize = b.view.max[axis] - b.view.min[axis];
  if (contentSize <= viewSize) return b.view.min[axis] > b.content.min[axis] ? 1.0f : 0.0f;
  return (b.view.min[axis] - b.content.min[axis]) / (contentSize - viewSize);
}

// The getters measure afresh instead of using the kept boxes, so they see moves made since the
// last UpdateBounds and change no state.
float ScrollRect::horizontalNormalizedPosition() const { return NormalizedOf(Measure(), 0); }

float ScrollRect::verticalNormalizedPosition() const { return NormalizedOf(Measure(), 1); }

Vector2 ScrollRect::normalizedPosition() const {
  Bounds b = Measure();
  return {NormalizedOf(b, 0), NormalizedOf(b, 1)};
}

void ScrollRect::set_normalizedPosition(Vector2 p) {
  SetNormalizedPosition(p.x, 0);
  SetNormalizedPosition(p.y, 1);
}

void ScrollRect::SetNormalizedPosition(float value, int axis) {
  if (std::isnan(value) || !content_.Live() || !AxisOn(axis)) return;
  EnsureLayoutHasRebuilt();
  UpdateBounds();
  float hidden = (contentBox_.max[axis] - contentBox_.min[axis]) - (view_.max[axis] - view_.min[axis]);
  float wantedMin = view_.min[axis] - value * hidden;
  Vector2 delta;
  delta[axis] = wantedMin - contentBox_.min[axis];
  if (Mathf::Abs(delta[axis]) <= 0.01f) return;
  MoveContent(delta);
  velocity_[axis] = 0;
}

// Clearing the velocity at this point stops a gliding content before any drag begins.
void ScrollRect::OnInitializePotentialDrag(PointerEventData& e) {
  if (e.button != InputButton::Left) return;
  velocity_ = {};
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  if (e.button != InputButton::Left || !IsActive()) return;
  UpdateBounds();
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*viewRect(), e.position, e.pressEventCamera(),
                                                                local)) {
    return;
  }
  // OnDrag measures from this pair, both in the view's space. It is stored only when the pointer
  // could be projected, and dragging_ is set last, so a drag does not run without a start.
  pointerStart_ = local;
  contentStart_ = contentBox_.min;
  dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
  if (!dragging_ || e.button != InputButton::Left || !IsActive()) return;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*viewRect(), e.position, e.pressEventCamera(),
                                                                local)) {
    return;
  }
  UpdateBounds();
  // The target is the starting place plus the whole pointer travel, less where the content is now.
  // Working from the start keeps skipped events and held-back moves from adding up: after 30 units
  // of travel with the content only 20 along, delta is 10.
  Vector2 delta = contentStart_ + (local - pointerStart_) - contentBox_.min;
  Vector2 offset = CalculateOffset(delta);
  // Adding the offset puts the content exactly at its end. Elastic movement then gives back the
  // damped part of the pull: 100 past the left end of a 100 wide view makes the offset -100, and
  // subtracting RubberDelta's -35.5 leaves the content 35.5 past it.
  delta += offset;
  if (movementType_ == MovementType::Elastic) {
    for (int axis = 0; axis < 2; ++axis) {
      if (offset[axis] != 0) delta[axis] -= RubberDelta(offset[axis], view_.max[axis] - view_.min[axis]);
    }
  }
  MoveContent(delta);
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
  if (e.button != InputButton::Left) return;
  // The velocity stays as LateUpdate last built it, and from here on it drives the glide.
  dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& e) {
  if (!IsActive() || scrollSensitivity_ == 0 || !std::isfinite(scrollSensitivity_)) return;
  EnsureLayoutHasRebuilt();
  UpdateBounds();
  Vector2 d = e.scrollDelta;
  d.y = -d.y;
  // A view that scrolls one way takes the stronger of the two wheel directions, so a sideways
  // wheel still moves a vertical list: (3, -1) becomes (0, 3). The comparison comes after the sign
  // change of y.
  if (vertical_ && !horizontal_) {
    if (Mathf::Abs(d.x) > Mathf::Abs(d.y)) d.y = d.x;
    d.x = 0;
  }
  if (horizontal_ && !vertical_) {
    if (Mathf::Abs(d.y) > Mathf::Abs(d.x)) d.x = d.y;
    d.y = 0;
  }
  d = d * scrollSensitivity_;
  // Clamped movement is cut at the end right here; an elastic content may pass it, and LateUpdate
  // brings it back.
  if (movementType_ == MovementType::Clamped) d += CalculateOffset(d);
  scrolling_ = true;
  MoveContent(d);
}

// The order matters: measure, move by spring or glide, take the drag's velocity from the move,
// then report. The steps that depend on time need dt above 0, as the velocity is a division by it,
// but changes are reported even when dt is 0.
void ScrollRect::LateUpdate() {
  if (!content_.Live()) return;
  EnsureLayoutHasRebuilt();
  UpdateBounds();
  const float dt = engine::Time::unscaledDeltaTime();
  Vector2 offset = CalculateOffset({});
  if (dt > 0 && !dragging_ && (offset != Vector2() || velocity_ != Vector2())) {
    Vector2 delta;
    for (int axis = 0; axis < 2; ++axis) {
      float& v = velocity_[axis];
      if (!AxisOn(axis)) {
        v = 0;
      } else if (movementType_ == MovementType::Elastic && offset[axis] != 0) {
        if (Mathf::Abs(offset[axis]) <= kSnap) {
          delta[axis] = offset[axis];
          v = 0;
        } else {
          float smooth = scrolling_ ? elasticity_ * 3 : elasticity_;
          float at = contentBox_.min[axis];
          // SmoothDamp reads and updates the velocity through v, so a glide that runs past an end
          // flows into the spring without a jump in speed.
          float now = Mathf::SmoothDamp(at, at + offset[axis], v, smooth, Mathf::Infinity, dt);
          if (Mathf::Abs(v) < 1) v = 0;
          delta[axis] = now - at;
        }
      } else if (inertia_) {
        // A rate outside 0..1 counts as its nearer end: no glide, or no slowing.
        v *= std::pow(Mathf::Clamp01(decelerationRate_), dt);
        if (Mathf::Abs(v) < 1) v = 0;
        delta[axis] = v * dt;
      } else {
        v = 0;
      }
    }
    if (movementType_ == MovementType::Clamped) {
      // The glide is cut at the end and its speed dropped, or the content would keep pushing
      // against the end.
      Vector2 back = CalculateOffset(delta);
      for (int axis = 0; axis < 2; ++axis) {
        if (back[axis] != 0) velocity_[axis] = 0;
      }
      delta += back;
    }
    MoveContent(delta);
  }
  if (dt > 0 && dragging_ && inertia_ && hasPrev_) {
    // The velocity follows the measured speed by a part of the gap, which evens out jerky pointer
    // moves. A 0.02 s frame takes 0.2 of it, so a speed of 500 lifts a velocity of 0 to 100;
    // frames of 0.1 s or more take all of it. A pointer held still lets the velocity fade before
    // release.
    Vector2 moved = (contentBox_.min - prevContent_.min) / dt;
    velocity_ = velocity_ + (moved - velocity_) * Mathf::Min(dt * 10, 1.0f);
  }
  if (!hasPrev_ || !(view_ == prevView_) || !(contentBox_ == prevContent_)) {
    // The bars are set before the event goes out, so listeners that read them find the new state.
    UpdateScrollbars(CalculateOffset({}));
    Bounds now{view_, contentBox_};
    onValueChanged_.Invoke(Vector2(NormalizedOf(now, 0), NormalizedOf(now, 1)));
    UpdatePrevData();
  }
  scrolling_ = false;
}

void ScrollRect::UpdateScrollbars(Vector2 offset) {
  Scrollbar* bars[2] = {horizontalScrollbar_.Get(), verticalScrollbar_.Get()};
  for (int axis = 0; axis < 2; ++axis) {
    Scrollbar* bar = bars[axis];
    if (!bar) continue;
    float contentSize = contentBox_.max[axis] - contentBox_.min[axis];
    float viewSize = view_.max[axis] - view_.min[axis];
    // The handle shows the visible share and shrinks while the content is pulled past an end: a
    // view of 100 over a content of 200 gives 0.5, and 0.4 with an offset of 20. An empty content
    // fills the bar.
    bar->set_size(contentSize > 0 ? Mathf::Clamp01((viewSize - Mathf::Abs(offset[axis])) / contentSize) : 1.0f);
    // An event from the bar would come back through the listener and move the content that is
    // being reported.
    bar->SetValueWithoutNotify(NormalizedOf({view_, contentBox_}, axis));
  }
}

void ScrollRect::UpdatePrevData() {
  prevView_ = view_;
  prevContent_ = contentBox_;
  hasPrev_ = true;
}

void ScrollRect::Rebuild(CanvasUpdate executing) {
  if (executing != CanvasUpdate::PostLayout) return;
  UpdateBounds();
  // A zero offset leaves any overstretch out of the bar size.
  UpdateScrollbars({});
  UpdatePrevData();
  // From here until OnDisable, EnsureLayoutHasRebuilt no longer forces the canvases.
  hasRebuiltLayout_ = true;
}

void ScrollRect::OnEnable() {
  if (horizontal_) Listen(horizontalScrollbar_.Get(), 0, true);
  if (vertical_) Listen(verticalScrollbar_.Get(), 1, true);
  CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(*this);
}

// The listeners come off through listened_, so they are found even if the scrollbar fields have
// changed since. Clearing hasRebuiltLayout_ makes the next enabling wait for a new layout.
void ScrollRect::OnDisable() {
  CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(*this);
  Listen(listened_[0].Get(), 0, false);
  Listen(listened_[1].Get(), 1, false);
  hasRebuiltLayout_ = false;
  dragging_ = false;
  scrolling_ = false;
  velocity_ = {};
}

// Empties listened_ without removing the listeners from the bars; that is OnDisable's work and
// needs these references, so it has to come first.
void ScrollRect::ReleaseHeld() {
  onValueChanged_.Clear();
  content_ = {};
  viewport_ = {};
  horizontalScrollbar_ = {};
  verticalScrollbar_ = {};
  listened_[0] = {};
  listened_[1] = {};
  ScriptBehaviour::ReleaseHeld();
}

}  // namespace canvas
