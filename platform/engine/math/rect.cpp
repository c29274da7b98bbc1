// platform/engine/math/rect.cpp
#include "platform/engine/math/rect.h"

#include <fmt/format.h>

namespace engine {

namespace {

// The same area with non-negative width and height.
Rect OrderMinMax(Rect r) {
  if (r.xMin() > r.xMax()) {
    float oldMin = r.xMin();
    // set_xMin holds the right edge and overwrites x, so the old minimum must be saved first. With
    // x = 5 and width = -3, this gives x = 2 and width = 0, then set_xMax(5) makes the width 3.
    r.set_xMin(r.xMax());
    r.set_xMax(oldMin);
  }
  if (r.yMin() > r.yMax()) {
    float oldMin = r.yMin();
    r.set_yMin(r.yMax());
    r.set_yMax(oldMin);
  }
  return r;
}

}  // namespace

bool Rect::Contains(Vector3 point, bool allowInverse) const {
  if (!allowInverse) return Contains(point);
  // The edge at x stays inside even when the width is negative: x = 5 with width = -3 accepts 5
  // but not 2. A zero width contains nothing.
  bool xAxis = (width < 0.0f && point.x <= xMin() && point.x > xMax()) ||
               (width >= 0.0f && point.x >= xMin() && point.x < xMax());
  bool yAxis = (height < 0.0f && point.y <= yMin() && point.y > yMax()) ||
               (height >= 0.0f && point.y >= yMin() && point.y < yMax());
  return xAxis && yAxis;
}

bool Rect::Overlaps(const Rect& other, bool allowInverse) const {
  if (!allowInverse) return Overlaps(other);
  // The plain test presumes min <= max on both axes, so both rectangles are ordered first, as
  // copies.
  return OrderMinMax(*this).Overlaps(OrderMinMax(other));
}

bool Rect::ApproximatelyEqual(const Rect& a, const Rect& b) {
  float dx = a.x - b.x, dy = a.y - b.y, dw = a.width - b.width, dh = a.height - b.height;
  // A single field may differ by just under 0.0001; a NaN in any field makes the result false.
  return dx * dx + dy * dy + dw * dw + dh * dh < 9.999999e-9f;
}

std::string Rect::ToString() const {
  return fmt::format("(x:{:.2f}, y:{:.2f}, width:{:.2f}, height:{:.2f})", x, y, width, height);
}

std::string RectInt::ToString() const {
  return fmt::format("(x:{}, y:{}, width:{}, height:{})", x, y, width, height);
}

}  // namespace engine
