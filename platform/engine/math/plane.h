// platform/engine/math/plane.h
#pragma once
// A plane as a unit normal and the signed distance from the origin: the points p
// with Dot(normal, p) + distance == 0. Plain value, safe on any thread.

#include <string>

#include "platform/engine/math/ray.h"
#include "platform/engine/math/vector.h"

namespace engine {

struct Plane {
  Vector3 normal;
  float distance = 0.0f;

  constexpr Plane() = default;
  // The normal is normalised in every constructor and setter.
  Plane(Vector3 inNormal, Vector3 inPoint) { SetNormalAndPosition(inNormal, inPoint); }
  Plane(Vector3 inNormal, float d) : normal(inNormal.normalized()), distance(d) {}
  Plane(Vector3 a, Vector3 b, Vector3 c) { Set3Points(a, b, c); }

  void SetNormalAndPosition(Vector3 inNormal, Vector3 inPoint) {
    normal = inNormal.normalized();
    distance = -Vector3::Dot(normal, inPoint);
  }
  // Normal along Cross(b - a, c - a); zero for three points on one line.
  void Set3Points(Vector3 a, Vector3 b, Vector3 c) {
    normal = Vector3::Cross(b - a, c - a).normalized();
    distance = -Vector3::Dot(normal, a);
  }

  // Signed: positive on the side the normal points to.
  constexpr float GetDistanceToPoint(Vector3 point) const {
    return Vector3::Dot(normal, point) + distance;
  }
  constexpr bool GetSide(Vector3 point) const { return GetDistanceToPoint(point) > 0.0f; }
  // True when the ray meets the plane ahead of its origin; enter is the distance
  // along the ray (negative when the plane is behind, 0 when the ray runs parallel).
  bool Raycast(const Ray& ray, float& enter) const;
  std::string ToString() const;  // "(normal:(0.00, 1.00, 0.00), distance:-2.00)"
};

}  // namespace engine
