// platform/engine/math/geometry.cpp
// Rays, planes and boxes: the small geometric queries.
#include <fmt/format.h>

#include <cmath>
#include <utility>

#include "platform/engine/math/bounds.h"
#include "platform/engine/math/plane.h"
#include "platform/engine/math/ray.h"

namespace engine {

// Answers ray, plane and box queries and formats these shapes as text. The box tests work from the
// min and max corners, derived from centre and extents on each call, and SqrDistance builds on
// ClosestPoint.
std::string Ray::ToString() const {
  return fmt::format("Origin: {}, Dir: {}", origin_.ToString(), direction_.ToString());
}

// Solves Dot(origin + t * direction, normal) + distance = 0 for t. With normal (0, 1, 0), distance
// 0, an origin at y = 5 and direction (0, -1, 0), along is -1 and toPlane is -5, so enter is 5.
bool Plane::Raycast(const Ray& ray, float& enter) const {
  float along = Vector3::Dot(ray.direction(), normal);
  float toPlane = -Vector3::Dot(ray.origin(), normal) - distance;
  // A ray nearly parallel to the plane reports no hit, even when its origin lies in the plane.
  if (Mathf::Approximately(along, 0.0f)) {
    enter = 0.0f;
    return false;
  }
  enter = toPlane / along;
  // When the plane is behind the origin the result is false, but enter still holds the negative
  // distance.
  return enter > 0.0f;
}

std::string Plane::ToString() const {
  return fmt::format("(normal:{}, distance:{:.2f})", normal.ToString(), distance);
}

bool Bounds::Contains(Vector3 point) const {
  Vector3 lo = min(), hi = max();
  return point.x >= lo.x && point.x <= hi.x && point.y >= lo.y && point.y <= hi.y &&
         point.z >= lo.z && point.z <= hi.z;
}

// Boxes overlap only if their ranges overlap on all three axes; one gap is enough to separate
// them.
bool Bounds::Intersects(const Bounds& other) const {
  Vector3 lo = min(), hi = max(), otherLo = other.min(), otherHi = other.max();
  return lo.x <= otherHi.x && hi.x >= otherLo.x && lo.y <= otherHi.y && hi.y >= otherLo.y &&
         lo.z <= otherHi.z && hi.z >= otherLo.z;
}

bool Bounds::IntersectRay(const Ray& ray, float& distance) const {
  // Slabs: the ray is inside the box between the latest entry and the first exit.
  Vector3 origin = ray.origin(), dir = ray.direction(), lo = min(), hi = max();
  float tNear = -Mathf::Infinity, tFar = Mathf::Infinity;
  for (int axis = 0; axis < 3; ++axis) {
    float o = origin[axis], d = dir[axis];
    // Handled apart because the divisions below need a non-zero d.
    if (d == 0.0f) {
      // Parallel to this slab: inside it or never.
      if (o < lo[axis] || o > hi[axis]) {
        distance = 0.0f;
        return false;
      }
      continue;
    }
    float t1 = (lo[axis] - o) / d, t2 = (hi[axis] - o) / d;
    // A ray running towards the negative side meets the hi face first, so the pair is put in
    // entry, exit order.
    if (t1 > t2) std::swap(t1, t2);
    tNear = Mathf::Max(tNear, t1);
    tFar = Mathf::Min(tFar, t2);
  }
  // If x is crossed from 2 to 4 and y from 5 to 6, tNear is 5 and tFar is 4: the ray leaves one
  // slab before entering the other and misses.
  if (tNear > tFar || tFar < 0.0f) {
    distance = 0.0f;
    return false;
  }
  // A negative tNear means the origin is already inside, which counts as distance 0.
  distance = Mathf::Max(tNear, 0.0f);
  return true;
}

Vector3 Bounds::ClosestPoint(Vector3 point) const {
  Vector3 lo = min(), hi = max();
  return {Mathf::Clamp(point.x, lo.x, hi.x), Mathf::Clamp(point.y, lo.y, hi.y),
          Mathf::Clamp(point.z, lo.z, hi.z)};
}

float Bounds::SqrDistance(Vector3 point) const {
  Vector3 closest = ClosestPoint(point);
  return (point - closest).sqrMagnitude();
}

std::string Bounds::ToString() const {
  return fmt::format("Center: {}, Extents: {}", center.ToString(), extents.ToString());
}

}  // namespace engine
