// assets/links/detail/decimal.h
#pragma once
// Decimal 32-bit integers of link paths, read with bounds: digits after an
// optional "-", the whole text, in range. Any thread.

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orlith::detail {

inline std::optional<int32_t> ParseDecimal32(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int32_t value = 0;
  const char* end = text.data() + text.size();
  auto r = std::from_chars(text.data(), end, value, 10);
  if (r.ec != std::errc() || r.ptr != end) return std::nullopt;
  return value;
}

}  // namespace orlith::detail
