// apps/devserver/byte_ranges.h
#pragma once
// Which bytes of a file the HTTP folder sends for a GET, from its Range and
// If-Range headers, as HTTP (RFC 9110) has them:
//
// - no Range, a unit other than bytes, or a range set that does not parse: the
//   whole file (200); so is an empty file, whatever is asked;
// - If-Range of another validator than the file's current one (an entity tag
//   compared strongly, a date exactly): the whole file, so a client never joins a
//   part of a changed file to the one it has;
// - no range that starts inside the file: unsatisfiable (416);
// - one satisfiable range: that part (206); several: those parts in the order asked,
//   unless they overlap or add up to more than the file, which gets the whole file
//   instead (never more bytes than the file holds, however many ranges ask).
//
// A pure function, for any thread.

#include <cstdint>
#include <string_view>
#include <vector>

namespace orlith::devserver {

struct ByteSpan {
  uint64_t first = 0;
  uint64_t last = 0;  // inclusive
  bool operator==(const ByteSpan&) const = default;
};

struct RangePlan {
  enum class Kind : uint8_t { Whole, Parts, Unsatisfiable };
  Kind kind = Kind::Whole;
  std::vector<ByteSpan> parts;  // Parts: at least one
};

struct RangeRequest {
  std::string_view range;    // the Range header, "" when absent
  std::string_view ifRange;  // the If-Range header, "" when absent
  std::string_view etag;     // the file's current validators
  std::string_view lastModified;
};

[[nodiscard]] RangePlan PlanRanges(const RangeRequest& request, uint64_t size);

}  // namespace orlith::devserver
