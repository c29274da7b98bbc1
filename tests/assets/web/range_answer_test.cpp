/*
 * Checks the four functions that read a server's download headers and judge its answer, with no
 * network: every input is a literal in a table. JudgeRangeAnswer gets what was asked and what came
 * back, and decides whether the body is appended, replaces the file or is refused. The other three
 * turn raw Content-Range, ETag, Last-Modified and Content-Length text into values, and each has
 * its own way to say "unusable": no value, the other header or an empty string, and 0. Each loop
 * names its row in the failure output, so a new case needs only a new row.
 */
#include "assets/web/range_answer.h"

#include <gtest/gtest.h>

namespace orlith {
namespace {

using Kind = RangeAnswer::Kind;

// One decision for both download paths: only the exact part asked of the file we
// know is appended, and nothing of another version ever is.
TEST(JudgeRangeAnswer, AppendsOnlyTheAskedPartOfTheKnownFile) {
  struct Case {
    const char* what;
    RangeAsk ask;
    RangeReply reply;
    Kind kind;
  };
  // Both ends are inclusive, so 100 to 199 is 199 - 100 + 1 = 100 bytes; that is why a body of 99
  // or 101 bytes is refused for the same Content-Range. Most rows keep this ask and change one
  // part of the reply.
  const RangeAsk mid{.offset = 100, .end = 199, .total = 1000, .validator = "\"v1\""};
  // A total of 0 or an empty validator in the ask means not known, and that check is then skipped.
  // Validators are compared only when both are of one kind: tag against date passes, date against
  // another date does not. A 200 may carry another tag, since no old bytes stay, but its length
  // must still match a known total: 1000 replaces, 999 is refused.
  const Case cases[] = {
      {"the part asked", mid, {206, 100, "bytes 100-199/1000", "\"v1\""}, Kind::Append},
      {"less of it, from the offset", mid, {206, 50, "bytes 100-149/1000", "\"v1\""}, Kind::Append},
      {"a complete length the server does not know", mid, {206, 100, "bytes 100-199/*", ""}, Kind::Append},
      {"the unit in capitals", mid, {206, 100, "BYTES 100-199/1000", ""}, Kind::Append},
      {"no validator in the answer", mid, {206, 100, "bytes 100-199/1000", ""}, Kind::Append},
      {"a date with the part where the size query had a tag", mid,
       {206, 100, "bytes 100-199/1000", "Tue, 01 Oct 2024 10:00:00 GMT"}, Kind::Append},
      {"no validator known", {100, 199, 1000, ""}, {206, 100, "bytes 100-199/1000", "\"v9\""}, Kind::Append},
      {"size unknown", {100, 199, 0, ""}, {206, 100, "bytes 100-199/5000", ""}, Kind::Append},
      {"no Content-Range", mid, {206, 100, "", ""}, Kind::Refuse},
      {"a Content-Range of another unit", mid, {206, 100, "items 100-199/1000", ""}, Kind::Refuse},
      {"the unsatisfied form", mid, {206, 0, "bytes */1000", ""}, Kind::Refuse},
      {"a part that starts before the offset", mid, {206, 100, "bytes 99-198/1000", ""}, Kind::Refuse},
      {"a part that starts after the offset", mid, {206, 100, "bytes 101-200/1000", ""}, Kind::Refuse},
      {"a part past the asked end", mid, {206, 101, "bytes 100-200/1000", ""}, Kind::Refuse},
      {"a body longer than its range", mid, {206, 101, "bytes 100-199/1000", ""}, Kind::Refuse},
      {"a body shorter than its range", mid, {206, 99, "bytes 100-199/1000", ""}, Kind::Refuse},
      {"a longer file", mid, {206, 100, "bytes 100-199/1001", ""}, Kind::Refuse},
      {"a shorter file", mid, {206, 100, "bytes 100-199/999", ""}, Kind::Refuse},
      {"a file of another tag", mid, {206, 100, "bytes 100-199/1000", "\"v2\""}, Kind::Refuse},
      {"a date of another time", {100, 199, 1000, "Tue, 01 Oct 2024 10:00:00 GMT"},
       {206, 100, "bytes 100-199/1000", "Tue, 01 Oct 2024 10:00:01 GMT"}, Kind::Refuse},
      {"the whole file", mid, {200, 1000, "", "\"v2\""}, Kind::Replace},
      {"a whole file, size unknown", {0, 0, 0, ""}, {200, 7, "", ""}, Kind::Replace},
      {"a whole file of another size", mid, {200, 999, "", ""}, Kind::Refuse},
      {"no answer to a range", mid, {204, 0, "", ""}, Kind::Refuse},
      {"a 416", mid, {416, 0, "bytes */1000", ""}, Kind::Refuse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RangeAnswer answer = JudgeRangeAnswer(c.ask, c.reply);
    EXPECT_EQ(answer.kind, c.kind);
    // Holds both ways: a refusal must give a reason, and an accepted answer must give none.
    EXPECT_EQ(answer.why.empty(), c.kind != Kind::Refuse) << answer.why;
  }
}

TEST(ParseContentRange, ReadsTheSatisfiedFormOnly) {
  struct Case {
    const char* text;
    std::optional<ContentRange> range;
  };
  // Positions count from 0 and must satisfy first <= last < complete, so 5-9/10 is the last valid
  // range of ten bytes and 5-10/10 is not. A "*" length becomes -1, unlike the 0 that marks an
  // unknown total in RangeAsk. Numbers too large for 64 bits give no value instead of wrapping.
  const Case cases[] = {
      {"bytes 0-0/1", ContentRange{0, 0, 1}},
      {"bytes 21010-47021/47022", ContentRange{21010, 47021, 47022}},
      {"bytes 5-9/*", ContentRange{5, 9, -1}},
      {" bytes 5-9/10 ", ContentRange{5, 9, 10}},
      {"", std::nullopt},
      {"bytes", std::nullopt},
      {"bytes */10", std::nullopt},
      {"bytes 5-4/10", std::nullopt},     // last before first
      {"bytes 5-10/10", std::nullopt},    // last past the end
      {"bytes 5-9/10x", std::nullopt},
      {"bytes -5-9/10", std::nullopt},
      {"bytes=5-9/10", std::nullopt},
      {"bytes 5-/10", std::nullopt},
      {"bytes 99999999999999999999-1/2", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto range = ParseContentRange(c.text);
    // Stops the test on a mismatch, so past the next line both optionals hold a value and may be
    // dereferenced.
    ASSERT_EQ(range.has_value(), c.range.has_value());
    if (!range) continue;
    EXPECT_EQ(range->first, c.range->first);
    EXPECT_EQ(range->last, c.range->last);
    EXPECT_EQ(range->complete, c.range->complete);
  }
}

TEST(PickValidator, AStrongTagElseTheDate) {
  struct Case {
    const char* etag;
    const char* lastModified;
    const char* validator;
  };
  const char* date = "Tue, 01 Oct 2024 10:00:00 GMT";
  // A tag counts only with both its quotes, which stay part of the result while the spaces around
  // it go. The lone quote covers a text that opens and never closes.
  const Case cases[] = {
      {"\"65f1-1388\"", date, "\"65f1-1388\""},
      {" \"x\" ", "", "\"x\""},
      {"W/\"65f1-1388\"", date, date},  // a weak tag may not go into If-Range
      {"unquoted", date, date},
      {"\"", date, date},
      {"", date, date},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.etag);
    EXPECT_EQ(PickValidator(c.etag, c.lastModified), c.validator);
  }
}

// Anything but a plain count means "size unknown", never a wrong size that ranged
// requests would then be cut to.
TEST(ParseContentLength, OnlyAPlainCountIsASize) {
  // An announced 0 and an unreadable header give the same result, so callers cannot tell an empty
  // file from an unknown size. Spaces are refused here, though the two parsers above trim them.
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
