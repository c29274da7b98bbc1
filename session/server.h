// session/server.h
#pragma once
// Server: the client's one session with the game server. It holds the endpoint
// configuration, creates and replaces the socket client, connects with paced and
// counted attempts, logs in to a zone, sends extension requests (at once when logged
// in, else queued and flushed after login in the order they were made; those the
// socket client could not deliver come back to the queue's head), beats while
// the link is quiet, notices silence, loss and long sleeps, reconnects, and hands
// every reply to an abstract hook. Requests that want an answer become tasks
// (server_task.h) that end exactly once: reply, time-out, clear (code 256), a reply
// they cannot read (257), a refusal to send (258) or a delivery the connection left
// unknown (259).
//
// Abstract: a subclass (the script session) fills the hooks. Every time of the session
// is Server::RunTime(), the Player's real-time clock, so it moves with the frames as
// timers and asset time-outs do, and tests move it by stepping frames. Main thread only: the socket client's events are delivered
// inside Update, so the handlers and hooks all run there.
//
// Secrets: login parameters, the values under keys naming a secret (password, token,
// session, sign, key) and the resume token never reach a log line in the clear.
// Timing rules and states are described in docs/session.md.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "session/awaited_serials.h"
#include "session/server_task.h"
#include "platform/engine/behaviour.h"
#include "platform/net/client.h"
#include "platform/net/data_object.h"

namespace orlith {

class Server : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(Server, engine::ScriptBehaviour)

 public:
  // Keys of the server protocol.
  static constexpr std::string_view FN_FUNC = "func";
  static constexpr std::string_view FN_TASK_SN = "tid";
  static constexpr std::string_view FN_RESULT = "ret";
  static constexpr std::string_view FN_DATA = "dat";
  static constexpr std::string_view FN_PACK = "p";
  // Disconnection reasons: the server's codes 10..12, then the socket client's own.
  static constexpr std::string_view DR_LOGOUT = "logout";
  static constexpr std::string_view DR_CONFLICT = "conflict";
  static constexpr std::string_view DR_VERIFY = "verify";
  static constexpr std::string_view DR_IDLE = net::Client::kReasonIdle;
  static constexpr std::string_view DR_KICK = net::Client::kReasonKick;
  static constexpr std::string_view DR_BAN = net::Client::kReasonBan;
  static constexpr std::string_view DR_UNKNOWN = net::Client::kReasonUnknown;
  static constexpr std::string_view DR_MANUAL = net::Client::kReasonManual;

  // Error codes given to OnError.
  static constexpr int32_t kErrorConnect = 1001;  // ReconnectCount attempts failed
  static constexpr int32_t kErrorLogin = 1002;    // login refused or unanswered

  struct PackStyle {
    static constexpr int32_t None = 0;
    static constexpr int32_t Compress = 1;
    static constexpr int32_t Encrypt = 2;
    static constexpr int32_t CompressAndEncrypt = 3;
  };

  enum class Status : int32_t {
    Stop = 0,
    ReadyToConnect = 1,
    Connecting = 2,
    ConnectFailed = 3,
    Login = 4,
    Logined = 5,
    LoginFailed = 6,
  };
  // "Stop", "ReadyToConnect", ...
  static std::string_view ToString(Status status);

  class Config {
   public:
    std::string host;
    int32_t port = 0;
    std::string zone;
    int32_t compress = 0;  // threshold wish; 0 or less: none
    bool encrypt = false;
    bool debug = false;  // verbose logging

    bool Invalid() const { return port < 255 || host.empty() || zone.empty(); }
    // Both present and the same object, or equal host, port and zone.
    static bool Compare(const Config* a, const Config* b);
  };

  // One queued request; entries form a singly linked list inside the queue array.
  struct Req {
    std::string cmd;
    net::DataObjectPtr dat;
    int32_t tsn = 0;
    int32_t next = 0;
  };

  class PacketEncrypter;  // packet_handler.h
  class EnWSIOHandle;     // packet_handler.h

  Server();
  ~Server() override;

  // --- configuration (public fields) -----------------------------------------
  std::string debugTag;
  int32_t stopKeepTime = 120;      // seconds a non-instant Stop keeps the connection
  int32_t heartBeatInterval = 20;  // quiet seconds before a heartbeat; <= 0: none
  float offlineSleepTime = 10;     // background seconds after which resume reconnects
  // Transport and TLS of the socket clients made from now on (not part of Configure);
  // a new session starts with DefaultClientSettings().
  net::ClientSettings clientSettings = DefaultClientSettings();

  // What every session made from now on starts with: the client application turns TLS
  // on here before the scripts make theirs. Main thread only.
  static net::ClientSettings DefaultClientSettings();
  static void SetDefaultClientSettings(net::ClientSettings settings);

