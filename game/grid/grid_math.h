// game/grid/grid_math.h
#pragma once
// The recycling grid's count arithmetic: rows, lines and targets are worked out in
// 64 bits and held to 0 .. 2^31 - 1, and float steps become whole numbers held to
// the int range (NaN gives 0), so an overflowing product or an infinite ceiling
// cannot turn into a jump backwards.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace orlith {

inline constexpr int64_t kMaxCount = std::numeric_limits<int32_t>::max();

inline int32_t ClampCount(int64_t n) { return static_cast<int32_t>(std::clamp<int64_t>(n, 0, kMaxCount)); }

namespace detail {
inline int64_t Saturate(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int64_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}
}  // namespace detail

inline int64_t FloorSaturated(float v) { return detail::Saturate(std::floor(static_cast<double>(v))); }
inline int64_t CeilSaturated(float v) { return detail::Saturate(std::ceil(static_cast<double>(v))); }
inline int32_t TruncSaturated(float v) { return static_cast<int32_t>(detail::Saturate(std::trunc(static_cast<double>(v)))); }
// Nearest whole number, halves to even.
inline int64_t NearSaturated(float v) { return detail::Saturate(std::nearbyint(static_cast<double>(v))); }

}  // namespace orlith
