// widgets/layout/nui_scroll_rect.h
#pragma once
// NUIScrollRect: the widget-toolkit face of ScrollModel. The content is a toolkit
// rect moved by its transform's local x and y; the viewport is a toolkit rect (its
// own, or a plain widget added when it has none). Pointer input comes from the
// event camera (OnPress, OnDrag, OnScroll) or from NUIDragScrollRect and scripts:
//
//   press    the drag plane is the viewport's plane through the last hit point;
//            the glide and target moves stop (state 1, pressed)
//   drag     the first one only records where it began and fires BeginDrag
//            (state 2); later ones move the content by the pointer's path on
//            the plane, so a tilted viewport keeps the content under the pointer
//   release  EndDrag when a drag had begun; a mere press ends silently
//   wheel    one value moves every scrolling axis alike
//
// The controller scheme ignores pointer input. While pressed the velocity follows
// the content and bounce events wait. Bars are toolkit scroll bars, set without
// notifying; their change entries go on once and come off when disabled, which
// fires nothing. Main thread only.
//
// NUIDragScrollRect forwards press, drag and wheel from an object under a scroll
// rect (a list item with its collider) to the nearest NUIScrollRect above it,
// found again after a release while it was found by itself.

#include <cstdint>

#include "platform/engine/behaviour.h"
#include "platform/engine/math/plane.h"
#include "platform/toolkit/rect_base.h"
#include "platform/toolkit/scroll/progress_bar.h"
#include "ui/scroll/scroll_model.h"
#include "widgets/layout/lua_event_listeners.h"

namespace orlith {

class NUIScrollRect : public engine::ScriptBehaviour, public ScrollModel {
  ENGINE_SCRIPT(NUIScrollRect, engine::ScriptBehaviour)

 public:
  NUIScrollRect() = default;

  engine::Transform* CachedTranform();
  // The set viewport, else the object's own rect, else a plain widget added to it.
  toolkit::RectBase* Viewport();
  engine::Ref<toolkit::RectBase> Content() const { return mContent; }
  void set_Content(engine::Ref<toolkit::RectBase> content) { mContent = std::move(content); }
  engine::Ref<toolkit::Scrollbar> HorizontalScrollbar() const { return mHorizontalScrollbar; }
  void set_HorizontalScrollbar(engine::Ref<toolkit::Scrollbar> bar) { SetBar(0, std::move(bar)); }
  engine::Ref<toolkit::Scrollbar> VerticalScrollbar() const { return mVerticalScrollbar; }
  void set_VerticalScrollbar(engine::Ref<toolkit::Scrollbar> bar) { SetBar(1, std::move(bar)); }
  void OnHorizontalScrollbarChanged();
  void OnVerticalScrollbarChanged();

  bool IsActive() const override;
  void OnPress(bool pressed);
  void Drag();
  void OnDrag(engine::Vector2 delta) {
    (void)delta;
    Drag();
  }
  void OnScroll(float delta);

  // The script functions listening to onValueChanged and scrollEvent.
  // Rows of the delegate factory with the events' signatures: void(Vector2) and
  // void(int).
  LuaEventCallback<"toolkit_InputHooks_MoveEvent", engine::Vector2> luaValueListeners;
  LuaEventCallback<"Action_int", ScrollEventType> luaScrollListeners;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override { LateStep(); }
  void ReleaseHeld() override;

  bool HasContent() const override { return mContent.Live(); }
  engine::Rect ViewportRegion() override;
  engine::Transform* ViewportTransform() override;
  engine::Transform* ContentTransform() const override { return mContent->transform(); }
  Corners ContentCorners() const override { return mContent->localCorners(); }
  engine::Vector2 ContentPivot() const override;
  void AddToContentPosition(engine::Vector2 delta) override;
  bool HasBar(int axis) const override { return Bar(axis) != nullptr; }
  void SetBarSize(int axis, float size) override { Bar(axis)->SetBarSizeWithoutNotify(size); }
  void SetBarValue(int axis, float value) override { Bar(axis)->SetValueWithoutNotify(value); }

 private:
  toolkit::Scrollbar* Bar(int axis) const { return (axis == 0 ? mHorizontalScrollbar : mVerticalScrollbar).Get(); }
  void SetBar(int axis, engine::Ref<toolkit::Scrollbar> bar);
  // The bar's change entry goes on once: a second one would move the content twice.
  void Listen(int axis);
  void Unlisten(int axis);
  static bool ControllerScheme();

  engine::Ref<toolkit::Scrollbar> mHorizontalScrollbar;
  engine::Ref<toolkit::Scrollbar> mVerticalScrollbar;
  engine::Ref<toolkit::RectBase> mViewport;
  engine::Ref<toolkit::RectBase> mContent;
  engine::Vector3 mDragStartPos;
  engine::Ref<engine::Transform> mTrans;
  // The bars' change entries (0: none yet) and the bars they are on.
  int mHorizontalScrollbarChanged = 0;
  int mVerticalScrollbarChanged = 0;
  engine::Ref<toolkit::Scrollbar> listened_[2];
  engine::Plane mPlane;
};

class NUIDragScrollRect : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(NUIDragScrollRect, engine::ScriptBehaviour)

 public:
  NUIDragScrollRect() = default;

  engine::Ref<NUIScrollRect> scrollRect;

  void FindScrollRect();
  void OnPress(bool pressed);
  void OnDrag(engine::Vector2 delta);
  void OnScroll(float delta);

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void ReleaseHeld() override;

 private:
  NUIScrollRect* Nearest() const;
  bool Forwarding() const { return scrollRect.Live() && isActiveAndEnabled(); }

  engine::Ref<engine::Transform> mTrans;
  engine::Ref<NUIScrollRect> mScroll;
  bool mAutoFind = false;
  bool mStarted = false;
  bool mPressed = false;
};

}  // namespace orlith
