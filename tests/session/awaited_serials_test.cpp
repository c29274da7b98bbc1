/*
 * Checks a store of awaited serial numbers, in which Take succeeds once for a serial that was
 * added and fails otherwise. Add also takes a time and a limit, and drops entries older than the
 * limit.
 */
#include "session/awaited_serials.h"

#include <gtest/gtest.h>

#include <vector>

namespace orlith {
namespace {

TEST(AwaitedSerials, TakesEachSerialOnceInAnyOrder) {
  struct Case {
    const char* name;
    std::vector<int32_t> added;
    std::vector<int32_t> taken;  // each must be taken once, then never again
  };
  const Case cases[] = {
      {"in order", {1, 2, 3, 4}, {1, 2, 3, 4}},
      {"out of order", {1, 2, 3, 4}, {3, 1, 4, 2}},
      {"added out of order", {5, 2, 9, 1}, {2, 9, 1, 5}},
      {"added twice", {3, 3, 4}, {3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AwaitedSerials awaited;
    // The limit of -1 lies before the time 0, so nothing goes stale in this test.
    for (int32_t sn : c.added) awaited.Add(sn, 0, -1);
    EXPECT_FALSE(awaited.Take(7));  // never added
    for (int32_t sn : c.taken) {
      EXPECT_TRUE(awaited.Take(sn)) << sn;
      EXPECT_FALSE(awaited.Take(sn)) << sn;
    }
    EXPECT_EQ(awaited.size(), 0u);
  }
}

TEST(AwaitedSerials, ForgetsStaleSerialsSoOneNeverAnsweredKeepsNothingBehindIt) {
  AwaitedSerials awaited;
  awaited.Add(1, 0, -1);  // never answered
  for (int32_t sn = 2; sn < 5000; ++sn) {
    const float now = static_cast<float>(sn);
    // Once now passes 100 the limit passes 0, the time of serial 1, and that serial is dropped
    // although nobody took it.
    awaited.Add(sn, now, now - 100);
    ASSERT_TRUE(awaited.Take(sn));
  }
  EXPECT_EQ(awaited.size(), 0u);
  EXPECT_FALSE(awaited.Take(1));  // past its time-out
  awaited.Add(6000, 6000, 5900);
  awaited.Clear();
  EXPECT_FALSE(awaited.Take(6000));
}

}  // namespace
}  // namespace orlith
