// The name comparison: letters first, case and accents only break ties, as a
// sorted list of names reads to a person.

#include "platform/engine/name_compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace engine {
namespace {

TEST(NameCompare, OrdersByLettersThenCaseAndAccents) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"a", "A", -1}, {"A", "b", -1}, {"a", "b", -1}, {"b", "a", 1},   {"e", "é", -1}, {"é", "f", -1},
      {"", "a", -1},  {"same", "same", 0}, {"item2", "item10", 1},  // digits compare as text
      {"a\xff", "a\xEF\xBF\xBD", 0},                               // a malformed byte reads as U+FFFD
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(CompareNames(c.a, c.b), c.sign);
    EXPECT_EQ(CompareNames(c.b, c.a), -c.sign);
  }
  std::vector<std::string> names{"b", "A", "a", "B", "é", "e"};
  std::sort(names.begin(), names.end(), [](const std::string& x, const std::string& y) { return NameLess(x, y); });
  EXPECT_EQ(names, (std::vector<std::string>{"a", "A", "b", "B", "e", "é"}));
}

}  // namespace
}  // namespace engine
