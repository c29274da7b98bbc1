/*
 * Supplies the matrix and rounding helpers of the scroll rects and registers the event names for
 * reflection. A caller fills a ScrollMatrix with Set() or SetMultiply() and then maps points,
 * vectors or four corners through it. Only two rows are stored, so mapped results are 2D and no
 * perspective divide takes place.
 */
#include "ui/scroll/scroll_types.h"

#include <algorithm>
#include <cmath>

namespace orlith {

ENGINE_DEFINE_ENUM(ScrollEventType, "UIScrollRect.EventType", "Orlith.UI", {"BeginDrag", ScrollEventType::BeginDrag},
                   {"EndDrag", ScrollEventType::EndDrag}, {"BeginAutoScroll", ScrollEventType::BeginAutoScroll},
                   {"EndAutoScroll", ScrollEventType::EndAutoScroll}, {"ScrollToLeft", ScrollEventType::ScrollToLeft},
                   {"ScrollToRight", ScrollEventType::ScrollToRight},
                   {"ScrollToBottom", ScrollEventType::ScrollToBottom}, {"ScrollToTop", ScrollEventType::ScrollToTop},
                   {"ScrollLeaveLeft", ScrollEventType::ScrollLeaveLeft},
                   {"ScrollLeaveRight", ScrollEventType::ScrollLeaveRight},
                   {"ScrollLeaveBottom", ScrollEventType::ScrollLeaveBottom},
                   {"ScrollLeaveTop", ScrollEventType::ScrollLeaveTop}, {"BounceLeft", ScrollEventType::BounceLeft},
                   {"BounceRight", ScrollEventType::BounceRight}, {"BounceBottom", ScrollEventType::BounceBottom},
                   {"BounceTop", ScrollEventType::BounceTop})

ENGINE_REFLECT_AUTHORED_EVENT(ScrollEvent, "UIScrollRect.ScrollEvent", "Orlith.UI")

void ScrollMatrix::Set(const engine::Matrix4x4& m) {
  m00 = m.m00, m01 = m.m01, m02 = m.m02, m03 = m.m03;
  m10 = m.m10, m11 = m.m11, m12 = m.m12, m13 = m.m13;
}

// All four rows of rhs are read although two are stored, because its last row brings in the
// translation of lhs. With lhs moving x by 10 and rhs by 5, m03 is 1 * 5 + 10 * 1 = 15.
void ScrollMatrix::SetMultiply(const engine::Matrix4x4& lhs, const engine::Matrix4x4& rhs) {
  auto at = [&](int row, int col) {
    return lhs(row, 0) * rhs(0, col) + lhs(row, 1) * rhs(1, col) + lhs(row, 2) * rhs(2, col) +
           lhs(row, 3) * rhs(3, col);
  };
  m00 = at(0, 0), m01 = at(0, 1), m02 = at(0, 2), m03 = at(0, 3);
  m10 = at(1, 0), m11 = at(1, 1), m12 = at(1, 2), m13 = at(1, 3);
}

bool ScrollMatrix::NotIdentity() const {
  // A move of 0.00002 in m03 alone gives 4e-10 and counts, while 0.000005 gives 2.5e-11 and does
  // not.
  const float off = (m00 - 1) * (m00 - 1) + m01 * m01 + m02 * m02 + m03 * m03 + m10 * m10 + (m11 - 1) * (m11 - 1) +
                    m12 * m12 + m13 * m13;
  return off >= 9.9999994e-11f;
}

engine::Rect ScrollMatrix::CornersToRect(const std::array<engine::Vector3, 4>& corners) const {
  engine::Vector2 lo = MultiplyPoint(corners[0]), hi = lo;
  for (size_t i = 1; i < corners.size(); ++i) {
    const engine::Vector2 p = MultiplyPoint(corners[i]);
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  // Width and height come from the unrounded lo: lo.x 0.0004 and hi.x 100 give x 0 and width
  // 99.9996.
  return {ApproximatelyZero(lo.x), ApproximatelyZero(lo.y), ApproximatelyZero(hi.x - lo.x),
          ApproximatelyZero(hi.y - lo.y)};
}

float ApproximatelyZero(float value) { return std::fabs(value) < 0.001f ? 0.0f : value; }

}  // namespace orlith
