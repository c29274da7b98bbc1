// platform/engine/math/bounds.h
#pragma once
// Axis-aligned box as centre and extents (half the size). Edges count as inside
// for Contains and Intersects. Plain value, safe on any thread.

#include <string>

#include "platform/engine/math/ray.h"
#include "platform/engine/math/vector.h"

namespace engine {

struct Bounds {
  Vector3 center;
  Vector3 extents;

  constexpr Bounds() = default;
  constexpr Bounds(Vector3 center_, Vector3 size) : center(center_), extents(size * 0.5f) {}

  constexpr Vector3 size() const { return extents * 2.0f; }
  void set_size(Vector3 value) { extents = value * 0.5f; }
  constexpr Vector3 min() const { return center - extents; }
  constexpr Vector3 max() const { return center + extents; }
  void set_min(Vector3 value) { SetMinMax(value, max()); }
  void set_max(Vector3 value) { SetMinMax(min(), value); }
  void SetMinMax(Vector3 min, Vector3 max) {
    extents = (max - min) * 0.5f;
    center = min + extents;
  }

  // Grow to hold the point, or the other box.
  void Encapsulate(Vector3 point) { SetMinMax(Vector3::Min(min(), point), Vector3::Max(max(), point)); }
  void Encapsulate(const Bounds& other) {
    Encapsulate(other.center - other.extents);
    Encapsulate(other.center + other.extents);
  }
  // Grow the size by amount on every axis (the extents by half of it).
  void Expand(float amount) { extents += Vector3(amount, amount, amount) * 0.5f; }
  void Expand(Vector3 amount) { extents += amount * 0.5f; }

  bool Contains(Vector3 point) const;
  bool Intersects(const Bounds& other) const;
  // Entry distance along the ray; 0 when the origin is inside. False when the
  // ray misses or the box is behind it.
  bool IntersectRay(const Ray& ray) const {
    float ignored;
    return IntersectRay(ray, ignored);
  }
  bool IntersectRay(const Ray& ray, float& distance) const;
  // The point itself when inside, else the nearest point of the box.
  Vector3 ClosestPoint(Vector3 point) const;
  // Squared distance from the box to the point; 0 inside.
  float SqrDistance(Vector3 point) const;
  std::string ToString() const;  // "Center: (0.00, 0.00, 0.00), Extents: (0.50, 0.50, 0.50)"
};

constexpr bool operator==(const Bounds& a, const Bounds& b) {
  return a.center == b.center && a.extents == b.extents;
}

}  // namespace engine
