/*
 * Downloads the rest of a file chunk by chunk as a coroutine that yields while a request is under
 * way. The file's own position drives the loop: it sets the next range and is read again after
 * each write, so a short part simply makes the next request start earlier. Every reply passes
 * JudgeRangeAnswer before a byte reaches the file, and each way out of the loop releases its
 * request first.
 */
#include "assets/web/ranged_fetch.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <span>

#include "assets/core/url.h"
#include "assets/web/range_answer.h"
#include "platform/engine/log.h"
#include "platform/engine/web/web_request.h"

namespace orlith {

using engine::Log;
using engine::WebRequest;

LoadRoutine FetchRanges(DownloadFile& file, RangedFetch fetch, bool& failed) {
  const int64_t size = fetch.size;
  int64_t position = file.position();
  std::string why;
  while (position < size) {
    // Both ends are inclusive. With size 3000 and block 1024 the ranges are 0-0, 1-1025, 1026-2050
    // and 2051-2999, the last one cut by size - 1.
    int64_t end = position < 1 ? 0 : std::min(position + fetch.block, size - 1);
    Log::Info(fmt::format(fmt::runtime(fetch.chunkLog), position, end));
    std::shared_ptr<WebRequest> request = WebRequest::Get(Url::Dynamic(fetch.url));
    request->SetRequestHeader("Range", fmt::format("bytes={}-{}", position, end));
    // A file changed since the size query comes back whole instead of as a part.
    if (!fetch.validator.empty()) request->SetRequestHeader("If-Range", fetch.validator);
    request->Send();
    float last = 0;
    while (!request->isDone()) {
      float p = request->downloadProgress();
      // The chunk's progress is scaled to its bytes and added to those already in the file, giving
      // a share of the whole.
      double done = p * static_cast<double>(end - position) + static_cast<double>(position);
      if (fetch.progress) fetch.progress(static_cast<float>(done / static_cast<double>(size)), p > last);
      last = std::max(last, p);
      co_await NextStep{};
      if (fetch.resumed) fetch.resumed();
    }
    if (request->error()) {
      failed = true;
      Log::Warning(fmt::format("{} {}", fetch.where, *request->error()));
      request->Release();
      co_return;
    }
    std::span<const uint8_t> bytes = request->data();
    // Leaving by break keeps position below size, so the check after the loop reports the failure.
    if (bytes.empty()) {
      request->Release();
      break;
    }
    // RangeReply holds only views, so these strings need names that outlive the judgement.
    const std::string replyValidator =
        PickValidator(request->GetResponseHeader("ETag"), request->GetResponseHeader("Last-Modified"));
    const std::string contentRange = request->GetResponseHeader("Content-Range");
    RangeAnswer answer = JudgeRangeAnswer({.offset = position, .end = end, .total = size, .validator = fetch.validator},
                                          {.status = request->responseCode(),
                                           .bodySize = bytes.size(),
                                           .contentRange = contentRange,
                                           .validator = replyValidator});
    if (answer.kind == RangeAnswer::Kind::Refuse) {
      failed = true;
      Log::Warning(fmt::format("{} {}", fetch.where, answer.why));
      request->Release();
      co_return;
    }
    // The cut must succeed before the write is tried, or the whole body would land behind the old
    // bytes. The request is released only afterwards, as bytes merely views its data.
    if ((answer.kind == RangeAnswer::Kind::Replace && !file.Truncate(0, &why)) || !file.Write(bytes, &why)) {
      failed = true;
      Log::Error(fmt::format("{} {}", fetch.where, why));
      request->Release();
      co_return;
    }
    request->Release();
    // Told only once the new bytes are written, so the caller never records a validator for
    // content that failed to reach the file.
    if (answer.kind == RangeAnswer::Kind::Replace && fetch.replaced) fetch.replaced(replyValidator);
    position = file.position();
  }
  if (position < size) {
    // The server stopped answering with bytes before the end.
    failed = true;
    Log::Warning(fmt::format("{} ended at {} of {} bytes", fetch.where, position, size));
  }
}

}  // namespace orlith
