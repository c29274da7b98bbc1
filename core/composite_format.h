// core/composite_format.h
#pragma once
// Composite format patterns: "{index[,alignment][:format]}" placeholders in a text,
// "{{" and "}}" for braces. A number argument takes a standard numeric format
// (value_format.h); a date-time argument takes a date-time format, standard ("d",
// "t", "T", "g", "G", "s", "o") or custom ("HH:mm:ss", "[HH:mm:ss.fff]",
// "yyyy-MM-dd"); anything else, or a format that does not apply, gives the
// argument's plain text. Alignment pads with spaces to that many UTF-16 units, on
// the left when positive, on the right when negative. A malformed pattern or an
// index past the arguments throws zorv::util::Error (Format).
// Stateless, any thread.

#include <span>
#include <string>
#include <string_view>

#include "platform/engine/value.h"

namespace orlith {

[[nodiscard]] std::string FormatComposite(std::string_view pattern, std::span<const engine::Value> args);

// A date-time (100-ns ticks from 0001-01-01) in a standard or custom format; an
// empty format gives "MM/dd/yyyy HH:mm:ss". Custom specifiers: yyyy yy y, MMMM MMM MM M,
// dddd ddd dd d, HH H, hh h, mm m, ss s, f to fffffff and F to FFFFFFF (fractions;
// F drops trailing zeros), tt t (AM/PM); ':' and '/' as they are, 'text' and "text"
// literal, \c one literal character, %c one specifier alone. Other characters are
// copied. A single character other than the standard ones throws
// zorv::util::Error (Format).
[[nodiscard]] std::string FormatDateTime(engine::DateTime time, std::string_view format);

// Raises the error every format fault here raises: zorv::util::Error (Format),
// "Input string was not in a correct format.". For callers that take a format
// text of their own and find it does not apply.
[[noreturn]] void ThrowFormatError();

// Local wall ticks (engine::WallTicks) as a date-time.
[[nodiscard]] engine::DateTime LocalNow();

}  // namespace orlith
