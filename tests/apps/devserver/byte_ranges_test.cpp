#include "apps/devserver/byte_ranges.h"

#include <gtest/gtest.h>

#include <string>

namespace orlith::devserver {
namespace {

using Kind = RangePlan::Kind;

TEST(PlanRanges, ReadsRangesAsHttpHasThem) {
  struct Case {
    const char* range;
    uint64_t size;
    Kind kind;
    std::vector<ByteSpan> parts;
  };
  const Case cases[] = {
      {"", 10, Kind::Whole, {}},
      {"bytes=2-5", 10, Kind::Parts, {{2, 5}}},
      {"bytes=7-", 10, Kind::Parts, {{7, 9}}},
      {"bytes=-3", 10, Kind::Parts, {{7, 9}}},
      {"bytes=-100", 10, Kind::Parts, {{0, 9}}},
      {"bytes=8-100", 10, Kind::Parts, {{8, 9}}},
      {"bytes=0-99999999999999999999999", 10, Kind::Parts, {{0, 9}}},
      {"Bytes = 2-5", 10, Kind::Parts, {{2, 5}}},
      {"bytes= 1-2 ,, 4-5 ", 10, Kind::Parts, {{1, 2}, {4, 5}}},
      {"bytes=6-7,0-1", 10, Kind::Parts, {{6, 7}, {0, 1}}},  // in the order asked
      {"bytes=0-4,5-9", 10, Kind::Parts, {{0, 4}, {5, 9}}},
      {"bytes=20-30,2-3", 10, Kind::Parts, {{2, 3}}},        // the unsatisfiable one is left out
      {"bytes=0-0,-0", 10, Kind::Parts, {{0, 0}}},
      // Not a range set: the header is ignored.
      {"items=0-1", 10, Kind::Whole, {}},
      {"bytes", 10, Kind::Whole, {}},
      {"bytes=", 10, Kind::Whole, {}},
      {"bytes=abc", 10, Kind::Whole, {}},
      {"bytes=5-2", 10, Kind::Whole, {}},
      {"bytes=-", 10, Kind::Whole, {}},
      {"bytes=1-2,x", 10, Kind::Whole, {}},
      {"bytes=1-2-3", 10, Kind::Whole, {}},
      {"bytes=+1-2", 10, Kind::Whole, {}},
      // Overlapping parts: the whole file, never more bytes than it has.
      {"bytes=0-4,2-6", 10, Kind::Whole, {}},
      {"bytes=0-,0-", 10, Kind::Whole, {}},
      {"bytes=-5,5-", 10, Kind::Whole, {}},
      {"bytes=0-0,0-0", 10, Kind::Whole, {}},
      // Nothing inside the file.
      {"bytes=10-", 10, Kind::Unsatisfiable, {}},
      {"bytes=20-30", 10, Kind::Unsatisfiable, {}},
      {"bytes=-0", 10, Kind::Unsatisfiable, {}},
      {"bytes=99999999999999999999999-", 10, Kind::Unsatisfiable, {}},
      {"bytes=10-,12-13", 10, Kind::Unsatisfiable, {}},
      // An empty file is sent whole, whatever is asked.
      {"bytes=0-", 0, Kind::Whole, {}},
      {"bytes=-5", 0, Kind::Whole, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    RangePlan plan = PlanRanges({.range = c.range}, c.size);
    EXPECT_EQ(plan.kind, c.kind);
    EXPECT_EQ(plan.parts, c.parts);
  }
}

TEST(PlanRanges, FiftyWholeRangesAreOneWholeFile) {
  std::string range = "bytes=0-";
  for (int i = 1; i < 50; ++i) range += ",0-";
  EXPECT_EQ(PlanRanges({.range = range}, 5 << 20).kind, Kind::Whole);
}

// If-Range keeps a client from joining a part of a changed file to the one it has.
TEST(PlanRanges, IfRangeOfAnotherVersionGetsTheWholeFile) {
  const char* etag = "\"a-1\"";
  const char* date = "Tue, 01 Oct 2024 10:00:00 GMT";
  struct Case {
    const char* ifRange;
    const char* range;
    Kind kind;
  };
  const Case cases[] = {
      {"\"a-1\"", "bytes=2-5", Kind::Parts},
      {" \"a-1\" ", "bytes=2-5", Kind::Parts},
      {date, "bytes=2-5", Kind::Parts},
      {"", "bytes=2-5", Kind::Parts},
      {"\"a-0\"", "bytes=2-5", Kind::Whole},
      {"W/\"a-1\"", "bytes=2-5", Kind::Whole},  // a weak tag never matches
      {"Tue, 01 Oct 2024 09:59:59 GMT", "bytes=2-5", Kind::Whole},
      {"\"a-0\"", "bytes=20-", Kind::Whole},  // stale: whole, not unsatisfiable
      {"\"a-1\"", "bytes=20-", Kind::Unsatisfiable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ifRange);
    EXPECT_EQ(PlanRanges({c.range, c.ifRange, etag, date}, 10).kind, c.kind);
  }
}

}  // namespace
}  // namespace orlith::devserver
