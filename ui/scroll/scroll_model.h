// ui/scroll/scroll_model.h
#pragma once
// ScrollModel: the scrolling model both scroll rects run (the canvas UIScrollRect
// and the widget NUIScrollRect). It holds the public settings, the drag, glide and
// target-move state, the view and content rectangles (in the viewport's local
// space, x right, y up) and the move matrix, and does every step on them: the
// per-frame step, drags, the wheel, jumps, stops, animated moves, the bars and the
// events. A face supplies the scene: its viewport and content, their transforms,
// how the content's position is written, its bars, and (canvas) the layout
// forcing.
//
// Inputs that would poison the position are read sanely: a NaN or negative
// decelerationRate counts as 0 and one above 1 as 1, a NaN elasticity or
// scrollSensitivity as 0; a move through a non-finite matrix is skipped. A target
// move on an axis that does not scroll is applied at once, as smooth time 0 does.
// ScrollTo holds each part within the content's in-bounds positions
// [V.max - C.size, V.min].
//
// Events may run script code; they fire last in each step that fires them. The
// corner scratch is shared by all instances. Main thread only.

#include <array>
#include <cstdint>

#include "platform/engine/math/rect.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/transform.h"
#include "ui/scroll/scroll_types.h"

namespace orlith {

class ScrollModel {
 public:
  using Matrix = ScrollMatrix;
  using EventType = ScrollEventType;
  using Corners = std::array<engine::Vector3, 4>;

  bool horizontal = true;
  bool vertical = true;
  ScrollMovement movementType = ScrollMovement::Elastic;
  float elasticity = 0.1f;  // smooth time of the elastic return, seconds
  bool inertia = true;
  float decelerationRate = 0.135f;  // share of the velocity left after a second
  float scrollSensitivity = 0.1f;   // 0: no wheel
  engine::Vector4 border;           // x left, y bottom, z right, w top; <= 0 none
  ScrollValueEvent onValueChanged;
  ScrollEvent scrollEvent;
  engine::Vector2 velocity;  // viewport units per second; written to start a glide

  virtual ~ScrollModel() = default;

  // How far an overstretch moves the content (0 for a view of no size).
  static float RubberDelta(float overStretching, float viewSize);

  void UpdateRect();
  float GetHorizontalNormalizedPosition() const { return NormalizedOf(0); }
  float GetVerticalNormalizedPosition() const { return NormalizedOf(1); }
  void SetHorizontalNormalizedPosition(float value) { SetNormalizedOn(0, value); }
  void SetVerticalNormalizedPosition(float value) { SetNormalizedOn(1, value); }
  // The correction that brings the content back in bounds after moving it by delta.
  engine::Vector2 CalculateOffset(engine::Vector2 delta) const;
  // Moves the content by a viewport-space delta; true when it moved.
  virtual bool ScrollContent(engine::Vector2 delta);
  void StopAutoScroll();
  void StopScroll(bool clamp);
  // (content xMin - view xMin, content yMax - view yMax).
  engine::Vector2 GetScrollOffset();
  engine::Vector2 GetMaxScrollOffset();
  void ScrollOffset(engine::Vector2 offset, float smoothTime);
  void ScrollTo(engine::Vector2 pos, float smoothTime) { ScrollTo(pos.x, pos.y, smoothTime); }
  void ScrollTo(float x, float y, float smoothTime);
  void ScrollNormalized(engine::Vector2 pos, float smoothTime) { ScrollNormalized(pos.x, pos.y, smoothTime); }
  void ScrollNormalized(float x, float y, float smoothTime);
  void ScrollToBottom(float smoothTime);
  void ScrollToTop(float smoothTime);
  void ScrollToLeft(float smoothTime);
  void ScrollToRight(float smoothTime);
  void ScrollToTopLeft(float smoothTime);
  void ScrollToTopRight(float smoothTime);
  void ScrollToBottomLeft(float smoothTime);
  void ScrollToBottomRight(float smoothTime);

