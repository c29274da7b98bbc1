// platform/engine/name_compare.h
#pragma once
// The platform's default, culture-aware comparison of names (sprite names, item
// names of rotation views): the root collation of the Unicode collation algorithm,
// so letters order first and case and accents only break ties ("a" < "A" < "b",
// "e" < "é" < "f"), not by code unit. Texts are UTF-8; malformed bytes compare as
// U+FFFD. Main thread only (one shared collator).

#include <string_view>

namespace engine {

// <0 when a sorts before b, 0 when they are equal, >0 after.
int CompareNames(std::string_view a, std::string_view b);

// A strict weak order for std::sort and friends.
inline bool NameLess(std::string_view a, std::string_view b) { return CompareNames(a, b) < 0; }

}  // namespace engine
