// platform/engine/math/ray.h
#pragma once
// A half-line from origin along a unit direction. Plain value, safe on any thread.

#include <string>

#include "platform/engine/math/vector.h"

namespace engine {

class Ray {
 public:
  constexpr Ray() = default;  // from the origin along zero: no direction
  // The direction is normalised (zero stays zero).
  Ray(Vector3 origin, Vector3 direction) : origin_(origin), direction_(direction.normalized()) {}

  Vector3 origin() const { return origin_; }
  Vector3 direction() const { return direction_; }

  Vector3 GetPoint(float distance) const { return origin_ + direction_ * distance; }
  std::string ToString() const;  // "Origin: (0.00, 0.00, 0.00), Dir: (0.00, 0.00, 1.00)"

 private:
  Vector3 origin_;
  Vector3 direction_;
};

}  // namespace engine
