// core/value_format.h
#pragma once
// Numbers formatted by a standard numeric format text ("F2", "D3", "N0", "E",
// "X8", "P1", "G5"), as placeholders with a format ("{n:F2}") ask for. Rounding
// works on the exact decimal value, halves away from zero (2.5 -> "3", while 2.675,
// stored as 2.67499..., gives "2.67"). Invariant culture: "." for decimals, "," for
// groups, "NaN", "Infinity", "n %".
// Stateless, any thread.

#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/value.h"

namespace orlith::detail {

// The value formatted, or nullopt when the value is not a number or the format is
// not one of the standard numeric ones for its kind (callers then use the plain
// text). An empty format gives the plain text of numbers.
std::optional<std::string> FormatNumber(const engine::Value& value, std::string_view format);

}  // namespace orlith::detail
