#include "apps/devserver/preconditions.h"

#include <gtest/gtest.h>

namespace orlith::devserver {
namespace {

using P = Precondition;

TEST(CheckPreconditions, ComparesTagsStronglyForIfMatchAndWeaklyForIfNoneMatch) {
  struct Case {
    const char* ifMatch;
    const char* ifNoneMatch;
    const char* etag;
    P result;
  };
  const Case cases[] = {
      {"", "", "\"a-1\"", P::Proceed},
      {" ", "\t", "\"a-1\"", P::Proceed},  // blank: no condition
      // If-Match: the same strong tag, or any file for "*".
      {"\"a-1\"", "", "\"a-1\"", P::Proceed},
      {"*", "", "\"a-1\"", P::Proceed},
      {"\"a-0\"", "", "\"a-1\"", P::Failed},
      {"W/\"a-1\"", "", "\"a-1\"", P::Failed},    // strong comparison: a weak tag never matches
      {"\"a-1\"", "", "W/\"a-1\"", P::Failed},    // nor does a weak tag of the file
      {"\"a-0\", \"a-1\"", "", "\"a-1\"", P::Proceed},
      {",\"a-0\" ,, \"a-1\",", "", "\"a-1\"", P::Proceed},  // empty list elements are allowed
      {"\"a-1", "", "\"a-1\"", P::Failed},        // no closing quote
      {"a-1", "", "\"a-1\"", P::Failed},          // no quotes
      {"\"a-0\" x, \"a-1\"", "", "\"a-1\"", P::Failed},  // unreadable before the match
      {"\"A-1\"", "", "\"a-1\"", P::Failed},      // tags are compared byte for byte
      // If-None-Match: the same tag, weak or not, or "*".
      {"", "\"a-1\"", "\"a-1\"", P::NotModified},
      {"", "W/\"a-1\"", "\"a-1\"", P::NotModified},
      {"", "\"a-1\"", "W/\"a-1\"", P::NotModified},
      {"", "*", "\"a-1\"", P::NotModified},
      {"", "\"a-0\"", "\"a-1\"", P::Proceed},
      {"", "\"a-0\", W/\"a-1\"", "\"a-1\"", P::NotModified},
      {"", "\"a,1\"", "\"a-1\"", P::Proceed},     // a comma inside a tag does not split it
      {"", "\"a,1\"", "\"a,1\"", P::NotModified},
      {"", "\"a-1\" junk", "\"a-1\"", P::Proceed},
      // If-Match is asked first: a failed one is 412 whatever If-None-Match says.
      {"\"a-0\"", "\"a-1\"", "\"a-1\"", P::Failed},
      {"\"a-1\"", "\"a-1\"", "\"a-1\"", P::NotModified},
      {"*", "\"a-0\"", "\"a-1\"", P::Proceed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "If-Match: " << c.ifMatch << " | If-None-Match: " << c.ifNoneMatch
                                    << " | ETag: " << c.etag);
    EXPECT_EQ(CheckPreconditions({c.ifMatch, c.ifNoneMatch, c.etag}), c.result);
  }
}

}  // namespace
}  // namespace orlith::devserver
