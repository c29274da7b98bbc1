// host/lua/date_text.h
#pragma once
// The date-time texts "CS.Timestamp" reads (docs/script-tables.md):
//   yyyy-MM-dd | yyyy/MM/dd                          a date (midnight)
//   date (" " | "T") HH:mm[:ss[.f...]] [zone]         a date and time
//   zone: "Z" | ("+" | "-") HH[:]mm
// One or two digits for month, day, hour, minute and second; up to seven digits of
// fraction. Fields are range-checked (day against the month, leap years included).
// Stateless; any thread.

#include <cstdint>
#include <optional>
#include <string_view>

namespace orlith {

struct DateText {
  double civilSeconds = 0;            // the written date and time, as seconds from 1970-01-01 00:00:00
  std::optional<int32_t> zoneOffset;  // seconds east of UTC, when the text names a zone
};

[[nodiscard]] std::optional<DateText> ParseDateText(std::string_view text);

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d);

}  // namespace orlith
