// session/server_task.h
#pragma once
// SvrTask: one request that wants an answer. The session gives it a serial, starts
// its time-out when the request has actually gone out, and completes it exactly once:
// by the reply of that serial, by its time-out, by a clear of the session's tasks
// (code 256), by a reply it cannot read (257), by a refusal to send (258) or by a
// request the connection may or may not have delivered (259). The callback runs on
// that one completion and is dropped afterwards.
//
// Tasks are shared: the session's table holds one until it completes, the sender may
// keep its handle to read the outcome. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "assets/core/asset_interfaces.h"
#include "core/callback.h"
#include "platform/engine/value.h"
#include "platform/net/data_object.h"

namespace orlith {

class SvrTask;
using SvrCallback = Callback<void(SvrTask&)>;
using SvrTaskPtr = std::shared_ptr<SvrTask>;

class SvrTask final : public IProgress {
 public:
  enum : int32_t { kCreated = 0, kStarted = 1, kCompleted = 2, kTimedOut = 3 };
  // The code of a task completed by a clear of the session's tasks.
  static constexpr int32_t kClearedCode = 256;
  // The reply of the task's serial has a "tid" or "ret" that is no 32-bit integer.
  static constexpr int32_t kBadReplyCode = 257;
  // The session refused to send the request: it cannot be framed, or it is over the
  // server's size limit. Sending it again would fail the same way.
  static constexpr int32_t kRefusedCode = 258;
  // The connection dropped while the request may have reached the server, and the
  // server could not tell whether it had: it is not sent again, since that could do it
  // twice, and its reply (if any) went with the connection.
  static constexpr int32_t kDeliveryUnknownCode = 259;

  // Throws std::invalid_argument "create SvrTask tsn must big than 0" for sn <= 0.
  SvrTask(int32_t sn, SvrCallback callback);

  // Only from created: started, expiring `timeOut` seconds of Server::RunTime from now.
  void Start(float timeOut);
  // Started and expired: timed out (callback called), true. Not started: whether it
  // timed out before.
  bool CheckTimeOut();
  // Only when started: completed with the reply's values, callback called.
  void Complete(int32_t code, engine::Value data, net::DataObjectPtr dataObj);
  // The session cleared its tasks: completes a created or started task with 256 so its
  // callback is never lost.
  void Clear() { Fail(kClearedCode); }
  // Completes a created or started task with `code` and no data.
  void Fail(int32_t code);

  bool Success() const { return mStatus == kCompleted && mCode == 0; }
  int32_t Code() const { return mCode; }
  const engine::Value& Data() const { return mData; }
  const net::DataObjectPtr& DataObj() const { return mDataObj; }
  int32_t Status() const { return mStatus; }

  // IProgress
  float process() const override { return 0; }
  bool isDone() const override { return mStatus > kStarted; }
  bool isTimeOut() const override { return mStatus == kTimedOut; }
  std::string processMsg() const override { return processMsg_; }
  void set_processMsg(std::string msg) override { processMsg_ = std::move(msg); }

  const int32_t sn;
  // For the task's users; the task does not read it.
  bool hideErr = false;

 private:
  friend class Server;
  // Calls the callback when it is available, logs a gone or throwing one; drops it.
  void OnComplete();

  float mExpTime = 0;
  int32_t mStatus = kCreated;
  int32_t mCode = 0;
  engine::Value mData;
  net::DataObjectPtr mDataObj;
  SvrCallback mCallback;
  SvrTaskPtr next;  // the next task in the same bucket of the session's table
  std::string processMsg_;
};

}  // namespace orlith