  // --- properties ----------------------------------------------------------------
  int32_t Version() const { return mVersion; }
  void set_Version(int32_t v) { mVersion = v; }
  int32_t ReconnectCount() const { return mReconnectCount; }
  void set_ReconnectCount(int32_t v) { mReconnectCount = v < 2 ? 1 : v; }
  int32_t ConnectDeltaTime() const { return mConnectDeltaTime; }
  void set_ConnectDeltaTime(int32_t v) { mConnectDeltaTime = v < 2 ? 1 : v; }
  int32_t RequestTimeout() const { return mRequestTimeout; }
  void set_RequestTimeout(int32_t v) { mRequestTimeout = v < 4 ? 3 : v; }
  int32_t EmergencyInterval() const { return mEmergencyInterval; }
  void set_EmergencyInterval(int32_t v) { mEmergencyInterval = v < 4 ? 3 : v; }
  int32_t EmergencyCount() const { return mEmergencyCount; }
  void set_EmergencyCount(int32_t v) { mEmergencyCount = v < 3 ? 2 : v; }
  const std::string& CmdHeartBeat() const { return mCmdHeartBeat; }
  // An empty text is ignored.
  void set_CmdHeartBeat(std::string_view cmd) {
    if (!cmd.empty()) mCmdHeartBeat = std::string(cmd);
  }
  Status Stat() const { return mStatus; }
  bool IsBackground() const { return mIsBackground; }
  // Stopped, or a stop is scheduled.
  bool IsStop() const { return mStatus == Status::Stop || mStopTime > 0; }
  bool UseUdp() const { return mUseUdp; }
  void set_UseUdp(bool use);
  int32_t CurTaskSn() const { return mTaskSn; }
  // The configuration's values; throw std::logic_error before the first Configure.
  int32_t Compress() const;
  void set_Compress(int32_t compress);
  bool Encrypt() const;
  void set_Encrypt(bool encrypt);
  bool Debug() const;
  void set_Debug(bool debug);
  // The configuration, or null before the first Configure.
  const Config* config() const { return mConfig.get(); }
  int32_t TaskCount() const { return mTaskCount; }
  // The socket client in use, or null.
  net::Client* client() const { return mClient.get(); }

  // Seconds of the Player's real-time clock (engine::Time::realtimeSinceStartup).
  static float RunTime();

  // --- operations ----------------------------------------------------------------
  // Same host, port and zone: only compress, encrypt and debug change and the
  // connection stays. Otherwise stores all and closes (tasks cleared).
  void Configure(const std::string& host, int32_t port, const std::string& zone, int32_t compress, bool encrypt,
                 bool debug);
  void Startup();
  // Instant: disable and close. Else: close after stopKeepTime (or now when disabled).
  void Stop(bool instant);
  void Close(bool clear);
  void Logout();
  // Fire and forget; nothing when cmd is empty or NotReady().
  void Send(const std::string& cmd, net::DataObjectPtr dat);
  // With an answer: the task, or null when refused (empty cmd, NotReady()). Without a
  // callback the request goes out as fire and forget and null is returned.
  SvrTaskPtr Send(const std::string& cmd, net::DataObjectPtr dat, SvrCallback callback);
  // True (with a warning) when requests are refused now: stopped, stop pending,
  // ConnectFailed or LoginFailed. Requests made while connecting or logging in queue.
  bool NotReady();
  // Puts tsn > 0 under "tid", sends when logged in, else queues.
  void InternalSend(const std::string& cmd, net::DataObjectPtr dat, int32_t tsn);
  // Sends one extension request now; false when it cannot go out now.
  bool SendRequest(const std::string& cmd, net::DataObjectPtr dat);
  void HeartBeat();

  // "1.2.3" -> 10203; empty or below 2 -> 1.
  static int32_t ParseVer(std::string_view ver);

  // --- tasks -----------------------------------------------------------------------
  SvrTaskPtr SendTask(const std::string& cmd, net::DataObjectPtr dat, SvrCallback callback);
  SvrTaskPtr RemoveTask(int32_t tsn);
  SvrTaskPtr GetTask(int32_t tsn) const;

  // --- payloads --------------------------------------------------------------------
  // {"func": func, "dat": "(" + data + ");"}
  net::DataObjectPtr CreateDataObject(const std::string& func, const std::string& data) const;
  // "dat" = data, or ";" when empty. Payloads always travel as plain text.
  static void DataObjectPutData(net::DataObject& obj, const std::string& data, int32_t compress, bool encrypt);
  // The payload text by "p"; none when there is no "dat" (or it does not unpack).
  static std::optional<std::string> DataObjectGetData(const net::DataObject& dataObj);

  // Installs the packet hooks into the current client (packet_handler.cpp).
  void EncryptInject();

  // A dump of `obj` for log lines with secrets masked; `all` masks every value (the
  // login parameters). "null" for none.
  static std::string MaskedDump(const net::DataObject* obj, bool all = false);

