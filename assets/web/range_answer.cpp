#include "assets/web/range_answer.h"

#include <fmt/format.h>

#include <charconv>
#include <system_error>

namespace orlith {

RangeAnswer JudgeRangeAnswer(long status, uint64_t bodySize, int64_t offset, int64_t end, int64_t total) {
  using Kind = RangeAnswer::Kind;
  if (status == 206) {
    auto asked = static_cast<uint64_t>(end - offset + 1);
    if (bodySize > asked) return {Kind::Refuse, fmt::format("{} bytes came for the range {}-{}", bodySize, offset, end)};
    return {Kind::Append, {}};
  }
  if (status == 200) {
    if (total > 0 && bodySize != static_cast<uint64_t>(total)) {
      return {Kind::Refuse, fmt::format("the whole file came with {} bytes, not {}", bodySize, total)};
    }
    return {Kind::Replace, {}};
  }
  return {Kind::Refuse, fmt::format("status {} to a range request", status)};
}

int64_t ParseContentLength(const std::string& text) {
  int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < 0) return 0;
  return v;
}

}  // namespace orlith