  float horizontalNormalizedPosition();
  void set_horizontalNormalizedPosition(float value) { SetHorizontalNormalizedPosition(value); }
  float verticalNormalizedPosition();
  void set_verticalNormalizedPosition(float value) { SetVerticalNormalizedPosition(value); }
  engine::Vector2 normalizedPosition();
  void set_normalizedPosition(engine::Vector2 n);
  engine::Rect ViewRect() const { return mViewRect; }
  engine::Rect ContentRect() const { return mContentRect; }
  bool IsDragging() const { return mDragging != 0; }
  bool IsAutoScrolling() const { return mAutoScrolling && mDragging == 0; }
  bool IsTargetMove() const { return mTargetMove.x != 0 || mTargetMove.y != 0; }
  bool IsLeftBorder() const { return (mEventMask & 0x10) != 0; }
  bool IsRightBorder() const { return (mEventMask & 0x20) != 0; }
  bool IsBottomBorder() const { return (mEventMask & 0x40) != 0; }
  bool IsTopBorder() const { return (mEventMask & 0x80) != 0; }
  const Matrix& moveMatrix() const { return mMoveMatrix; }
  // The content's transform (null without content) and the viewport's.
  engine::Transform* contentTransform() const { return HasContent() ? ContentTransform() : nullptr; }
  engine::Transform* viewportTransform() { return ViewportTransform(); }
  bool moveMatrixEnabled() const { return mMoveMatrixEnabled; }

 protected:
  // What the face supplies.
  virtual bool HasContent() const = 0;
  // Content set and the component active and enabled.
  virtual bool IsActive() const = 0;
  // The viewport's region in its own space (x, y of the minimum corner, size).
  virtual engine::Rect ViewportRegion() = 0;
  virtual engine::Transform* ViewportTransform() = 0;
  virtual engine::Transform* ContentTransform() const = 0;
  // The content's four corners in its own space.
  virtual Corners ContentCorners() const = 0;
  // Normalized 0..1; the content rectangle is widened about it.
  virtual engine::Vector2 ContentPivot() const = 0;
  // Adds a move (already in the content's stored space) to its position.
  virtual void AddToContentPosition(engine::Vector2 delta) = 0;
  virtual void EnsureLayoutHasRebuilt() {}
  virtual bool HasBar(int axis) const = 0;
  // Set without notifying: the bar's own listener would jump overscrolled content back.
  virtual void SetBarSize(int axis, float size) = 0;
  virtual void SetBarValue(int axis, float value) = 0;

  // Steps the faces call.
  // A press: the glide, the target moves and automatic scrolling stop.
  void PointerDown();
  // The drag begins with the content where it is now.
  void BeginDragHere();
  // The pointer moved by `moved` (viewport space) since the drag began.
  void DragBy(engine::Vector2 moved);
  // Ends a begun drag (EndDrag); a mere press ends silently.
  void ReleaseDrag();
  // A wheel step already mapped to the scrolling axes.
  void Wheel(engine::Vector2 d);
  void LateStep();
  // The rectangles as laid out, taken without reporting.
  void TakeLaidOut();
  void ResetState();
  void Fire(EventType type) { scrollEvent.Invoke(type); }
  bool AxisOn(int axis) const { return axis == 0 ? horizontal : vertical; }
  float SaneSensitivity() const;

  engine::Vector2 mContentDragPos;
  int32_t mEventMask = 0;
  int32_t mDragging = 0;  // 0 idle, 1 pressed, 2 dragging
  bool mAutoScrolling = false;
  bool mWheelMove = false;
  engine::Vector4 mTargetMove;  // x, y smooth times (0 none), z, w targets
  engine::Rect mViewRect, mViewLastRect;
  engine::Rect mContentRect, mContentLastRect;
  Matrix mMoveMatrix;
  bool mMoveMatrixEnabled = false;

 private:
  float NormalizedOf(int axis) const;
  void SetNormalizedOn(int axis, float value);
  float UpdateDump(int axis, float pos, float offset, float dt);
  void UpdateScrollbars(engine::Vector2 offset);
  void ProcessBoundary(engine::Vector2 offset);
  void StartTargetMove(int axis, float smoothTime, float target);
  // A move of more than 0.01 on a scrolling axis becomes a target move (true); else
  // the axis stops and the caller moves it at once.
  bool AnimateAxis(int axis, float from, float to, float smoothTime);
  // The internal move of the content's minimum corner to (x, y); NaN keeps an axis.
  void MoveTo(float x, float y, float smoothTime);

  static Corners _CacheCorners;
};

}  // namespace orlith
