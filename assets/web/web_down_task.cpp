#include "assets/web/web_down_task.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "assets/core/url.h"
#include "assets/web/download_file.h"
#include "assets/web/download_record.h"
#include "assets/web/range_answer.h"
#include "assets/web/ranged_fetch.h"
#include "platform/engine/log.h"
#include "platform/engine/web/web_request.h"

namespace orlith {

ENGINE_DEFINE_TYPE(WebDownTask, "Orlith.WebDownTask", "Orlith.Assets")

using engine::Log;
using engine::WebRequest;

WebDownTask::WebDownTask(std::string url, std::string path, int32_t block)
    : mUrl(std::move(url)), mPath(std::move(path)) {
  set_block(block);
  mOnDown = std::make_shared<LoadRoutine>(Download());
}

WebDownTask::~WebDownTask() = default;

void WebDownTask::ReleaseHeld() {
  mOnDown.reset();
  engine::Object::ReleaseHeld();
}

bool WebDownTask::isDone() const {
  // Objects are only ever made through New, never const, so this is sound.
  return const_cast<WebDownTask*>(this)->Advance();
}

bool WebDownTask::Advance() {
  if (finished_) return true;
  std::shared_ptr<LoadRoutine> routine = mOnDown;
  if (!routine) return finished_ = true;
  try {
    if (!routine->Step()) finished_ = true;
  } catch (const std::exception& e) {
    Log::Error(fmt::format("download {} failed: {}", mUrl, e.what()));
    mErr = true;
    finished_ = true;
  }
  // A finished routine's frame holds the request and the file: free them now.
  if (finished_) mOnDown = std::make_shared<LoadRoutine>();
  return finished_;
}

void WebDownTask::Reset() {
  if (!isDone()) return;
  mOnDown = std::make_shared<LoadRoutine>(Download());
  finished_ = false;
}

LoadRoutine WebDownTask::Download() {
  mPro = 0;
  mSize = 0;
  mErr = false;
  co_await NextStep{};

  // The size.
  std::shared_ptr<WebRequest> request = WebRequest::Head(Url::Dynamic(mUrl));
  request->Send();
  while (!request->isDone()) co_await NextStep{};
  if (request->error()) {
    // A missing file too: finishing "complete" with an empty file would hide it.
    Log::Warning(fmt::format("download {}: size query failed: {}", mUrl, *request->error()));
    mErr = true;
    request->Release();
    co_return;
  }
  mSize = ParseContentLength(request->GetResponseHeader("Content-Length"));
  const std::string validator =
      PickValidator(request->GetResponseHeader("ETag"), request->GetResponseHeader("Last-Modified"));
  request->Release();

  DownloadFile file;
  std::string why;
  std::error_code ec;
  if (std::filesystem::exists(mPath, ec)) {
    if (!file.OpenExisting(mPath, &why)) Log::Error(fmt::format("download {}: {}", mUrl, why));
  }
  if (!file.isOpen() && !file.Create(mPath, &why)) {
    Log::Error(fmt::format("download {}: {}", mUrl, why));
    mErr = true;
    co_return;
  }
  int64_t position = file.position();
  Log::Info(fmt::format("download app current {}/{} ", position, mSize));

  if (mSize == 0) {
    // No length (a chunked answer): one request for the whole file, which replaces
    // whatever lies on disk, since its bytes cannot be matched to a range.
    request = WebRequest::Get(Url::Dynamic(mUrl));
    request->Send();
    while (!request->isDone()) {
      mPro = std::max(mPro, request->downloadProgress());
      co_await NextStep{};
    }
    // Without a size nothing can be resumed later either.
    DeleteDownloadRecord(mPath);
    if (request->error()) {
      mErr = true;
      Log::Warning(fmt::format("download {}: {}", mUrl, *request->error()));
    } else if (!file.Truncate(0, &why) || !file.Write(request->data(), &why)) {
      mErr = true;
      Log::Error(fmt::format("download {}: {}", mUrl, why));
    } else {
      mPro = 1;
    }
    request->Release();
    co_return;
  }
  // The bytes on disk continue only the version of the file that the record names.
  const DownloadRecord current{mSize, validator};
  const std::optional<DownloadRecord> kept = ReadDownloadRecord(mPath);
  if (kept != current || position > mSize) {
    if (position > 0) {
      Log::Warning(fmt::format("download {}: the local {} bytes are not of the server's file of {} ({}); starting again",
                               mUrl, position, mSize,
                               !kept ? "no record of them" : kept != current ? "it changed" : "longer"));
      if (!file.Truncate(0, &why)) {
        Log::Error(fmt::format("download {}: {}", mUrl, why));
        mErr = true;
        co_return;
      }
      position = 0;
    }
    // Cut first, then recorded: a run stopped in between leaves nothing to splice.
    WriteDownloadRecord(mPath, current);
  }
  if (position >= mSize) {
    mPro = 1;
    co_return;
  }
  mPro = static_cast<float>(static_cast<double>(position) / static_cast<double>(mSize));

  request.reset();
  RangedFetch fetch{.url = mUrl,
                    .size = mSize,
                    .validator = validator,
                    .block = mBlock,
                    .where = fmt::format("download {}:", mUrl),
                    .chunkLog = "download app bytes={}-{}",
                    .progress = [this](float share, bool) { mPro = std::max(mPro, share); },
                    .resumed = [this] { Log::Info(fmt::format("{}", mPro)); },
                    // A whole answer may be a newer version of the same size: the record follows it.
                    .replaced = [this, &validator](const std::string& replyValidator) {
                      if (!replyValidator.empty() && replyValidator != validator) {
                        WriteDownloadRecord(mPath, {mSize, replyValidator});
                      }
                    }};
  bool failed = false;
  co_await FetchRanges(file, std::move(fetch), failed);
  if (failed) {
    mErr = true;
  } else {
    mPro = 1;
  }
}

}  // namespace orlith
