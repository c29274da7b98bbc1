#include "assets/web/range_answer.h"

#include <gtest/gtest.h>

namespace orlith {
namespace {

// Anything but a plain count means "size unknown", never a wrong size that ranged
// requests would then be cut to.
TEST(ParseContentLength, OnlyAPlainCountIsASize) {
  struct Case {
    const char* header;
    int64_t size;
  } cases[] = {
      {"1535", 1535}, {"0", 0}, {"9223372036854775807", INT64_MAX},
      {"", 0},        {"-5", 0}, {"12x", 0}, {" 12", 0}, {"12 ", 0}, {"99999999999999999999", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseContentLength(c.header), c.size) << '"' << c.header << '"';
}

}  // namespace
}  // namespace orlith
