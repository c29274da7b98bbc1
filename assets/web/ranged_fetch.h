// assets/web/ranged_fetch.h
#pragma once
// The ranged part of a resumable download, shared by WebDownTask and the package
// download: from the file's position up to the server's size, chunks
// "bytes=pos-(pos+block)" (from byte 0 the first asks for that byte alone), each
// with If-Range when a validator is known. Only a 206 of exactly the asked part
// continues the file; a 200 brings the whole file, which replaces it
// (range_answer.h). A failed request, a refused answer, a failed write and an end
// short of the size (an empty answer) each fail the fetch, logged once; the file
// keeps what it has, for a later run to resume.
//
// Main thread, inside a load routine.

#include <cstdint>
#include <functional>
#include <string>

#include "assets/core/load_routine.h"
#include "assets/web/download_file.h"

namespace orlith {

struct RangedFetch {
  std::string url;        // each chunk asks for Url::Dynamic of it
  int64_t size = 0;       // the file's size on the server, above 0
  std::string validator;  // sent as If-Range; "" sends none
  int64_t block = 0;      // a chunk after the first is block + 1 bytes
  std::string where;      // leads every failure line: "download URL:", "dl [name]"
  std::string chunkLog;   // logged per chunk, with the range's first and last byte
  // Each step while a chunk is under way, before waiting: the share of the whole
  // file done, and whether this chunk's own progress grew since the last call.
  std::function<void(float share, bool grew)> progress;
  std::function<void()> resumed;  // after each of those waits
  // A whole answer replaced the file; the answer's validator ("" when none).
  std::function<void(const std::string& validator)> replaced;
};

// Runs the chunks until the file holds `size` bytes; `failed` is set when it ends
// short of that. Pass a named RangedFetch: g++ 12 frees a braced temporary handed
// to a coroutine twice.
LoadRoutine FetchRanges(DownloadFile& file, RangedFetch fetch, bool& failed);

}  // namespace orlith
