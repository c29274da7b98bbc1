// core/math_ex.h
#pragma once
// MathEx: small numeric helpers: sums, the fractional part, 2D side and
// point-in-triangle tests, and a Catmull-Rom path (control points and
// interpolation). Single precision throughout, so results are fixed bit for bit.
// Pure functions, any thread.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/engine/math/vector.h"

namespace orlith {

struct MathEx {
  // With 32-bit wrap-around; 0 for an empty array.
  static int32_t Sum(std::span<const int32_t> values);
  // Single-precision, in array order.
  static float Sum(std::span<const float> values);

  // f minus f truncated toward zero; keeps the sign of f, and is 0 for floats
  // beyond the int range (all whole). NaN for NaN and infinities.
  static float FlotPart(float f);

  // The sign of the cross product a.x*b.y - a.y*b.x: 1, -1 or 0.
  static int32_t InVectorDre(engine::Vector2 a, engine::Vector2 b);

  // Inside a triangle whose corners run clockwise in a y-up frame; with
  // containLine the edges count as inside. Counter-clockwise corners contain
  // nothing.
  static bool PointInTrangle(engine::Vector2 p, engine::Vector2 t1, engine::Vector2 t2,
                             engine::Vector2 t3, bool containLine);

  // The path with one extra point at each end to steer the spline; a closed path
  // (first and last point equal) wraps round. Paths of fewer than two points come
  // back unchanged.
  static std::vector<engine::Vector2> PathControlPointGenerator(std::span<const engine::Vector2> path);

  // The uniform Catmull-Rom spline through points[1] .. points[size - 2] at t in
  // 0..1 (t outside extrapolates the end sections). Fewer than four points: the
  // nearest given point, or zero for none.
  static engine::Vector2 Interp(std::span<const engine::Vector2> points, float t);
};

}  // namespace orlith
