// assets/web/range_answer.h
#pragma once
// What to do with the answer to a ranged GET. Only a 206 continues a partial file;
// a 200 carries the whole file and replaces what is on disk, so a server that
// ignores ranges never gets its whole body appended after the bytes already there.

#include <cstdint>
#include <string>

namespace orlith {

struct RangeAnswer {
  enum class Kind : uint8_t {
    Append,   // the asked part (or less of it): write at the offset
    Replace,  // the whole file: cut the file to nothing and write it from 0
    Refuse,   // neither: the download fails with `why`
  };
  Kind kind = Kind::Refuse;
  std::string why;
};

// The answer `status` with `bodySize` bytes to "bytes=offset-end" of a file of
// `total` bytes (0 when unknown).
RangeAnswer JudgeRangeAnswer(long status, uint64_t bodySize, int64_t offset, int64_t end, int64_t total);

// The size a Content-Length header gives; 0 (size unknown) unless it is a plain
// non-negative number.
int64_t ParseContentLength(const std::string& text);

}  // namespace orlith
