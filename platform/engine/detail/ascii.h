// platform/engine/detail/ascii.h
#pragma once
// ASCII-only text compares for names the engine matches (file extensions, header
// names, enum members); other bytes compare exactly, so results never hang on a locale.

#include <cstddef>
#include <string_view>

namespace engine::detail {

constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

}  // namespace engine::detail
