/*
 * Provides stateless numeric and 2D helpers. PathControlPointGenerator pads a path with the two
 * outer points that Interp needs, so a caller runs the first once and then samples its result with
 * the second.
 */
#include "core/math_ex.h"

#include <algorithm>
#include <cmath>

namespace orlith {

using engine::Vector2;

int32_t MathEx::Sum(std::span<const int32_t> values) {
  // Adding as unsigned makes overflow wrap, where signed overflow would be undefined: 2147483647 +
  // 1 gives -2147483648.
  uint32_t sum = 0;
  for (int32_t v : values) sum += static_cast<uint32_t>(v);
  return static_cast<int32_t>(sum);
}

float MathEx::Sum(std::span<const float> values) {
  float sum = 0;
  for (float v : values) sum += v;
  return sum;
}

float MathEx::FlotPart(float f) {
  // trunc, not an int cast: beyond the int range the cast's -2^31 gave parts above 1.
  return f - std::trunc(f);
}

int32_t MathEx::InVectorDre(Vector2 a, Vector2 b) {
  float cross = a.x * b.y - a.y * b.x;
  // A NaN cross product fails both comparisons and gives 0.
  return cross > 0 ? 1 : cross < 0 ? -1 : 0;
}

bool MathEx::PointInTrangle(Vector2 p, Vector2 t1, Vector2 t2, Vector2 t3, bool containLine) {
  // For corners (0,0), (0,1), (1,0) and p (0.25,0.25) the three values are 0.25, 0.5 and 0.25, all
  // positive, so p is inside.
  auto side = [&](Vector2 a, Vector2 b) { return (p.x - a.x) * (b.y - a.y) - (p.y - a.y) * (b.x - a.x); };
  float s1 = side(t1, t2), s2 = side(t2, t3), s3 = side(t3, t1);
  if (containLine) return s1 >= 0 && s2 >= 0 && s3 >= 0;
  return s1 > 0 && s2 > 0 && s3 > 0;
}

std::vector<Vector2> MathEx::PathControlPointGenerator(std::span<const Vector2> path) {
  size_t n = path.size();
  if (n < 2) return {path.begin(), path.end()};
  std::vector<Vector2> out(n + 2);
  std::copy(path.begin(), path.end(), out.begin() + 1);
  // Each end is mirrored outward: (0,0), (1,0) gains (-1,0) and (2,0).
  out[0] = path[0] + (path[0] - path[1]);
  out[n + 1] = path[n - 1] + (path[n - 1] - path[n - 2]);
  Vector2 gap = path[0] - path[n - 1];
  // The squared gap is compared, so ends closer than about 1e-5 count as closed; the neighbours
  // across the seam then give both ends the same tangent.
  if (gap.x * gap.x + gap.y * gap.y < 9.9999994e-11f) {
    out[0] = path[n - 2];
    out[n + 1] = path[1];
  }
  return out;
}

Vector2 MathEx::Interp(std::span<const Vector2> points, float t) {
  if (points.empty()) return {};
  if (points.size() < 4) return points[std::min<size_t>(1, points.size() - 1)];
  int sections = static_cast<int>(points.size()) - 3;
  float u = t * static_cast<float>(sections);
  // NaN and far-out t fall on the end sections instead of indexing outside.
  float whole = std::isnan(u) ? 0.0f : std::floor(u);
  // Clamping happens while still in float, since casting an out-of-range float to int is
  // undefined. Five points make two sections: t 0.75 gives u 1.5, section 1, local 0.5. At t 1 the
  // last section is used with local 1.
  int i = whole >= static_cast<float>(sections - 1) ? sections - 1 : whole <= 0.0f ? 0 : static_cast<int>(whole);
  u = u - static_cast<float>(i);
  Vector2 a = points[i], b = points[i + 1], c = points[i + 2], d = points[i + 3];
  // At local 0 this yields b and at 1 it yields c, so neighbouring sections meet.
  return 0.5f * ((-a + 3.0f * b - 3.0f * c + d) * (u * u * u) + (2.0f * a - 5.0f * b + 4.0f * c - d) * (u * u) +
                 (-a + c) * u + 2.0f * b);
}

}  // namespace orlith
