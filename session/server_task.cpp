/*
 * Takes a request from created through started to one final state. Each ending stores its status
 * and any results before OnComplete, so the callback reads a finished task, and the status checks
 * turn later endings into no-ops.
 */
#include "session/server_task.h"

#include <fmt/core.h>

#include <exception>
#include <stdexcept>

#include "session/server.h"
#include "core/system_extend.h"
#include "platform/engine/log.h"

namespace orlith {

SvrTask::SvrTask(int32_t serial, SvrCallback callback) : sn(serial), mCallback(std::move(callback)) {
  if (serial <= 0) throw std::invalid_argument("create SvrTask tsn must big than 0");
}

void SvrTask::Start(float timeOut) {
  if (mStatus != kCreated) return;
  mStatus = kStarted;
  mExpTime = Server::RunTime() + timeOut;
}

bool SvrTask::CheckTimeOut() {
  if (mStatus != kStarted) return mStatus == kTimedOut;
  // Strict: started at 10 with a time-out of 5, the task is still live at exactly 15. mCode stays
  // 0 on expiry, so only the status tells it from success.
  if (mExpTime < Server::RunTime()) {
    mStatus = kTimedOut;
    OnComplete();
    return true;
  }
  return false;
}

void SvrTask::Complete(int32_t code, engine::Value data, net::DataObjectPtr dataObj) {
  if (mStatus != kStarted) return;
  mStatus = kCompleted;
  mCode = code;
  mData = std::move(data);
  mDataObj = std::move(dataObj);
  OnComplete();
}

void SvrTask::Fail(int32_t code) {
  // Unlike Complete, this lets a created task (0) through.
  if (mStatus > kStarted) return;
  mStatus = kCompleted;
  mCode = code;
  mData = {};
  mDataObj = nullptr;
  OnComplete();
}

void SvrTask::OnComplete() {
  // Dropped before the call: a callback that sends again cannot reach this task twice.
  SvrCallback callback = std::move(mCallback);
  mCallback = {};
  if (!SystemExtend::IsAvailable(callback)) {
    engine::Log::Warning(fmt::format("任务[{0}]执行失败,任务回调不可用", sn));
    return;
  }
  // An exception from the callback stops here, so whoever ended the task carries on.
  try {
    callback(*this);
  } catch (const std::exception& e) {
    engine::Log::Warning(fmt::format("任务[{0}]执行失败,错误信息如下:\n", sn) + e.what());
  } catch (...) {
    engine::Log::Warning(fmt::format("任务[{0}]执行失败,错误信息如下:\n", sn) + "unknown exception");
  }
}

}  // namespace orlith
