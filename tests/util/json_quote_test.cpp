/*
 * Checks the string quoter by its exact output for each escape form, then checks that the
 * JsonTable reader restores the original bytes from all of them.
 */
#include "util/json/json_quote.h"

#include <gtest/gtest.h>

#include <string>

#include "util/json/json_table.h"

namespace zorv::json {
namespace {

TEST(JsonQuote, EachFormEscapesItsOwnSet) {
  constexpr ShortEscapes kNone = ShortEscapes::None, kLines = ShortEscapes::Lines, kAll = ShortEscapes::All;
  struct Case {
    std::string in;
    ShortEscapes form;
    std::string_view out;
  };
  const Case cases[] = {
      {"a\"b\\c", kNone, R"("a\"b\\c")"},
      {"a\"b\\c", kAll, R"("a\"b\\c")"},
      {"\n\r\t\b\f", kNone, R"("\u000a\u000d\u0009\u0008\u000c")"},
      {"\n\r\t\b\f", kLines, R"("\n\r\t\u0008\u000c")"},
      {"\n\r\t\b\f", kAll, R"("\n\r\t\b\f")"},
      {std::string("\0\x1f", 2), kAll, R"("\u0000\u001f")"},
      {"/'\x7f\xC3\xA9", kAll, "\"/'\x7f\xC3\xA9\""},  // slash, quote, DEL and UTF-8 stay
      {"", kLines, R"("")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in) + " form " + std::to_string(static_cast<int>(c.form)));
    EXPECT_EQ(Quoted(c.in, {.shortEscapes = c.form}), c.out);
  }
  std::string out = "x";
  // AppendQuoted adds to the string and keeps what it already holds.
  AppendQuoted(out, "y");
  EXPECT_EQ(out, "x\"y\"");
}

TEST(JsonQuote, EveryFormReadsBackToEveryByte) {
  std::string all;
  // The counter is an int because a char could not reach 256 to end the loop.
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  for (ShortEscapes form : {ShortEscapes::None, ShortEscapes::Lines, ShortEscapes::All}) {
    SCOPED_TRACE(static_cast<int>(form));
    // The brackets are needed, since a lone quoted string reads as an empty table.
    JsonTable t("[" + Quoted(all, {.shortEscapes = form}) + "]");
    ASSERT_NE(t.FindValue(0), nullptr);
    EXPECT_EQ(t.FindValue(0)->value(), all);
  }
}

}  // namespace
}  // namespace zorv::json
