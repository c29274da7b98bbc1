/*
 * Compares formatted dates and composite strings with the exact expected text, using one fixed
 * instant, and expects malformed input to throw.
 */
#include "core/composite_format.h"

#include <gtest/gtest.h>

#include "util/errors.h"

namespace orlith {
namespace {

// 2026-03-07 09:04:05.0706000, a Saturday.
constexpr engine::DateTime kWhen{639'084'710'450'706'000};

TEST(FormatDateTime, StandardAndCustomFormats) {
  struct Case {
    std::string_view format, text;
  };
  // The fraction is .0706000, so the rows tell f from F: fff cuts it to 070, while FFFFFFF drops
  // the trailing zeros and gives 0706.
  const Case cases[] = {
      {"HH:mm:ss", "09:04:05"},
      {"[HH:mm:ss.fff]", "[09:04:05.070]"},
      {"yyyy-MM-dd", "2026-03-07"},
      {"yy/M/d H:m:s", "26/3/7 9:4:5"},
      {"h:mm tt", "9:04 AM"},
      {"ddd dddd MMM MMMM", "Sat Saturday Mar March"},
      {"ss.FFFF|ss.ffff", "05.0706|05.0706"},
      {"ss.FFFFFFF", "05.0706"},
      {"'HH' \"mm\" \\H", "HH mm H"},
      {"%H", "9"},
      {"T", "09:04:05"},
      {"d", "03/07/2026"},
      {"s", "2026-03-07T09:04:05"},
      {"", "03/07/2026 09:04:05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(FormatDateTime(kWhen, c.format), c.text);
  }
  // Eight f's ask for one digit more than the seven that 100-nanosecond ticks can supply.
  for (std::string_view bad : {"Q", "'open", "ffffffff"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW((void)FormatDateTime(kWhen, bad), zorv::util::Error);
  }
}

TEST(FormatComposite, DateTimesAndNumbersTakeTheirFormats) {
  const engine::Value args[] = {engine::Value(kWhen), engine::Value(57.6f), engine::Value("x")};
  // F0 rounds 57.6 to 58; width 3 pads x on the left, -3 on the right, and doubled braces print
  // one.
  EXPECT_EQ(FormatComposite("{0:HH:mm:ss} FPS:{1:F0} {2,3}|{2,-3}|{{}}", args), "09:04:05 FPS:58   x|x  |{}");
  EXPECT_EQ(FormatComposite("{0}", args), "03/07/2026 09:04:05");
  EXPECT_THROW((void)FormatComposite("{3}", args), zorv::util::Error);
  EXPECT_THROW((void)FormatComposite("{0", args), zorv::util::Error);
}

}  // namespace
}  // namespace orlith
