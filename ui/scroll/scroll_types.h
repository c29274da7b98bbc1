// ui/scroll/scroll_types.h
#pragma once
// The types both scroll rects share (the canvas UIScrollRect and the widget
// NUIScrollRect name them as their nested Matrix, EventType and ScrollEvent):
//
//   ScrollMatrix     rows 0 and 1 of an affine 4 x 4 matrix: enough to map the
//                    corners and moves of a content into the viewport's plane
//   ScrollEventType  what just happened to a scroll rect (drag, glide, borders,
//                    bounces); the argument of ScrollEvent
//   ScrollValueEvent the normalized position, fired when a rectangle changed
//
// Value types; the events are main thread only.

#include <array>
#include <cstdint>

#include "platform/canvas/scroll_rect.h"
#include "platform/engine/authored_event.h"
#include "platform/engine/enum_info.h"
#include "platform/engine/math/matrix4x4.h"
#include "platform/engine/math/rect.h"
#include "platform/engine/math/vector.h"

namespace orlith {

struct ScrollMatrix {
  float m00 = 0, m01 = 0, m02 = 0, m03 = 0;
  float m10 = 0, m11 = 0, m12 = 0, m13 = 0;

  void Set(const engine::Matrix4x4& m);
  // Rows 0 and 1 of lhs x rhs.
  void SetMultiply(const engine::Matrix4x4& lhs, const engine::Matrix4x4& rhs);
  // Off the identity by at least the float just below 1e-10 (sum of squares).
  bool NotIdentity() const;
  engine::Vector2 MultiplyPoint(engine::Vector2 p) const { return {m00 * p.x + m01 * p.y + m03, m10 * p.x + m11 * p.y + m13}; }
  engine::Vector2 MultiplyPoint(engine::Vector3 p) const {
    return {m00 * p.x + m01 * p.y + m02 * p.z + m03, m10 * p.x + m11 * p.y + m12 * p.z + m13};
  }
  engine::Vector2 MultiplyVector(engine::Vector2 v) const { return {m00 * v.x + m01 * v.y, m10 * v.x + m11 * v.y}; }
  engine::Vector2 MultiplyVector(engine::Vector3 v) const {
    return {m00 * v.x + m01 * v.y + m02 * v.z, m10 * v.x + m11 * v.y + m12 * v.z};
  }
  // The smallest axis-aligned rectangle holding the four mapped corners, each of
  // x, y, width and height below 0.001 in size read as 0.
  engine::Rect CornersToRect(const std::array<engine::Vector3, 4>& corners) const;
};

// 0 when |value| < 0.001, else value.
float ApproximatelyZero(float value);

enum class ScrollEventType : int32_t {
  BeginDrag = 0,
  EndDrag = 1,
  BeginAutoScroll = 2,
  EndAutoScroll = 3,
  ScrollToLeft = 4,
  ScrollToRight = 5,
  ScrollToBottom = 6,
  ScrollToTop = 7,
  ScrollLeaveLeft = 8,
  ScrollLeaveRight = 9,
  ScrollLeaveBottom = 10,
  ScrollLeaveTop = 11,
  BounceLeft = 12,
  BounceRight = 13,
  BounceBottom = 14,
  BounceTop = 15,
};
ENGINE_DECLARE_ENUM(ScrollEventType);

class ScrollEvent : public engine::AuthoredEvent<ScrollEventType> {
  ENGINE_PLAIN(ScrollEvent)
};

using ScrollValueEvent = canvas::ScrollRect::ScrollRectEvent;
using ScrollMovement = canvas::ScrollRect::MovementType;

}  // namespace orlith
