// platform/engine/math/rect.h
#pragma once
// Axis-aligned rectangles: Rect (float32 x, y, width, height; y up) and RectInt.
// x and y are the minimum corner; setting xMin/yMin keeps the opposite edge.
// operator== is exact; Rect::ApproximatelyEqual is the layout code's tolerant test.
// Plain values, safe on any thread.

#include <cstdint>
#include <string>

#include "platform/engine/math/vector.h"

namespace engine {

struct Rect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float width_, float height_)
      : x(x_), y(y_), width(width_), height(height_) {}
  constexpr Rect(Vector2 position, Vector2 size)
      : x(position.x), y(position.y), width(size.x), height(size.y) {}

  static const Rect zero;
  static constexpr Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax) {
    return {xmin, ymin, xmax - xmin, ymax - ymin};
  }

  void Set(float newX, float newY, float newWidth, float newHeight) {
    x = newX; y = newY; width = newWidth; height = newHeight;
  }

  constexpr float xMin() const { return x; }
  constexpr float yMin() const { return y; }
  constexpr float xMax() const { return x + width; }
  constexpr float yMax() const { return y + height; }
  void set_xMin(float value) { float oldMax = xMax(); x = value; width = oldMax - x; }
  void set_yMin(float value) { float oldMax = yMax(); y = value; height = oldMax - y; }
  void set_xMax(float value) { width = value - x; }
  void set_yMax(float value) { height = value - y; }

  constexpr Vector2 position() const { return {x, y}; }
  void set_position(Vector2 value) { x = value.x; y = value.y; }
  constexpr Vector2 size() const { return {width, height}; }
  void set_size(Vector2 value) { width = value.x; height = value.y; }
  constexpr Vector2 center() const { return {x + width / 2.0f, y + height / 2.0f}; }
  constexpr Vector2 min() const { return {xMin(), yMin()}; }
  void set_min(Vector2 value) { set_xMin(value.x); set_yMin(value.y); }
  constexpr Vector2 max() const { return {xMax(), yMax()}; }
  void set_max(Vector2 value) { set_xMax(value.x); set_yMax(value.y); }

  // Minimum edges inside, maximum edges outside. With allowInverse a negative
  // width or height counts as the same area spanned the other way.
  constexpr bool Contains(Vector2 point) const {
    return point.x >= xMin() && point.x < xMax() && point.y >= yMin() && point.y < yMax();
  }
  constexpr bool Contains(Vector3 point) const { return Contains(Vector2(point)); }
  bool Contains(Vector3 point, bool allowInverse) const;
  // True when the interiors share area (touching edges do not overlap).
  constexpr bool Overlaps(const Rect& other) const {
    return other.xMax() > xMin() && other.xMin() < xMax() && other.yMax() > yMin() &&
           other.yMin() < yMax();
  }
  bool Overlaps(const Rect& other, bool allowInverse) const;

  // Sum of squared differences of x, y, width and height below 9.999999e-9.
  static bool ApproximatelyEqual(const Rect& a, const Rect& b);
  std::string ToString() const;  // "(x:1.00, y:2.00, width:3.00, height:4.00)"
};

constexpr bool operator==(const Rect& a, const Rect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

inline constexpr Rect Rect::zero{0.0f, 0.0f, 0.0f, 0.0f};

struct RectInt {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;

  constexpr RectInt() = default;
  constexpr RectInt(int32_t x_, int32_t y_, int32_t width_, int32_t height_)
      : x(x_), y(y_), width(width_), height(height_) {}
  constexpr RectInt(Vector2Int position, Vector2Int size)
      : x(position.x), y(position.y), width(size.x), height(size.y) {}

  // The smaller and the larger of the two edges, so a negative size still reads
  // as a proper span.
  constexpr int32_t xMin() const { return Mathf::Min(x, detail::WrapAdd(x, width)); }
  constexpr int32_t yMin() const { return Mathf::Min(y, detail::WrapAdd(y, height)); }
  constexpr int32_t xMax() const { return Mathf::Max(x, detail::WrapAdd(x, width)); }
  constexpr int32_t yMax() const { return Mathf::Max(y, detail::WrapAdd(y, height)); }
  constexpr Vector2Int position() const { return {x, y}; }
  constexpr Vector2Int size() const { return {width, height}; }
  constexpr Vector2Int min() const { return {xMin(), yMin()}; }
  constexpr Vector2Int max() const { return {xMax(), yMax()}; }
  Vector2 center() const {
    return {static_cast<float>(x) + static_cast<float>(width) / 2.0f,
            static_cast<float>(y) + static_cast<float>(height) / 2.0f};
  }
  void SetMinMax(Vector2Int minPosition, Vector2Int maxPosition) {
    x = minPosition.x;
    y = minPosition.y;
    width = detail::WrapSub(maxPosition.x, x);
    height = detail::WrapSub(maxPosition.y, y);
  }

  constexpr bool Contains(Vector2Int point) const {
    return point.x >= xMin() && point.x < xMax() && point.y >= yMin() && point.y < yMax();
  }
  constexpr bool Overlaps(const RectInt& other) const {
    return other.xMin() < xMax() && other.xMax() > xMin() && other.yMin() < yMax() &&
           other.yMax() > yMin();
  }
  std::string ToString() const;  // "(x:1, y:2, width:3, height:4)"
};

constexpr bool operator==(const RectInt& a, const RectInt& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

}  // namespace engine
