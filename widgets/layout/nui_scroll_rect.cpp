/*
 * Ties ScrollModel to toolkit rects, scroll bars and the current pointer. A press fixes a plane in
 * the world, the first drag marks a start point on it, and later drags hand the model the whole
 * path from that start in the viewport's space. Bar changes reach the model through one entry per
 * axis, tracked apart from the bar fields so that it comes off the right bar. The second component
 * keeps a target scroll rect and passes the pointer messages on to it, looking for the target
 * again on enable and after a release.
 */
#include "widgets/layout/nui_scroll_rect.h"

#include <utility>

#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"
#include "platform/toolkit/current_input.h"
#include "platform/toolkit/input/event_camera.h"
#include "platform/toolkit/widget.h"

namespace orlith {

using engine::Ref;
using engine::Vector2;
using engine::Vector3;

ENGINE_DEFINE_TYPE(NUIScrollRect, "NUIScrollRect", "Orlith.Widgets")
ENGINE_DEFINE_TYPE(NUIDragScrollRect, "NUIDragScrollRect", "Orlith.Widgets")

ENGINE_REFLECT(NUIScrollRect) {
  using engine::Visibility;
  using C = NUIScrollRect;
  using M = ScrollModel;
  r.Field("horizontal", &C::horizontal);
  r.Field("mHorizontalScrollbar", &C::mHorizontalScrollbar, Visibility::Private);
  r.Field("vertical", &C::vertical);
  r.Field("mVerticalScrollbar", &C::mVerticalScrollbar, Visibility::Private);
  r.Field("movementType", &C::movementType);
  r.Field("elasticity", &C::elasticity);
  r.Field("inertia", &C::inertia);
  r.Field("decelerationRate", &C::decelerationRate);
  r.Field("scrollSensitivity", &C::scrollSensitivity);
  r.Field("mViewport", &C::mViewport, Visibility::Private);
  r.Field("mContent", &C::mContent, Visibility::Private);
  r.Field("border", &C::border);
  // Scripts reach the two events through listeners of their own (the class step).
  r.Field("onValueChanged", &C::onValueChanged, Visibility::Private);
  r.Field("scrollEvent", &C::scrollEvent, Visibility::Private);
  r.Field("velocity", &C::velocity);

  // The event camera's messages.
  r.Method("OnPress", &C::OnPress);
  r.Method("OnDrag", &C::OnDrag);
  r.Method("OnScroll", &C::OnScroll);
  r.Method("Drag", &C::Drag);
  r.Method("IsActive", &C::IsActive);
  r.Method("UpdateRect", &M::UpdateRect);
  r.Method("StopAutoScroll", &M::StopAutoScroll);
  r.Method("StopScroll", &M::StopScroll);
  r.Method("GetScrollOffset", &M::GetScrollOffset);
  r.Method("GetMaxScrollOffset", &M::GetMaxScrollOffset);
  r.Method("ScrollOffset", &M::ScrollOffset);
  // Both overloads go in under one name; the cast picks which one, since &M::ScrollTo alone would
  // be ambiguous.
  r.Method("ScrollTo", static_cast<void (M::*)(Vector2, float)>(&M::ScrollTo));
  r.Method("ScrollTo", static_cast<void (M::*)(float, float, float)>(&M::ScrollTo));
  r.Method("ScrollNormalized", static_cast<void (M::*)(Vector2, float)>(&M::ScrollNormalized));
  r.Method("ScrollNormalized", static_cast<void (M::*)(float, float, float)>(&M::ScrollNormalized));
  r.Method("ScrollToBottom", &M::ScrollToBottom);
  r.Method("ScrollToTop", &M::ScrollToTop);
  r.Method("ScrollToLeft", &M::ScrollToLeft);
  r.Method("ScrollToRight", &M::ScrollToRight);
  r.Method("ScrollToTopLeft", &M::ScrollToTopLeft);
  r.Method("ScrollToTopRight", &M::ScrollToTopRight);
  r.Method("ScrollToBottomLeft", &M::ScrollToBottomLeft);
  r.Method("ScrollToBottomRight", &M::ScrollToBottomRight);

  r.Property("Content", &C::Content, &C::set_Content);
  // Setting the property goes through SetBar, which also moves the change entry to the new bar;
  // the reflected field above names the member itself.
  r.Property("HorizontalScrollbar", &C::HorizontalScrollbar, &C::set_HorizontalScrollbar);
  r.Property("VerticalScrollbar", &C::VerticalScrollbar, &C::set_VerticalScrollbar);
  r.Property("HorizontalNormalizedPosition", &M::horizontalNormalizedPosition, &M::set_horizontalNormalizedPosition);
  r.Property("VerticalNormalizedPosition", &M::verticalNormalizedPosition, &M::set_verticalNormalizedPosition);
  r.Property("NormalizedPosition", &M::normalizedPosition, &M::set_normalizedPosition);
  r.Property("CachedTranform", &C::CachedTranform);
  r.Property("Viewport", &C::Viewport);
  r.Property("ViewRect", &M::ViewRect);
  r.Property("ContentRect", &M::ContentRect);
  r.Property("IsDragging", &M::IsDragging);
  r.Property("IsAutoScrolling", &M::IsAutoScrolling);
  r.Property("IsTargetMove", &M::IsTargetMove);
  r.Property("IsLeftBorder", &M::IsLeftBorder);
  r.Property("IsRightBorder", &M::IsRightBorder);
  r.Property("IsBottomBorder", &M::IsBottomBorder);
  r.Property("IsTopBorder", &M::IsTopBorder);
}

ENGINE_REFLECT(NUIDragScrollRect) {
  r.Field("scrollRect", &NUIDragScrollRect::scrollRect);
  r.Method("OnPress", &NUIDragScrollRect::OnPress);
  r.Method("OnDrag", &NUIDragScrollRect::OnDrag);
  r.Method("OnScroll", &NUIDragScrollRect::OnScroll);
}

// ---- NUIScrollRect

engine::Transform* NUIScrollRect::CachedTranform() {
  // Looked up again once the held transform is no longer live.
  if (!mTrans.Live()) mTrans = Ref<engine::Transform>(transform());
  return mTrans.Get();
}

// What is found or added is kept in mViewport, so the search runs again only after that rect has
// died. The call can therefore add a component to the object, even when it is only asked for a
// region.
toolkit::RectBase* NUIScrollRect::Viewport() {
  if (mViewport.Live()) return mViewport.Get();
  mViewport = gameObject()->GetComponent<toolkit::RectBase>();
  if (!mViewport.Live()) mViewport = gameObject()->AddComponent<toolkit::Widget>();
  return mViewport.Get();
}

// Gate for press, drag and wheel: past it, mContent can be dereferenced without a further check.
bool NUIScrollRect::IsActive() const { return mContent.Live() && isActiveAndEnabled(); }

engine::Rect NUIScrollRect::ViewportRegion() {
  toolkit::RectBase* view = Viewport();
  return view ? view->localRegion() : engine::Rect();
}

engine::Transform* NUIScrollRect::ViewportTransform() {
  toolkit::RectBase* view = Viewport();
  return view ? view->transform() : transform();
}

// A content rect that is not a Widget counts as having the default pivot.
Vector2 NUIScrollRect::ContentPivot() const {
  const auto* widget = engine::Cast<toolkit::Widget>(mContent.Get());
  return widget ? widget->pivotOffset() : Vector2();
}

// Needs live content, as mContent is not tested here. The delta is in the space of the content's
// parent, and the local z stays as it was.
void NUIScrollRect::AddToContentPosition(Vector2 delta) {
  engine::Transform* t = mContent->transform();
  t->set_localPosition(t->localPosition() + Vector3(delta.x, delta.y, 0));
}

// Setting the same bar again returns early and keeps its entry. Otherwise the slot must be filled
// before Listen, which reads the bar from it.
void NUIScrollRect::SetBar(int axis, Ref<toolkit::Scrollbar> bar) {
  Ref<toolkit::Scrollbar>& slot = axis == 0 ? mHorizontalScrollbar : mVerticalScrollbar;
  if (slot == bar) return;
  Unlisten(axis);
  slot = std::move(bar);
  if (AxisOn(axis)) Listen(axis);
}

void NUIScrollRect::Listen(int axis) {
  toolkit::Scrollbar* bar = Bar(axis);
  int& id = axis == 0 ? mHorizontalScrollbarChanged : mVerticalScrollbarChanged;
  // Being listed is not enough: the entry must still be on that bar, so one that has been removed
  // there is added again.
  if (!bar || (listened_[axis].Get() == bar && bar->HasOnChange(id))) return;
  Unlisten(axis);
  // The callback holds a Ref instead of a bare this, so a bar that outlives the scroll rect finds
  // nothing to call.
  id = bar->AddOnChange([self = Ref<NUIScrollRect>(this), axis] {
    if (NUIScrollRect* s = self.Get()) axis == 0 ? s->OnHorizontalScrollbarChanged() : s->OnVerticalScrollbarChanged();
  });
  listened_[axis] = Ref<toolkit::Scrollbar>(bar);
}

void NUIScrollRect::Unlisten(int axis) {
  int& id = axis == 0 ? mHorizontalScrollbarChanged : mVerticalScrollbarChanged;
  // Works on the bar that got the entry, not on the current slot, which may already name another
  // one. The id keeps its old value, but Listen trusts it only together with a matching listened_
  // bar.
  if (toolkit::Scrollbar* bar = listened_[axis].Get()) bar->RemoveOnChange(id);
  listened_[axis] = {};
}

// The model writes its position back with SetValueWithoutNotify, so a bar change does not come
// round to this handler again.
void NUIScrollRect::OnHorizontalScrollbarChanged() {
  if (toolkit::Scrollbar* bar = Bar(0)) SetHorizontalNormalizedPosition(bar->value());
}

void NUIScrollRect::OnVerticalScrollbarChanged() {
  if (toolkit::Scrollbar* bar = Bar(1)) SetVerticalNormalizedPosition(bar->value());
}

bool NUIScrollRect::ControllerScheme() {
  return toolkit::EventCamera::currentScheme() == toolkit::ControlScheme::Controller;
}

void NUIScrollRect::OnPress(bool pressed) {
  // The middle test drops repeats: a second press while mDragging is 1 or 2, and a release while
  // it is 0.
  if (ControllerScheme() || (mDragging != 0) == pressed || !IsActive()) return;
  if (!pressed) {
    ReleaseDrag();
    return;
  }
  // The normal is the viewport's local -z turned into world space, so the plane tilts with the
  // viewport.
  mPlane.SetNormalAndPosition(ViewportTransform()->rotation() * Vector3(0, 0, -1), toolkit::CurrentInput::lastHit.point);
  mDragging = 1;
  PointerDown();
}

void NUIScrollRect::Drag() {
  if (mDragging == 0 || ControllerScheme() || !IsActive()) return;
  engine::Camera* camera = toolkit::CurrentInput::camera;
  toolkit::Touch* touch = toolkit::CurrentInput::touch;
  if (!camera || !touch) return;
  const engine::Ray ray = camera->ScreenPointToRay({touch->pos.x, touch->pos.y, 0});
  float t = 0;
  if (!mPlane.Raycast(ray, t)) return;  // parallel to the plane, or behind the camera
  const Vector3 hit = ray.GetPoint(t);
  UpdateRect();
  // The start is where the first drag meets the plane, not where the press did. The distance
  // covered in between is never applied, so the content does not jump when the drag begins.
  if (mDragging == 1) {
    mDragStartPos = hit;
    BeginDragHere();
    return;
  }
  // This is the full offset since the drag began, not the step since the last call. In an
  // unrotated, unscaled viewport with the start at x = 10, hits at 12 and then 15 give 2 and then
  // 5. Passing steps instead would break what DragBy is given here.
  const Vector3 local = ViewportTransform()->InverseTransformVector(hit - mDragStartPos);
  DragBy({local.x, local.y});
}

void NUIScrollRect::OnScroll(float delta) {
  if (SaneSensitivity() == 0 || !IsActive()) return;
  // An axis is zeroed only when the other one scrolls alone. With just vertical on, a delta of 0.1
  // becomes (0, 0.1); with both on it becomes (0.1, 0.1).
  const float dx = (vertical && !horizontal) ? 0.0f : delta;
  const float dy = (horizontal && !vertical) ? 0.0f : delta;
  Wheel({dx, dy});
}

void NUIScrollRect::OnEnable() {
  if (horizontal) Listen(0);
  if (vertical) Listen(1);
}

// Both axes are released whatever the flags say now, since horizontal or vertical may have been
// switched off after the entry went on. Unlisten does nothing for an axis without one.
void NUIScrollRect::OnDisable() {
  Unlisten(0);
  Unlisten(1);
  ResetState();
}

void NUIScrollRect::ReleaseHeld() {
  onValueChanged.Clear();
  scrollEvent.Clear();
  luaValueListeners.Clear();
  luaScrollListeners.Clear();
  mHorizontalScrollbar = {};
  mVerticalScrollbar = {};
  mViewport = {};
  mContent = {};
  mTrans = {};
  listened_[0] = {};
  listened_[1] = {};
  ScriptBehaviour::ReleaseHeld();
}

// ---- NUIDragScrollRect

NUIScrollRect* NUIDragScrollRect::Nearest() const { return gameObject()->GetComponentInParent<NUIScrollRect>().Get(); }

// An empty or self-found target is replaced by the nearest scroll rect, which may be null. A
// target set by hand stays if it differs from the nearest one; if it is the same, it counts as
// self-found and follows the object to a new parent later. mScroll ends up equal to scrollRect in
// each case, which OnPress relies on to notice a change from outside.
void NUIDragScrollRect::FindScrollRect() {
  NUIScrollRect* found = Nearest();
  if (!scrollRect.Live() || (mAutoFind && found != scrollRect.Get())) {
    scrollRect = Ref<NUIScrollRect>(found);
    mAutoFind = true;
  } else if (scrollRect.Get() == found) {
    mAutoFind = true;
  }
  mScroll = scrollRect;
}

void NUIDragScrollRect::Start() {
  // Until this is set OnEnable does not search, which leaves the first search to Start.
  mStarted = true;
  FindScrollRect();
}

void NUIDragScrollRect::OnEnable() {
  mTrans = Ref<engine::Transform>(transform());
  // The object may have moved to another parent while disabled, so a self-found target is looked
  // up again. A hand-set one is revisited only when mScroll is empty or dead.
  if (mStarted && (mAutoFind || !mScroll.Live())) FindScrollRect();
}

void NUIDragScrollRect::OnPress(bool pressed) {
  // Recorded even when nothing is forwarded; OnDisable reads it to know whether a release is owed.
  mPressed = pressed;
  if (mAutoFind && mScroll != scrollRect) {
    mScroll = scrollRect;  // a script chose the target
    mAutoFind = false;
  }
  if (!Forwarding()) return;
  scrollRect->OnPress(pressed);
  // Searching only after the release lets the same scroll rect get both the press and its release,
  // even if the item changed parent during the drag.
  if (!pressed && mAutoFind) {
    scrollRect = Ref<NUIScrollRect>(Nearest());
    mScroll = scrollRect;
  }
}

void NUIDragScrollRect::OnDrag(Vector2 delta) {
  (void)delta;
  // The delta is not needed, as Drag reads the touch position itself.
  if (Forwarding()) scrollRect->Drag();
}

void NUIDragScrollRect::OnScroll(float delta) {
  if (Forwarding()) scrollRect->OnScroll(delta);
}

void NUIDragScrollRect::OnDisable() {
  // Once disabled, Forwarding is false and a later release would not get through, so the scroll
  // rect would stay pressed. The release is sent from here instead, to the target last
  // synchronised in mScroll.
  if (mPressed && mScroll.Live()) {
    mScroll->OnPress(false);
    mScroll = {};
    mPressed = false;
  }
}

void NUIDragScrollRect::ReleaseHeld() {
  scrollRect = {};
  mScroll = {};
  mTrans = {};
  ScriptBehaviour::ReleaseHeld();
}

}  // namespace orlith
