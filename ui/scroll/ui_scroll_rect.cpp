/*
 * Turns canvas pointer, scroll bar and layout callbacks into calls on ScrollModel. A drag runs
 * from OnBeginDrag(), which stores the start point in mDragStartPos, through OnDrag(), which hands
 * over the offset from it, to OnEndDrag(). A changed viewport or bar goes through
 * SetDirtyCaching(), and the laid-out result is taken in Rebuild(). Enabling hooks the bars of the
 * axes that are on, and listened_ records which bar carries the listener.
 */
#include "ui/scroll/ui_scroll_rect.h"

#include <cmath>

#include "platform/canvas/canvas.h"
#include "platform/canvas/layout_rebuilder.h"
#include "platform/engine/math/mathf.h"

namespace orlith {

using engine::Ref;
using engine::Vector2;

ENGINE_DEFINE_TYPE(UIScrollRect, "Orlith.UIScrollRect", "Orlith.UI")

ENGINE_REFLECT(UIScrollRect) {
  using engine::Visibility;
  // Runtime state such as mDragStartPos, mRect and listened_ is not registered here.
  r.Field("horizontal", &UIScrollRect::horizontal);
  r.Field("mHorizontalScrollbar", &UIScrollRect::mHorizontalScrollbar, Visibility::Private);
  r.Field("vertical", &UIScrollRect::vertical);
  r.Field("mVerticalScrollbar", &UIScrollRect::mVerticalScrollbar, Visibility::Private);
  r.Field("movementType", &UIScrollRect::movementType);
  r.Field("elasticity", &UIScrollRect::elasticity);
  r.Field("inertia", &UIScrollRect::inertia);
  r.Field("decelerationRate", &UIScrollRect::decelerationRate);
  r.Field("scrollSensitivity", &UIScrollRect::scrollSensitivity);
  r.Field("mViewport", &UIScrollRect::mViewport, Visibility::Private);
  r.Field("mContent", &UIScrollRect::mContent, Visibility::Private);
  r.Field("border", &UIScrollRect::border);
  r.Field("onValueChanged", &UIScrollRect::onValueChanged);
  r.Field("scrollEvent", &UIScrollRect::scrollEvent);
}

canvas::RectTransform* UIScrollRect::CachedTranform() {
  if (!mRect.Live()) mRect = Ref<canvas::RectTransform>(engine::Cast<canvas::RectTransform>(transform()));
  return mRect.Get();
}

canvas::RectTransform* UIScrollRect::Viewport() {
  if (!mViewport.Live()) mViewport = Ref<canvas::RectTransform>(CachedTranform());
  return mViewport.Get();
}

// An empty handle brings the own rect back, since Viewport() fills an unset mViewport on its next
// read.
void UIScrollRect::set_Viewport(Ref<canvas::RectTransform> viewport) {
  if (viewport == mViewport) return;
  mViewport = std::move(viewport);
  SetDirtyCaching();
}

// Without live content the component counts as inactive, which stops drag and wheel events in
// their handlers. AddToContentPosition() and ContentCorners() need mContent to be live.
bool UIScrollRect::IsActive() const { return mContent.Live() && isActiveAndEnabled(); }

engine::Rect UIScrollRect::ViewportRegion() {
  canvas::RectTransform* view = Viewport();
  return view ? view->rect() : engine::Rect();
}

void UIScrollRect::AddToContentPosition(Vector2 delta) {
  mContent->set_anchoredPosition(mContent->anchoredPosition() + delta);
}

// Forces a canvas update until the first post-layout Rebuild() has set mHasRebuiltLayout. While a
// layout rebuild is running it does nothing, so that pass does not start another one.
void UIScrollRect::EnsureLayoutHasRebuilt() {
  if (mHasRebuiltLayout || canvas::CanvasUpdateRegistry::IsRebuildingLayout()) return;
  canvas::Canvas::ForceUpdateCanvases();
}

void UIScrollRect::SetDirty() {
  if (!IsActive()) return;
  if (canvas::RectTransform* own = CachedTranform()) canvas::LayoutRebuilder::MarkLayoutForRebuild(*own);
}

void UIScrollRect::SetDirtyCaching() {
  if (!IsActive()) return;
  // Registering this element is what gets Rebuild() called to take the new rects; SetDirty() alone
  // only marks the transform for layout.
  canvas::CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(*this);
  SetDirty();
}

void UIScrollRect::SetBar(int axis, Ref<canvas::Scrollbar> bar) {
  Ref<canvas::Scrollbar>& slot = axis == 0 ? mHorizontalScrollbar : mVerticalScrollbar;
  if (slot == bar) return;
  Unlisten(axis);
  slot = std::move(bar);
  // Listen() reads the bar through the slot, so the slot has to be filled first.
  if (AxisOn(axis) && slot.Live()) Listen(axis);
  SetDirtyCaching();
}

void UIScrollRect::Listen(int axis) {
  canvas::Scrollbar* bar = Bar(axis);
  if (!bar || listened_[axis].Get() == bar) return;
  Unlisten(axis);
  bar->onValueChanged().AddListener(this, axis == 0 ? &UIScrollRect::OnHorizontalBar : &UIScrollRect::OnVerticalBar);
  listened_[axis] = Ref<canvas::Scrollbar>(bar);
}

// Works from listened_ and not from the slot, so the listener also comes off a bar that the slot
// no longer names.
void UIScrollRect::Unlisten(int axis) {
  if (canvas::Scrollbar* bar = listened_[axis].Get()) {
    bar->onValueChanged().RemoveListener(this, axis == 0 ? &UIScrollRect::OnHorizontalBar : &UIScrollRect::OnVerticalBar);
  }
  listened_[axis] = {};
}

bool UIScrollRect::PointerInView(const canvas::PointerEventData& e, Vector2& local) {
  canvas::RectTransform* view = Viewport();
  return view && canvas::RectTransformUtility::ScreenPointToLocalPointInRectangle(*view, e.position,
                                                                                  e.pressEventCamera(), local);
}

void UIScrollRect::OnInitializePotentialDrag(canvas::PointerEventData& e) {
  if (e.button != canvas::InputButton::Left) return;
  PointerDown();
}

void UIScrollRect::OnBeginDrag(canvas::PointerEventData& e) {
  if (e.button != canvas::InputButton::Left || !IsActive()) return;
  // A pointer that cannot be mapped into the viewport starts no drag.
  if (!PointerInView(e, mDragStartPos)) return;
  UpdateRect();
  BeginDragHere();
}

void UIScrollRect::OnDrag(canvas::PointerEventData& e) {
  if (e.button != canvas::InputButton::Left || mDragging == 0 || !IsActive()) return;
  Vector2 local;
  if (!PointerInView(e, local)) return;
  // The offset is measured from the start of the drag, not from the previous event: start (10, 20)
  // and pointer (10, 50) give (0, 30), and a further move to (10, 60) gives (0, 40).
  DragBy(local - mDragStartPos);
}

void UIScrollRect::OnEndDrag(canvas::PointerEventData& e) {
  if (e.button != canvas::InputButton::Left || mDragging == 0 || !IsActive()) return;
  ReleaseDrag();
}

void UIScrollRect::OnScroll(canvas::PointerEventData& e) {
  if (SaneSensitivity() == 0 || !IsActive()) return;
  Vector2 d = e.scrollDelta;
  // With one axis on, the larger part of the delta drives it, so a sideways wheel still scrolls a
  // vertical list: (3, 1) becomes (0, 3). On a tie the part of the active axis is kept.
  if (vertical && !horizontal) {
    if (std::fabs(d.x) > std::fabs(d.y)) d.y = d.x;
    d.x = 0;
  }
  if (horizontal && !vertical) {
    if (std::fabs(d.x) < std::fabs(d.y)) d.x = d.y;
    d.y = 0;
  }
  Wheel(d);
}

void UIScrollRect::Rebuild(canvas::CanvasUpdate executing) {
  if (executing != canvas::CanvasUpdate::PostLayout) return;
  TakeLaidOut();
  mHasRebuiltLayout = true;
}

void UIScrollRect::OnEnable() {
  if (horizontal) Listen(0);
  if (vertical) Listen(1);
  canvas::CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(*this);
  SetDirty();
}

void UIScrollRect::OnDisable() {
  canvas::CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(*this);
  // Both axes are unhooked whatever their flags say, as horizontal or vertical may have changed
  // since OnEnable().
  Unlisten(0);
  Unlisten(1);
  mHasRebuiltLayout = false;
  ResetState();
  // Marked directly and not through SetDirty(), whose IsActive() test would drop the request when
  // there is no live content.
  if (canvas::RectTransform* own = CachedTranform()) canvas::LayoutRebuilder::MarkLayoutForRebuild(*own);
}

void UIScrollRect::ReleaseHeld() {
  onValueChanged.Clear();
  scrollEvent.Clear();
  mHorizontalScrollbar = {};
  mVerticalScrollbar = {};
  mViewport = {};
  mContent = {};
  mRect = {};
  listened_[0] = {};
  listened_[1] = {};
  ScriptBehaviour::ReleaseHeld();
}

}  // namespace orlith
