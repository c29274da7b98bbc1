/*
 * Builds URLs that differ by their query, taken from a random number or from the caller's value.
 */
#include "assets/core/url.h"

#include <cstdint>
#include <limits>
#include <random>

namespace orlith {

std::string Url::Dynamic(std::string_view url) {
  static std::mt19937 generator{std::random_device{}()};
  // Both bounds are inclusive, so the largest number is 2147483646.
  std::uniform_int_distribution<int32_t> value(0, std::numeric_limits<int32_t>::max() - 1);
  return std::string(url) + "?" + std::to_string(value(generator));
}

std::string Url::Dynamic(std::string_view url, std::string_view value) {
  if (value.empty()) return std::string(url);
  return std::string(url) + "?" + std::string(value);
}

}  // namespace orlith
