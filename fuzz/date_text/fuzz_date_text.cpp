// The date-time text reader of "CS.Timestamp" over any text: it never fails loudly,
// and what it accepts lies between the years 1 and 9999 with a zone within ±14 h.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/lua/date_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto parsed = orlith::ParseDateText(std::string_view(reinterpret_cast<const char*>(data), size));
  if (parsed) {
    const double lo = static_cast<double>(orlith::DaysFromCivil(1, 1, 1)) * 86400;
    const double hi = static_cast<double>(orlith::DaysFromCivil(10000, 1, 1)) * 86400;
    if (!(parsed->civilSeconds >= lo && parsed->civilSeconds < hi)) __builtin_trap();
    if (parsed->zoneOffset && (*parsed->zoneOffset < -14 * 3600 - 59 * 60 || *parsed->zoneOffset > 14 * 3600 + 59 * 60))
      __builtin_trap();
  }
  return 0;
}
