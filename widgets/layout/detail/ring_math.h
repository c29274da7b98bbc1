// widgets/layout/detail/ring_math.h
#pragma once
// Numeric steps the two carousels share: rounding that cannot overflow, angles kept
// in [0, 360), and the back-to-front order of items by world z that a NaN cannot
// break.

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/engine/object.h"
#include "platform/engine/transform.h"

namespace orlith::detail {

// Nearest integer, halves to even, saturating at the int range; NaN gives 0.
inline int32_t RoundSat(float v) {
  if (std::isnan(v)) return 0;
  const float r = std::nearbyint(v);
  if (r >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
  if (r <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}

// Angle modulo 360 in [0, 360): a tiny negative angle, which plus 360 rounds to 360
// in float, gives 0; so does a value that is not finite.
inline float Angle360(float angle) {
  if (!std::isfinite(angle)) return 0;
  float a = std::fmod(angle, 360.0f);
  if (a < 0) a += 360.0f;
  return a >= 360.0f ? 0.0f : a;
}

// For a stable sort: farther (larger world z) first, NaN (and destroyed items) last.
inline bool FartherFirst(const engine::Ref<engine::Transform>& a, const engine::Ref<engine::Transform>& b) {
  const float za = a.Live() ? a->position().z : std::numeric_limits<float>::quiet_NaN();
  const float zb = b.Live() ? b->position().z : std::numeric_limits<float>::quiet_NaN();
  if (std::isnan(za)) return false;
  if (std::isnan(zb)) return true;
  return za > zb;
}

}  // namespace orlith::detail
