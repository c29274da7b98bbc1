// tests/support/span_path_env.cpp
// Linked into the test binaries that compare frames with stored pictures: with
// ORLITH_SPAN_PATH set (per-pixel, lanes4, lanes8) the whole run draws on that span
// path of the rasteriser, so ctest runs those suites on every path against the same
// pictures. A path this processor lacks skips the run; an unknown name fails it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

#include "platform/engine/render/rasterizer.h"

namespace {

class SpanPathFromEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* name = std::getenv("ORLITH_SPAN_PATH");
    if (!name || !*name) return;
    using engine::detail::SpanPath;
    const std::string_view n(name);
    SpanPath path = SpanPath::Best;
    if (n == "per-pixel") {
      path = SpanPath::PerPixel;
    } else if (n == "lanes4") {
      path = SpanPath::Lanes4;
    } else if (n == "lanes8") {
      path = SpanPath::Lanes8;
    } else {
      FAIL() << "ORLITH_SPAN_PATH: no span path \"" << n << "\" (per-pixel, lanes4, lanes8)";
    }
    if (!engine::detail::SetSpanPath(path)) GTEST_SKIP() << "no " << n << " span path on this processor";
  }
};

[[maybe_unused]] ::testing::Environment* const kSpanPath =
    ::testing::AddGlobalTestEnvironment(new SpanPathFromEnvironment);

}  // namespace
