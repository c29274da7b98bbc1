// assets/web/range_answer.h
#pragma once
// What to do with the answer to a ranged GET, for WebDownTask and the package
// download alike. Only a 206 whose Content-Range is exactly the asked part of the
// file we know continues a partial file; a 200 carries the whole file and replaces
// what is on disk, so a server that ignores ranges never gets its whole body
// appended after the bytes already there. An answer that shows another file (its
// total or its validator differs) is refused, so the bytes of two versions of a file
// never join; the caller's next size query then finds the change and starts again.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orlith {

// The request "bytes=offset-end" of a file known to have `total` bytes (0 when
// unknown) and the validator `validator` ("" when none).
struct RangeAsk {
  int64_t offset = 0;
  int64_t end = 0;  // inclusive
  int64_t total = 0;
  std::string_view validator;
};

struct RangeReply {
  long status = 0;
  uint64_t bodySize = 0;
  std::string_view contentRange;  // the "Content-Range" header, "" when absent
  std::string_view validator;     // PickValidator of the answer's headers
};

struct RangeAnswer {
  enum class Kind : uint8_t {
    Append,   // the asked part (or less of it): write at the offset
    Replace,  // the whole file: cut the file to nothing and write it from 0
    Refuse,   // neither: the download fails with `why`
  };
  Kind kind = Kind::Refuse;
  std::string why;
};

[[nodiscard]] RangeAnswer JudgeRangeAnswer(const RangeAsk& ask, const RangeReply& reply);

// "bytes first-last/complete"; complete is -1 for "*". None for anything else,
// the unsatisfied form "bytes */size" included.
struct ContentRange {
  int64_t first = 0;
  int64_t last = 0;
  int64_t complete = -1;
};
[[nodiscard]] std::optional<ContentRange> ParseContentRange(std::string_view text);

// What a download keeps to tell versions of a file apart, from an answer's "ETag"
// and "Last-Modified" headers: a strong entity tag, else the date, else "". A weak
// tag is passed over: it may not be sent in If-Range.
[[nodiscard]] std::string PickValidator(std::string_view etag, std::string_view lastModified);

// The size a Content-Length header gives; 0 (size unknown) unless it is a plain
// non-negative number.
int64_t ParseContentLength(const std::string& text);

}  // namespace orlith