  // --- hooks, in slot order ----------------------------------------------------------
  virtual bool HasTask() const { return mTaskCount > 0; }
  virtual void OnDisconnect(const std::string& reason) = 0;
  virtual void OnError(int32_t code, const std::string& msg) = 0;
  virtual net::DataObjectPtr GetLoginData() = 0;
  virtual void OnLoginSuccess(const net::DataObjectPtr& dat) = 0;
  // Drops queued requests and completes every task with code 256.
  virtual void OnClearTask();
  // Starts the task's time-out once its request has gone out.
  virtual void OnTaskStart(int32_t tsn);
  // Times out expired tasks.
  virtual void OnCheckTask();
  virtual net::DataObjectPtr GetHeartBeatData() { return nullptr; }
  // Every extension reply; the result becomes the completed task's Data. A reply whose
  // "tid" or "ret" is no 32-bit integer comes with ret SvrTask::kBadReplyCode, a
  // refused request with SvrTask::kRefusedCode and no reply (dataObj null), and one
  // whose delivery is unknown with SvrTask::kDeliveryUnknownCode and no reply.
  virtual engine::Value OnGameEvent(int32_t tsn, int32_t ret, const std::string& func,
                                    const net::DataObjectPtr& dataObj) = 0;

 protected:
  void OnDestroy() override;
  void Update() override;
  void OnApplicationPause(bool pause) override;

  void LogInfo(std::string_view text) const;
  void LogWarning(std::string_view text) const;
  void LogError(std::string_view text) const;

 private:
  enum class SendResult { Sent, NotNow, Refused };

  void Connect();
  void Login();
  void FlushQueue();
  SendResult TrySend(const std::string& cmd, const net::DataObjectPtr& dat);
  // A request that cannot go out ends its task now (SvrTask::kRefusedCode), also
  // through OnGameEvent with no reply, never by its time-out.
  void EndRefused(const std::string& cmd, int32_t tsn);
  // Ends the task of `tsn` now with `code`, through OnGameEvent with no reply too.
  void EndWithoutReply(const std::string& cmd, int32_t tsn, int32_t code);
  void Enqueue(const std::string& cmd, net::DataObjectPtr dat, int32_t tsn);
  // Requests the socket client took but never delivered, back at the queue's head.
  // Gives back those it may have delivered, for EndDeliveryUnknown.
  std::vector<net::UndeliveredRequest> Requeue(std::vector<net::UndeliveredRequest> requests);
  // Ends their tasks with SvrTask::kDeliveryUnknownCode: they are never sent again.
  void EndDeliveryUnknown(const std::vector<net::UndeliveredRequest>& requests);
  void ClearQueue();
  void PutTask(const SvrTaskPtr& task);
  void UpdateRetired();
  void ApplyCompress();
  void ApplyEncrypt();
  void StartUdp();
  bool Verbose() const { return mConfig && mConfig->debug; }

  void OnConnection(const net::ClientEvent& e);
  void OnConnectionRetry(const net::ClientEvent& e);
  void OnConnectionResume(const net::ClientEvent& e);
  void OnConnectionLost(const net::ClientEvent& e);
  void OnLogin(const net::ClientEvent& e);
  void OnLogout(const net::ClientEvent& e);
  void OnLoginError(const net::ClientEvent& e);
  void OnExtension(const net::ClientEvent& e);
  void OnUdpInit(const net::ClientEvent& e);
  void OnDebugMessage(const net::ClientEvent& e);

  int32_t mVersion = 1;
  int32_t mReconnectCount = 3;
  int32_t mConnectDeltaTime = 3;
  int32_t mRequestTimeout = 10;
  int32_t mEmergencyInterval = 3;
  int32_t mEmergencyCount = 2;
  std::string mCmdHeartBeat = "hb";
  bool mUseUdp = false;

  std::unique_ptr<net::Client> mClient;
  std::unique_ptr<Config> mConfig;
  // Clients replaced while still connecting, closed once they settle.
  std::deque<std::unique_ptr<net::Client>> mRetired;
  float mStopTime = 0;
  float mNextConnectTime = 0;
  float mLoginExpTime = 0;
  int32_t mConnectCount = 0;
  float mNextCheckTaskTime = 0;
  Status mStatus = Status::Stop;
  bool mIsBackground = false;
  float mBackgroundTime = 0;
  float mSendTime = 0;
  float mReceiveTime = 0;
  int32_t mHeartBeatCount = 0;
  bool mWarnedPlainLogin = false;

  // Request queue: entry 0 unused; head..tail in the order the requests were made;
  // freed entries chained through negated indices in mReqFree.
  std::vector<Req> mReqList;
  int32_t mReqSize = 0;
  int32_t mReqHead = 0;
  int32_t mReqTail = 0;
  int32_t mReqFree = 0;

  // Task table: chained buckets, prime counts.
  int32_t mTaskSn = 0;
  std::vector<SvrTaskPtr> mTasks;
  int32_t mTaskCount = 0;
  // Requests that went out and have no reply yet: only these may end with a delivery
  // left unknown. Forgotten by the reply, the task's end, or a time-out's worth later.
  AwaitedSerials mAwaiting;

  // The packet cipher of the current client (shared with its packet handler).
  std::shared_ptr<PacketEncrypter> mEncrypter;
  std::shared_ptr<EnWSIOHandle> mWsHandle;
};

}  // namespace orlith
