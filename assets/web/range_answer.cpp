/*
 * Decides whether the bytes of one HTTP reply may be joined to a partially downloaded file, and
 * supplies the header parsing that decision rests on. JudgeRangeAnswer looks at the status first,
 * then holds the parsed Content-Range, the validator, the total and the body size against what was
 * asked; the first mismatch ends in a refusal with its reason. The parsing helpers consume a view
 * from the front, so their calls must follow the order of the header's text. Nothing here keeps
 * state between calls.
 */
#include "assets/web/range_answer.h"

#include <fmt/format.h>

#include <charconv>
#include <system_error>

namespace orlith {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A run of decimal digits at the front of `s`, taken off it.
std::optional<int64_t> TakeNumber(std::string_view& s) {
  size_t digits = 0;
  while (digits < s.size() && s[digits] >= '0' && s[digits] <= '9') ++digits;
  if (digits == 0) return std::nullopt;
  int64_t v = 0;
  // The digits were counted beforehand, so the failure left is overflow: 9223372036854775808 gives
  // none instead of a wrapped value, and the view stays unconsumed.
  auto [end, ec] = std::from_chars(s.data(), s.data() + digits, v);
  if (ec != std::errc() || end != s.data() + digits) return std::nullopt;
  s.remove_prefix(digits);
  return v;
}

bool TakeChar(std::string_view& s, char c) {
  if (s.empty() || s.front() != c) return false;
  s.remove_prefix(1);
  return true;
}

// Both set and of one kind (two entity tags, or two dates): a server that sends a
// tag to the size query and only a date with the part is no sign of a change.
bool ComparableValidators(std::string_view a, std::string_view b) {
  // A leading quote marks an entity tag, as PickValidator returns one only with its quotes; "abc"
  // in quotes against a date is therefore not compared.
  return !a.empty() && !b.empty() && (a.front() == '"') == (b.front() == '"');
}

}  // namespace

std::optional<ContentRange> ParseContentRange(std::string_view text) {
  std::string_view s = Trim(text);
  constexpr std::string_view kUnit = "bytes";
  // Besides refusing short text, this keeps s[i] in the loop below within bounds.
  if (s.size() < kUnit.size() + 1) return std::nullopt;
  for (size_t i = 0; i < kUnit.size(); ++i) {
    // Setting bit 0x20 folds ASCII capitals to small letters, so "Bytes" passes as well.
    if ((s[i] | 0x20) != kUnit[i]) return std::nullopt;
  }
  s.remove_prefix(kUnit.size());
  if (!TakeChar(s, ' ')) return std::nullopt;
  ContentRange range;
  auto first = TakeNumber(s);
  if (!first || !TakeChar(s, '-')) return std::nullopt;
  auto last = TakeNumber(s);
  if (!last || !TakeChar(s, '/')) return std::nullopt;
  if (TakeChar(s, '*')) {
    range.complete = -1;
  } else {
    auto complete = TakeNumber(s);
    if (!complete) return std::nullopt;
    range.complete = *complete;
  }
  // Positions count from 0, so last must stay below the total: "bytes 0-0/1" passes, "bytes 0-1/1"
  // does not. Text left after the total also voids the header.
  if (!s.empty() || *last < *first || (range.complete >= 0 && *last >= range.complete)) return std::nullopt;
  range.first = *first;
  range.last = *last;
  return range;
}

RangeAnswer JudgeRangeAnswer(const RangeAsk& ask, const RangeReply& reply) {
  using Kind = RangeAnswer::Kind;
  if (reply.status == 206) {
    auto range = ParseContentRange(reply.contentRange);
    if (!range) {
      return {Kind::Refuse, fmt::format("a part without a readable Content-Range (\"{}\") for the range {}-{}",
                                        reply.contentRange, ask.offset, ask.end)};
    }
    if (ComparableValidators(ask.validator, reply.validator) && ask.validator != reply.validator) {
      return {Kind::Refuse, fmt::format("the file changed on the server: its validator is {}, not {}", reply.validator,
                                        ask.validator)};
    }
    if (ask.total > 0 && range->complete >= 0 && range->complete != ask.total) {
      return {Kind::Refuse,
              fmt::format("the file changed on the server: it has {} bytes, not {}", range->complete, ask.total)};
    }
    // The start must match exactly, but the part may end early: for 1-1025 a part 1-500 is
    // accepted, and the next request can go on from 501.
    if (range->first != ask.offset || range->last > ask.end) {
      return {Kind::Refuse, fmt::format("the part {}-{} came for the range {}-{}", range->first, range->last,
                                        ask.offset, ask.end)};
    }
    // ParseContentRange ensured last >= first, so the cast never sees a negative number; the part
    // 1-500 needs exactly 500 bytes.
    if (reply.bodySize != static_cast<uint64_t>(range->last - range->first + 1)) {
      return {Kind::Refuse,
              fmt::format("{} bytes came for the part {}-{}", reply.bodySize, range->first, range->last)};
    }
    return {Kind::Append, {}};
  }
  if (reply.status == 200) {
    // With an unknown total (0) a whole file of whatever size is accepted.
    if (ask.total > 0 && reply.bodySize != static_cast<uint64_t>(ask.total)) {
      return {Kind::Refuse, fmt::format("the whole file came with {} bytes, not {}", reply.bodySize, ask.total)};
    }
    return {Kind::Replace, {}};
  }
  return {Kind::Refuse, fmt::format("status {} to a range request", reply.status)};
}

std::string PickValidator(std::string_view etag, std::string_view lastModified) {
  etag = Trim(etag);
  // The length test keeps a lone quote from serving as both ends. A weak tag begins with W, fails
  // the front test and leaves the date.
  if (etag.size() >= 2 && etag.front() == '"' && etag.back() == '"') return std::string(etag);
  return std::string(Trim(lastModified));
}

int64_t ParseContentLength(const std::string& text) {
  int64_t v = 0;
  // The text is not trimmed and must be digits to its end: "12 " and an empty text both give 0.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < 0) return 0;
  return v;
}

}  // namespace orlith
