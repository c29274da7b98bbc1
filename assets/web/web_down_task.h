// assets/web/web_down_task.h
#pragma once
// WebDownTask: one file fetched over HTTP into a local path in ranged chunks,
// resuming from the bytes already on disk. Whoever polls drives it: each read of
// isDone advances its routine by one step (a script reading it each frame, or the
// WebDown host), while the web requests move on by themselves between reads.
//
// The routine: a size query (HEAD; any error ends the task with `error`, a 404
// included), then the file opened at its end; an unknown size (no length) is
// fetched in one request. Otherwise the side record beside the file (see
// download_record.h) decides: the bytes on disk count only while it names the size
// and validator the server reports now, else the file starts again from byte 0 under
// a new record. A file already complete finishes at once, and otherwise chunks
// "bytes=pos-(pos+block)" follow (the first one asks for byte 0 alone), each with
// If-Range, until the size is reached. Only a 206 of exactly the asked part
// continues the file; a 200 brings the whole file, which replaces it (range_answer.h).
// Ending short of the size (an empty answer) is an error too. The partial file and
// its record stay for a later Reset, or a new task on the same path, to resume.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "assets/core/asset_interfaces.h"
#include "assets/core/load_routine.h"
#include "platform/engine/object.h"

namespace orlith {

class WebDownTask final : public engine::Object, public IProgress {
  ENGINE_OBJECT(WebDownTask, engine::Object)

 public:
  static constexpr int32_t kMinBlock = 1024;

  WebDownTask() : WebDownTask({}, {}, kMinBlock) {}
  // Stores the three (the block as at least kMinBlock); nothing is sent yet.
  WebDownTask(std::string url, std::string path, int32_t block);
  ~WebDownTask() override;
  static engine::Ref<WebDownTask> New(std::string url, std::string path, int32_t block) {
    return engine::New<WebDownTask>(std::move(url), std::move(path), block);
  }

  const std::string& url() const { return mUrl; }
  void set_url(std::string url) { mUrl = std::move(url); }
  const std::string& path() const { return mPath; }
  void set_path(std::string path) { mPath = std::move(path); }
  int32_t block() const { return mBlock; }
  void set_block(int32_t block) { mBlock = block < kMinBlock ? kMinBlock : block; }
  // The file's size on the server, 0 until known.
  int64_t size() const { return mSize; }
  double sizekb() const { return static_cast<double>(mSize / 1024); }
  bool error() const { return mErr; }

  // IProgress. isDone advances the routine one step (it is a read that drives, as
  // scripts use it), so it changes the task although it reads as a query.
  float process() const override { return mPro; }
  bool isDone() const override;
  bool isTimeOut() const override { return false; }
  std::string processMsg() const override { return processMsg_; }
  void set_processMsg(std::string msg) override { processMsg_ = std::move(msg); }

  // Reads isDone; when that gives true, a fresh routine replaces the finished one,
  // so the next reads download again, resuming the file while its record allows.
  void Reset();

 protected:
  void ReleaseHeld() override;

 private:
  bool Advance();
  LoadRoutine Download();

  std::string mUrl;
  std::string mPath;
  float mPro = 0;
  int64_t mSize = 0;
  int32_t mBlock = kMinBlock;
  bool mErr = false;
  std::string processMsg_;
  // Held by shared_ptr: a step must not drop the routine it runs in.
  std::shared_ptr<LoadRoutine> mOnDown;
  bool finished_ = false;
};

}  // namespace orlith
