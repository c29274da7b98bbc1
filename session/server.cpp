#include "session/server.h"

#include <fmt/core.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <exception>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "core/env.h"
#include "util/security/scramble_step.h"
#include "session/packet_handler.h"
#include "host/localization.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/net/ws_codec.h"
#include "util/hash_helpers.h"
#include "util/security/encryption.h"

namespace orlith {

ENGINE_DEFINE_ABSTRACT_TYPE(Server, "Orlith.Server", "Orlith.Core")

namespace {

constexpr std::string_view kTimeoutText = "操作超时";

net::ClientSettings& DefaultSettings() {
  static net::ClientSettings settings;
  return settings;
}

// The server's reason codes 10..12 next to the client's own 0..2; the rest unknown.
void WidenReasons() {
  static std::once_flag once;
  std::call_once(once, [] {
    try {
      std::vector<std::string> reasons = net::Client::DisconnectionReasons();
      reasons.resize(16, std::string(Server::DR_UNKNOWN));
      for (size_t i = 3; i < reasons.size(); ++i) reasons[i] = std::string(Server::DR_UNKNOWN);
      reasons[10] = std::string(Server::DR_LOGOUT);
      reasons[11] = std::string(Server::DR_CONFLICT);
      reasons[12] = std::string(Server::DR_VERIFY);
      net::Client::SetDisconnectionReasons(std::move(reasons));
    } catch (const std::exception& e) {
      engine::Log::Exception(e);
    }
  });
}

// Any integer type of a reply field as an int; none when absent or of another type.
struct IntField {
  bool present = false;
  std::optional<int32_t> value;
};
IntField IntOf(const net::TypedValue* v) {
  if (!v) return {};
  IntField f{true, std::nullopt};
  auto fits = [&](int64_t n) {
    if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max())
      f.value = static_cast<int32_t>(n);
  };
  if (auto* p = v->Get<int32_t>()) fits(*p);
  else if (auto* s = v->Get<int16_t>()) fits(*s);
  else if (auto* b = v->Get<uint8_t>()) fits(*b);
  else if (auto* l = v->Get<int64_t>()) fits(*l);
  return f;
}

IntField ReadInt(const net::DataObject& obj, std::string_view key) { return IntOf(obj.Get(key)); }

// Past this many keys an object's own index finds a key faster than a walk does.
constexpr size_t kWalkedKeys = 16;

// A reply's "tid" and "ret" (as ReadInt reads them), found in one walk of a small reply.
std::pair<IntField, IntField> ReadSerialAndResult(const net::DataObject& reply) {
  if (reply.Size() > kWalkedKeys) return {ReadInt(reply, Server::FN_TASK_SN), ReadInt(reply, Server::FN_RESULT)};
  const net::TypedValue* tid = nullptr;
  const net::TypedValue* ret = nullptr;
  for (const net::DataObject::Entry& entry : reply.Entries()) {
    if (entry.key == Server::FN_TASK_SN) tid = &entry.value;
    else if (entry.key == Server::FN_RESULT) ret = &entry.value;
  }
  return {IntOf(tid), IntOf(ret)};
}

// The serial a "tid" that is no 32-bit integer still names: a whole number of another
// type, or a decimal text, within the serials' range. None when it can name no task.
std::optional<int32_t> SerialIn(const net::TypedValue& v) {
  auto whole = [](double d) -> std::optional<int32_t> {
    if (d >= 1 && d <= std::numeric_limits<int32_t>::max() && std::floor(d) == d) return static_cast<int32_t>(d);
    return std::nullopt;
  };
  if (const auto* d = v.Get<double>()) return whole(*d);
  if (const auto* f = v.Get<float>()) return whole(*f);
  if (const auto* text = v.Get<std::string>()) {
    int32_t n = 0;
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), n);
    if (ec == std::errc() && end == text->data() + text->size() && n > 0) return n;
  }
  return std::nullopt;
}

bool IsSecretKey(std::string_view key) {
  std::string lower(key);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (std::string_view word : {"password", "token", "session", "sign", "key"})
    if (lower.find(word) != std::string::npos) return true;
  return false;
}

constexpr int kMaskDepth = 64;
net::DataObjectPtr MaskObject(const net::DataObject& obj, bool all, int depth);

net::TypedValue MaskValue(const net::TypedValue& v, int depth) {
  if (depth > kMaskDepth) return net::TypedValue::UtfString("...");
  if (auto* o = v.Get<net::DataObjectPtr>()) return net::TypedValue::Object(MaskObject(**o, false, depth + 1));
  if (auto* a = v.Get<net::DataArrayPtr>()) {
    auto copy = net::DataArray::Make();
    for (const net::TypedValue& item : (*a)->Items()) copy->Add(MaskValue(item, depth + 1));
    return net::TypedValue::Array(copy);
  }
  if (auto* c = v.Get<net::ClassObjectPtr>()) {
    auto copy = net::ClassObject::Make((*c)->className);
    copy->fields = MaskObject(*(*c)->fields, false, depth + 1);
    return net::TypedValue::Class(copy);
  }
  return v;
}

net::DataObjectPtr MaskObject(const net::DataObject& obj, bool all, int depth) {
  auto copy = net::DataObject::Make();
  for (const auto& entry : obj.Entries()) {
    if (all || IsSecretKey(entry.key)) copy->PutUtfString(entry.key, std::string(net::kMasked));
    else copy->Put(entry.key, MaskValue(entry.value, depth));
  }
  return copy;
}

std::string TextForm(const net::TypedValue& v) {
  return std::visit(
      [&](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) return "";
        else if constexpr (std::is_same_v<T, bool>) return x ? "true" : "false";
        else if constexpr (std::is_same_v<T, uint8_t> || std::is_same_v<T, int16_t> || std::is_same_v<T, int32_t> ||
                           std::is_same_v<T, int64_t>)
          return std::to_string(x);
        else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) return fmt::format("{}", x);
        else if constexpr (std::is_same_v<T, std::string>) return x;
        else if constexpr (std::is_same_v<T, net::DataObjectPtr>) return x->Dump();
        else if constexpr (std::is_same_v<T, net::DataArrayPtr>) return x->Dump();
        else return std::string(net::ToString(v.type()));
      },
      v.value());
}

}  // namespace

std::string_view Server::ToString(Status status) {
  switch (status) {
    case Status::Stop: return "Stop";
    case Status::ReadyToConnect: return "ReadyToConnect";
    case Status::Connecting: return "Connecting";
    case Status::ConnectFailed: return "ConnectFailed";
    case Status::Login: return "Login";
    case Status::Logined: return "Logined";
    case Status::LoginFailed: return "LoginFailed";
  }
  return "Unknown";
}

bool Server::Config::Compare(const Config* a, const Config* b) {
  if (!a || !b) return false;
  if (a == b) return true;
  return a->host == b->host && a->port == b->port && a->zone == b->zone;
}

net::ClientSettings Server::DefaultClientSettings() { return DefaultSettings(); }
void Server::SetDefaultClientSettings(net::ClientSettings settings) { DefaultSettings() = std::move(settings); }

float Server::RunTime() { return static_cast<float>(engine::Time::realtimeSinceStartup()); }

Server::Server() {
  WidenReasons();
  mReqList.resize(32);
  mTasks.resize(static_cast<size_t>(zorv::util::HashHelpers::GetPrime(32)));
  try {
    mVersion = ParseVer(ENV::BundleVersion().value_or(""));
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
  }
}

Server::~Server() = default;

void Server::LogInfo(std::string_view text) const { engine::Log::Info(text); }
void Server::LogWarning(std::string_view text) const { engine::Log::Warning(text); }
void Server::LogError(std::string_view text) const { engine::Log::Error(text); }

// --- properties ---------------------------------------------------------------------

void Server::set_UseUdp(bool use) {
  if (use == mUseUdp) return;
  mUseUdp = use;
  if (!mClient || !mClient->IsConnected()) return;
  if (use) {
    if (mClient->DatagramAvailable() && !mClient->DatagramStarted()) StartUdp();
  } else if (mClient->DatagramStarted()) {
    mClient->DisconnectDatagram();
  }
}

int32_t Server::Compress() const {
  if (!mConfig) throw std::logic_error("Server is not configured");
  return mConfig->compress;
}

void Server::set_Compress(int32_t compress) {
  if (!mConfig) throw std::logic_error("Server is not configured");
  mConfig->compress = compress;
  ApplyCompress();
}

bool Server::Encrypt() const {
  if (!mConfig) throw std::logic_error("Server is not configured");
  return mConfig->encrypt;
}

void Server::set_Encrypt(bool encrypt) {
  if (!mConfig) throw std::logic_error("Server is not configured");
  mConfig->encrypt = encrypt;
  ApplyEncrypt();
}

bool Server::Debug() const {
  if (!mConfig) throw std::logic_error("Server is not configured");
  return mConfig->debug;
}

void Server::set_Debug(bool debug) {
  if (!mConfig) throw std::logic_error("Server is not configured");
  mConfig->debug = debug;
}

void Server::ApplyCompress() {
  if (!mClient || !mConfig) return;
  const int32_t c = mConfig->compress;
  mClient->SetCompressionThreshold(c <= 0 ? net::kNoCompressionThreshold : static_cast<size_t>(std::max(c, 128)));
}

void Server::ApplyEncrypt() {
  if (!mClient || !mConfig) return;
  if (mWsHandle) mWsHandle->encrypt = mConfig->encrypt;
  else mClient->SetCryptoKey(mConfig->encrypt ? std::optional<net::CryptoKey>(PacketEncrypter::CryptoKey) : std::nullopt);
}

void Server::StartUdp() {
  mClient->StartDatagram(mConfig->host, mConfig->port);
  EncryptInject();
}

// --- configuration and life ---------------------------------------------------------

void Server::Configure(const std::string& host, int32_t port, const std::string& zone, int32_t compress,
                       bool encrypt, bool debug) {
  Config wanted{host, port, zone, compress, encrypt, debug};
  if (mConfig && Config::Compare(mConfig.get(), &wanted)) {
    set_Compress(compress);
    set_Encrypt(encrypt);
    mConfig->debug = debug;
    return;
  }
  if (!mConfig) mConfig = std::make_unique<Config>();
  *mConfig = wanted;
  Close(true);
}

void Server::Startup() {
  if (!mConfig || mConfig->Invalid()) {
    LogError(debugTag + ": you must Configure LuaServer before startup");
    return;
  }
  mStopTime = 0;
  mConnectCount = 0;
  set_enabled(true);
  if (mClient && mClient->IsConnecting()) {
    mStatus = Status::Connecting;
  } else if (mClient && mClient->IsConnected()) {
    if (mStatus != Status::Login && mStatus != Status::Logined) mStatus = Status::Login;
  } else {
    mStatus = Status::ReadyToConnect;
  }
}

void Server::Stop(bool instant) {
  if (instant) {
    set_enabled(false);
    Close(true);
    return;
  }
  if (mStopTime > 0) return;
  if (enabled()) {
    // A stop at RunTime 0 must still read as scheduled.
    mStopTime = std::max(RunTime() + static_cast<float>(stopKeepTime), std::numeric_limits<float>::min());
    return;
  }
  Close(true);
}

void Server::Close(bool clear) {
  if (clear) OnClearTask();
  mStatus = Status::Stop;
  mEncrypter.reset();
  mWsHandle.reset();
  if (!mClient) return;
  std::unique_ptr<net::Client> client = std::move(mClient);
  // A reconnect can come before the old client's loss was delivered (a send found it
  // gone): what it could not deliver still goes out after the next login.
  std::vector<net::UndeliveredRequest> unknown;
  if (!clear) unknown = Requeue(client->TakeUndelivered());
  client->RemoveAllEventListeners();
  if (client->IsConnected()) client->Disconnect();
  else if (client->IsConnecting()) mRetired.push_back(std::move(client));
  EndDeliveryUnknown(unknown);
}

void Server::Logout() {
  OnClearTask();
  if (mClient && mClient->IsConnected() && mClient->InZone()) mClient->Logout();
  if (mStatus == Status::Login || mStatus == Status::Logined) mStatus = Status::LoginFailed;
}

void Server::OnDestroy() { Close(true); }

void Server::OnApplicationPause(bool pause) {
  mIsBackground = pause;
  const float now = RunTime();
  if (pause) {
    mBackgroundTime = now;
    return;
  }
  if (IsStop()) return;
  const float slept = now - mBackgroundTime;
  LogInfo(fmt::format("{} sleep time : {}", debugTag, slept));
  if (slept > offlineSleepTime) mStatus = Status::ReadyToConnect;
  else HeartBeat();
}

// --- sending ------------------------------------------------------------------------

bool Server::NotReady() {
  if (IsStop()) {
    LogWarning(debugTag + " want send data, but not started!");
    return true;
  }
  if (mStatus == Status::LoginFailed || mStatus == Status::ConnectFailed) {
    LogWarning(fmt::format("{} want send data, but status is [{}]!", debugTag, ToString(mStatus)));
    return true;
  }
  return false;
}

void Server::Send(const std::string& cmd, net::DataObjectPtr dat) {
  if (cmd.empty() || NotReady()) return;
  if (Verbose()) LogInfo(debugTag + " -> send [" + cmd + "] data:" + MaskedDump(dat.get()));
  InternalSend(cmd, std::move(dat), 0);
}

SvrTaskPtr Server::Send(const std::string& cmd, net::DataObjectPtr dat, SvrCallback callback) {
  if (cmd.empty() || NotReady()) return nullptr;
  if (Verbose()) LogInfo(debugTag + " -> send [" + cmd + "] data:" + MaskedDump(dat.get()));
  return SendTask(cmd, std::move(dat), std::move(callback));
}

void Server::InternalSend(const std::string& cmd, net::DataObjectPtr dat, int32_t tsn) {
  if (cmd.empty()) return;
  if (tsn > 0) {
    if (!dat) dat = net::DataObject::Make();
    // Mostly a new key: the request's table rarely names a serial of its own.
    if (net::TypedValue* slot = dat->AddSlot(FN_TASK_SN)) *slot = net::TypedValue::Int(tsn);
    else dat->PutInt(FN_TASK_SN, tsn);
  }
  if (mStatus == Status::Logined) {
    // Older queued requests go first, so requests leave in the order they were made.
    if (mReqHead != 0) FlushQueue();
    if (mReqHead == 0 && mStatus == Status::Logined) {
      SendResult result = TrySend(cmd, dat);
      if (result == SendResult::Sent) {
        if (tsn > 0) OnTaskStart(tsn);
        return;
      }
      if (result == SendResult::Refused) {
        EndRefused(cmd, tsn);
        return;
      }
    }
  }
  Enqueue(cmd, std::move(dat), tsn);
}

bool Server::SendRequest(const std::string& cmd, net::DataObjectPtr dat) {
  return TrySend(cmd, dat) == SendResult::Sent;
}

Server::SendResult Server::TrySend(const std::string& cmd, const net::DataObjectPtr& dat) {
  if (cmd.empty()) return SendResult::NotNow;
  auto lost = [this] {
    if (mStopTime <= 0 && mStatus != Status::Stop) mStatus = Status::ReadyToConnect;
  };
  if (!mClient || !mClient->IsConnected()) {
    if (!mClient || !mClient->IsConnecting()) lost();
    return SendResult::NotNow;
  }
  if (!mClient->InZone()) {
    if (mStopTime <= 0 && (mStatus == Status::Logined || mStatus == Status::LoginFailed)) mStatus = Status::Login;
    return SendResult::NotNow;
  }
  try {
    mClient->SendExtension(cmd, dat ? dat : net::DataObject::Make());
    return SendResult::Sent;
  } catch (const net::CodecError& e) {
    // The request itself cannot be framed (over the server's limit): retrying it after
    // a reconnect would fail the same way, forever.
    LogWarning(debugTag + ":send request error:\n" + e.what() + "\n(request [" + cmd + "] dropped)");
    return SendResult::Refused;
  } catch (const std::exception& e) {
    LogWarning(debugTag + ":send request error:\n" + e.what());
    lost();
    return SendResult::NotNow;
  }
}

void Server::EndRefused(const std::string& cmd, int32_t tsn) {
  if (tsn <= 0) return;
  const int32_t code = SvrTask::kRefusedCode;
  LogError(fmt::format("{} -> [{}] taskSN={}: refused, the task ends with {}", debugTag, cmd, tsn, code));
  EndWithoutReply(cmd, tsn, code);
}

void Server::EndWithoutReply(const std::string& cmd, int32_t tsn, int32_t code) {
  // The hook ends the scripts' tasks (they live in their own table), as a reply would.
  SvrTaskPtr task = RemoveTask(tsn);
  try {
    OnGameEvent(tsn, code, cmd, nullptr);
  } catch (...) {
    if (task) task->Fail(code);
    throw;
  }
  if (task) task->Fail(code);
}

void Server::Enqueue(const std::string& cmd, net::DataObjectPtr dat, int32_t tsn) {
  int32_t index;
  if (mReqFree < 0) {
    index = -mReqFree;
    mReqFree = mReqList[static_cast<size_t>(index)].next;
  } else {
    index = mReqSize + 1;
    if (static_cast<size_t>(index) >= mReqList.size()) mReqList.resize(static_cast<size_t>(index) * 2);
    mReqSize = index;
  }
  Req& req = mReqList[static_cast<size_t>(index)];
  req.cmd = cmd;
  req.dat = std::move(dat);
  req.tsn = tsn;
  req.next = 0;
  if (mReqTail != 0) mReqList[static_cast<size_t>(mReqTail)].next = index;
  else mReqHead = index;
  mReqTail = index;
}

void Server::FlushQueue() {
  while (mReqHead != 0) {
    const int32_t index = mReqHead;
    Req& req = mReqList[static_cast<size_t>(index)];
    const bool hadCmd = !req.cmd.empty();
    const SendResult result = hadCmd ? TrySend(req.cmd, req.dat) : SendResult::Sent;
    if (result == SendResult::NotNow) break;  // the rest wait behind it
    const int32_t tsn = req.tsn;
    std::string refused = result == SendResult::Refused ? std::move(req.cmd) : std::string();
    mReqHead = req.next;
    if (mReqHead == 0) mReqTail = 0;
    req = Req{};
    req.next = mReqFree;
    mReqFree = -index;
    if (result == SendResult::Refused) {
      EndRefused(refused, tsn);
      continue;
    }
    if (hadCmd) mSendTime = RunTime();
    if (tsn > 0) OnTaskStart(tsn);
  }
}

std::vector<net::UndeliveredRequest> Server::Requeue(std::vector<net::UndeliveredRequest> requests) {
  std::vector<net::UndeliveredRequest> unknown;
  if (requests.empty()) return unknown;
  for (net::UndeliveredRequest& r : requests) {
    if (r.maybeDelivered) unknown.push_back(std::move(r));
  }
  if (unknown.size() == requests.size()) return unknown;
  LogInfo(fmt::format("{}: {} request(s) the connection did not deliver go out again after login", debugTag,
                      requests.size() - unknown.size()));
  // They were made before anything queued since, so they go first, in their order.
  // Their tasks keep the time-out that started when they were first handed out.
  const int32_t laterHead = mReqHead;
  const int32_t laterTail = mReqTail;
  mReqHead = mReqTail = 0;
  for (const net::UndeliveredRequest& r : requests) {
    if (!r.maybeDelivered) Enqueue(r.command, r.params, 0);
  }
  if (laterHead == 0) return unknown;
  mReqList[static_cast<size_t>(mReqTail)].next = laterHead;
  mReqTail = laterTail;
  return unknown;
}

void Server::EndDeliveryUnknown(const std::vector<net::UndeliveredRequest>& requests) {
  // Sending these again could do them twice: their tasks end now. Every one ends, even
  // when a hook throws on the way; the first exception leaves afterwards.
  std::exception_ptr failure;
  for (const net::UndeliveredRequest& r : requests) {
    const int32_t code = SvrTask::kDeliveryUnknownCode;
    const std::optional<int32_t> tsn = r.params ? r.params->GetInt(FN_TASK_SN) : std::nullopt;
    if (!tsn || *tsn <= 0) {
      LogWarning(fmt::format("{} -> [{}]: the connection dropped while it may have reached the server; not sent again",
                             debugTag, r.command));
      continue;
    }
    // One already answered (or ended) needs no word: it was delivered.
    if (!mAwaiting.Take(*tsn)) continue;
    LogWarning(fmt::format("{} -> [{}] taskSN={}: the connection dropped while it may have reached the server; "
                           "not sent again, the task ends with {}",
                           debugTag, r.command, *tsn, code));
    try {
      EndWithoutReply(r.command, *tsn, code);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

void Server::ClearQueue() {
  for (Req& req : mReqList) req = Req{};
  mReqHead = mReqTail = mReqSize = mReqFree = 0;
}

void Server::HeartBeat() {
  if (mStatus != Status::Logined) return;
  ++mHeartBeatCount;
  mSendTime = RunTime();
  LogInfo(debugTag + " -> pp");
  SendRequest(mCmdHeartBeat, GetHeartBeatData());
}

int32_t Server::ParseVer(std::string_view ver) {
  if (ver.empty()) return 1;
  int32_t parts[3] = {0, 0, 0};
  size_t start = 0;
  for (int i = 0; i < 3 && start <= ver.size(); ++i) {
    size_t dot = ver.find('.', start);
    std::string_view part = ver.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    while (!part.empty() && std::isspace(static_cast<unsigned char>(part.front()))) part.remove_prefix(1);
    while (!part.empty() && std::isspace(static_cast<unsigned char>(part.back()))) part.remove_suffix(1);
    if (!part.empty() && part.front() == '+') part.remove_prefix(1);
    int32_t n = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
    if (ec != std::errc() || end != part.data() + part.size()) n = 0;
    parts[i] = std::clamp(n, 0, 99);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  const int32_t v = (parts[0] * 100 + parts[1]) * 100 + parts[2];
  return v < 2 ? 1 : v;
}

// --- the per-frame update -------------------------------------------------------------

void Server::UpdateRetired() {
  if (mRetired.empty()) return;
  std::unique_ptr<net::Client>& oldest = mRetired.front();
  if (!oldest) {
    mRetired.pop_front();
    return;
  }
  if (oldest->IsConnecting()) return;
  if (oldest->IsConnected()) oldest->Disconnect();
  mRetired.pop_front();
}

void Server::Update() {
  UpdateRetired();
  if (mIsBackground || mStatus == Status::Stop) return;
  if (mStatus == Status::ReadyToConnect) {
    Connect();
    return;
  }
  if (mClient) mClient->ProcessEvents();
  const float now = RunTime();
  switch (mStatus) {
    case Status::Connecting:
      if (now >= mNextConnectTime) {
        mStatus = Status::ReadyToConnect;
        return;
      }
      break;
    case Status::ConnectFailed:
    case Status::LoginFailed:
      OnClearTask();
      break;
    case Status::Login:
      Login();
      break;
    case Status::Logined:
      FlushQueue();
      if (HasTask() && mNextCheckTaskTime < now) {
        mNextCheckTaskTime = now + 1;
        OnCheckTask();
      }
      if (mStatus != Status::Logined) break;
      if (mSendTime > mReceiveTime) {
        if (mHeartBeatCount > mEmergencyCount) mStatus = Status::ReadyToConnect;
        else if (now - mSendTime > static_cast<float>(mEmergencyInterval)) HeartBeat();
      } else if (heartBeatInterval >= 1 && now - mReceiveTime > static_cast<float>(heartBeatInterval)) {
        HeartBeat();
      }
      break;
    default:
      break;
  }
  if (mStopTime > 0 && mStopTime <= RunTime()) {
    set_enabled(false);
    Close(true);
  }
}

void Server::Connect() {
  const float now = RunTime();
  if (now < mNextConnectTime) return;
  mNextConnectTime = now + static_cast<float>(mConnectDeltaTime);
  if (!mConfig || mConfig->Invalid()) {
    LogWarning(debugTag + ": you must Configure LuaServer before start");
    return;
  }
  if (mConnectCount >= mReconnectCount) {
    mStatus = Status::ConnectFailed;
    mConnectCount = 0;
    LogWarning(fmt::format("{}: [Connect] count[{}] was overrun!!!", debugTag, mReconnectCount));
    OnError(kErrorConnect, L::Get(kTimeoutText));
    return;
  }
  ++mConnectCount;
  mNextConnectTime = now + static_cast<float>(mRequestTimeout);
  Close(false);

  mClient = std::make_unique<net::Client>(false, clientSettings);
  using T = net::ClientEventType;
  auto listen = [this](T type, void (Server::*handler)(const net::ClientEvent&)) {
    mClient->AddEventListener(type, [this, handler](const net::ClientEvent& e) { (this->*handler)(e); });
  };
  listen(T::Connection, &Server::OnConnection);
  listen(T::ConnectionRetry, &Server::OnConnectionRetry);
  listen(T::ConnectionResume, &Server::OnConnectionResume);
  listen(T::ConnectionLost, &Server::OnConnectionLost);
  listen(T::Login, &Server::OnLogin);
  listen(T::Logout, &Server::OnLogout);
  listen(T::LoginError, &Server::OnLoginError);
  listen(T::ExtensionResponse, &Server::OnExtension);
  listen(T::DatagramStarted, &Server::OnUdpInit);
  if (mClient->Debug()) listen(T::DebugLog, &Server::OnDebugMessage);

  if (Verbose()) LogInfo(fmt::format("{}: try connect to {}:{}", debugTag, mConfig->host, mConfig->port));
  else LogInfo(debugTag + ": try connect to svr");
  mStatus = Status::Connecting;
  EncryptInject();
  ApplyEncrypt();
  ApplyCompress();
  mClient->Connect(mConfig->host, mConfig->port);
}

void Server::Login() {
  if (mStatus != Status::Login) {
    LogWarning(fmt::format("{} you want login, but the status[{}] not Status.Login", debugTag, ToString(mStatus)));
    return;
  }
  const float now = RunTime();
  if (now < mLoginExpTime) return;
  if (mLoginExpTime > 0) {
    mLoginExpTime = 0;
    mStatus = Status::LoginFailed;
    OnError(kErrorLogin, L::Get(kTimeoutText));
    return;
  }
  if (!mClient || !mClient->IsConnected()) {
    if (mClient && mClient->IsConnecting()) mStatus = Status::Connecting;
    else if (mStopTime <= 0) mStatus = Status::ReadyToConnect;
    return;
  }
  if (mClient->InZone()) {
    // The client resumed its server-side session: still logged in, and a second login
    // on that connection would be refused.
    mHeartBeatCount = 0;
    mStatus = Status::Logined;
    mSendTime = 0;
    mReceiveTime = now;
    LogInfo(debugTag + " <- session resumed");
    return;
  }
  net::DataObjectPtr data = GetLoginData();
  if (!data) return;
  mLoginExpTime = now + static_cast<float>(mRequestTimeout);
  if (!mClient->Settings().tls && !std::exchange(mWarnedPlainLogin, true))
    LogWarning(debugTag + ": the login goes to the server without TLS: its data travels in the clear");
  if (Verbose()) LogInfo(debugTag + " login : " + MaskedDump(data.get(), true));
  mClient->Login(mConfig->zone, "", "", data);
}

// --- socket client events ---------------------------------------------------------------

void Server::OnConnection(const net::ClientEvent& e) {
  const float pulled = RunTime() + static_cast<float>(mConnectDeltaTime);
  if (mNextConnectTime > pulled) mNextConnectTime = pulled;
  if (e.success && mClient && mClient->IsConnected()) {
    if (Verbose()) LogInfo(fmt::format("{}: connected to {}:{} success!", debugTag, mConfig->host, mConfig->port));
    else LogInfo(debugTag + ": connected to svr success!");
    mConnectCount = 0;
    mStatus = Status::Login;
    ApplyCompress();
    if (mUseUdp && mClient->DatagramAvailable() && !mClient->DatagramStarted()) StartUdp();
    return;
  }
  if (mStatus == Status::Connecting) mStatus = Status::ReadyToConnect;
  else LogWarning(fmt::format("{}: get connected message but status[{}] not Connecting", debugTag, ToString(mStatus)));
  if (Verbose())
    LogInfo(fmt::format("{}: connected to {}:{} failed! error:\n{}", debugTag, mConfig->host, mConfig->port,
                        e.errorMessage));
  else LogInfo(debugTag + ": connected to svr failed! error:\n" + e.errorMessage);
}

void Server::OnConnectionRetry(const net::ClientEvent&) { LogInfo(debugTag + ":connection retry!"); }

void Server::OnConnectionResume(const net::ClientEvent& e) {
  if (mStatus == Status::ConnectFailed || mStatus == Status::Logined || mStatus == Status::LoginFailed)
    mStatus = Status::Login;
  ApplyCompress();
  LogInfo(debugTag + ": connection resume!");
  EndDeliveryUnknown(Requeue(e.undelivered));
}

void Server::OnConnectionLost(const net::ClientEvent& e) {
  const std::string reason = e.reason.empty() ? std::string(DR_UNKNOWN) : e.reason;
  LogInfo(debugTag + ": connection lost with reason : " + reason);
  // The tasks of those it may have delivered end once the state is settled (a hook may
  // throw; in the resting state a clear would end them then).
  const std::vector<net::UndeliveredRequest> unknown = Requeue(e.undelivered);
  if (mStatus != Status::Login && mStatus != Status::Logined && mStatus != Status::LoginFailed) {
    LogWarning(fmt::format("{}:connect lost, but status[{}] not match", debugTag, ToString(mStatus)));
  } else if (reason != DR_UNKNOWN) {
    // The server ended the session: no automatic reconnect.
    mStatus = Status::ConnectFailed;
    mConnectCount = 0;
    OnDisconnect(reason);
  } else {
    mStatus = Status::ReadyToConnect;
  }
  EndDeliveryUnknown(unknown);
}

void Server::OnLogin(const net::ClientEvent& e) {
  mLoginExpTime = 0;
  if (mStatus != Status::Login) {
    LogWarning(fmt::format("{}:login success but status[{}] not Login", debugTag, ToString(mStatus)));
    return;
  }
  mHeartBeatCount = 0;
  mStatus = Status::Logined;
  // The login reply is the last sign of life: the first beat comes a full interval later.
  mSendTime = 0;
  mReceiveTime = RunTime();
  if (Verbose()) LogInfo(debugTag + " <- login  data:" + MaskedDump(e.params.get()));
  else LogInfo(debugTag + " <- login  success");
  OnLoginSuccess(e.params ? e.params : net::DataObject::Make());
}

void Server::OnLogout(const net::ClientEvent&) { LogInfo(debugTag + " on logout"); }

void Server::OnLoginError(const net::ClientEvent& e) {
  mLoginExpTime = 0;
  const std::string& message = e.errorMessage;
  LogInfo(fmt::format("{}: login error code {}:{}", debugTag, e.errorCode, message));
  if (mStatus != Status::Login) {
    LogWarning(fmt::format("{}:login error but status[{}] not Login", debugTag, ToString(mStatus)));
    return;
  }
  mStatus = Status::LoginFailed;
  OnError(kErrorLogin, message);
}

void Server::OnExtension(const net::ClientEvent& e) {
  mHeartBeatCount = 0;
  mReceiveTime = RunTime();
  net::DataObjectPtr reply = e.params ? e.params : net::DataObject::Make();
  const auto [tid, ret] = ReadSerialAndResult(*reply);
  int32_t tsn = tid.value.value_or(-1);
  int32_t code = ret.value.value_or(0);
  if ((tid.present && !tid.value) || (ret.present && !ret.value)) {
    // The task still ends now, with a code of its own: dropping the reply left it to
    // time out as if the server had been silent.
    std::optional<int32_t> named = tid.present && !tid.value ? SerialIn(*reply->Get(FN_TASK_SN)) : tsn;
    if (!named) {
      LogError(fmt::format("{} <- [{}] dropped: \"tid\" must be a 32-bit integer, and it names no task", debugTag,
                           e.command));
      return;
    }
    tsn = *named;
    code = SvrTask::kBadReplyCode;
    LogError(fmt::format("{} <- [{}] taskSN={}: \"tid\" and \"ret\" must be 32-bit integers; handed on with ret {}",
                         debugTag, e.command, tsn, code));
  }
  // Every reply has its line: built only when something will take it.
  if (engine::Log::Writes(engine::LogType::Log)) {
    if (Verbose())
      LogInfo(fmt::format("{} <- taskSN={}  ret:{}  func:{}  obj:{}", debugTag, tsn, code, e.command,
                          MaskedDump(reply.get())));
    else LogInfo(fmt::format("{} <- taskSN={}  ret:{}", debugTag, tsn, code));
  }

  if (tsn > 0) mAwaiting.Take(tsn);
  // Only a started task takes a reply: one still queued has not been asked yet.
  SvrTaskPtr task;
  if (mTaskCount > 0 && tsn > 0) {
    SvrTaskPtr found = GetTask(tsn);
    if (found && found->Status() == SvrTask::kStarted) task = RemoveTask(tsn);
  }
  engine::Value result;
  try {
    result = OnGameEvent(tsn, code, e.command, reply);
  } catch (...) {
    // The hook failed; the task still gets its one answer.
    if (task) task->Complete(code, {}, reply);
    throw;
  }
  if (task) task->Complete(code, std::move(result), reply);
}

void Server::OnUdpInit(const net::ClientEvent&) { LogInfo(debugTag + ": OnUdpInit"); }

void Server::OnDebugMessage(const net::ClientEvent& e) { LogInfo(debugTag + " [socket] " + e.message); }

// --- tasks ---------------------------------------------------------------------------

void Server::PutTask(const SvrTaskPtr& task) {
  SvrTaskPtr& head = mTasks[static_cast<size_t>(task->sn) % mTasks.size()];
  task->next = head;
  head = task;
}

SvrTaskPtr Server::SendTask(const std::string& cmd, net::DataObjectPtr dat, SvrCallback callback) {
  if (cmd.empty()) return nullptr;
  if (!callback) {
    InternalSend(cmd, std::move(dat), 0);
    return nullptr;
  }
  if (static_cast<size_t>(mTaskCount) >= mTasks.size()) {
    const int32_t size = zorv::util::HashHelpers::ExpandPrime(mTaskCount);
    if (static_cast<size_t>(size) > mTasks.size()) {
      std::vector<SvrTaskPtr> old = std::move(mTasks);
      mTasks.assign(static_cast<size_t>(size), nullptr);
      for (SvrTaskPtr& head : old) {
        for (SvrTaskPtr t = std::move(head); t;) {
          SvrTaskPtr next = std::move(t->next);
          PutTask(t);
          t = std::move(next);
        }
      }
    }
  }
  // Serials stay positive; wrapping after 2^31 requests beats overflowing.
  mTaskSn = mTaskSn == std::numeric_limits<int32_t>::max() ? 1 : mTaskSn + 1;
  const int32_t sn = mTaskSn;
  auto task = std::make_shared<SvrTask>(sn, std::move(callback));
  PutTask(task);
  ++mTaskCount;
  InternalSend(cmd, std::move(dat), sn);
  return task;
}

SvrTaskPtr Server::GetTask(int32_t tsn) const {
  if (tsn <= 0 || mTaskCount == 0) return nullptr;
  for (SvrTaskPtr t = mTasks[static_cast<size_t>(tsn) % mTasks.size()]; t; t = t->next)
    if (t->sn == tsn) return t;
  return nullptr;
}

SvrTaskPtr Server::RemoveTask(int32_t tsn) {
  if (tsn <= 0 || mTaskCount == 0) return nullptr;
  SvrTaskPtr* link = &mTasks[static_cast<size_t>(tsn) % mTasks.size()];
  while (*link) {
    if ((*link)->sn == tsn) {
      SvrTaskPtr found = std::move(*link);
      *link = std::move(found->next);
      --mTaskCount;
      return found;
    }
    link = &(*link)->next;
  }
  return nullptr;
}

void Server::OnTaskStart(int32_t tsn) {
  if (tsn <= 0) return;
  // The scripts' tasks end by their own time-outs, unseen here: past one, forgotten.
  const float now = RunTime();
  mAwaiting.Add(tsn, now, now - static_cast<float>(mRequestTimeout));
  if (mTaskCount == 0) return;
  if (SvrTaskPtr task = GetTask(tsn)) task->Start(static_cast<float>(mRequestTimeout));
}

void Server::OnCheckTask() {
  if (mTaskCount == 0) return;
  const float now = RunTime();
  // Unlink first, call back after: a callback may send and change the table.
  std::vector<SvrTaskPtr> expired;
  for (SvrTaskPtr& head : mTasks) {
    SvrTaskPtr* link = &head;
    while (*link) {
      SvrTask& t = **link;
      if (t.mStatus == SvrTask::kTimedOut || (t.mStatus == SvrTask::kStarted && t.mExpTime < now)) {
        SvrTaskPtr gone = std::move(*link);
        *link = std::move(gone->next);
        --mTaskCount;
        mAwaiting.Take(gone->sn);
        expired.push_back(std::move(gone));
      } else {
        link = &t.next;
      }
    }
  }
  for (SvrTaskPtr& t : expired) t->CheckTimeOut();
}

void Server::OnClearTask() {
  mAwaiting.Clear();
  if (mReqHead != 0 || mReqSize != 0) ClearQueue();
  if (mTaskCount == 0) return;
  std::vector<SvrTaskPtr> old = std::move(mTasks);
  mTasks.assign(old.size(), nullptr);
  mTaskCount = 0;
  // Every task ends with 256, also those whose request never left the queue.
  for (SvrTaskPtr& head : old) {
    for (SvrTaskPtr t = std::move(head); t;) {
      SvrTaskPtr next = std::move(t->next);
      t->Clear();
      t = std::move(next);
    }
  }
}

// --- payloads ---------------------------------------------------------------------------

net::DataObjectPtr Server::CreateDataObject(const std::string& func, const std::string& data) const {
  auto obj = net::DataObject::Make();
  obj->PutUtfString(FN_FUNC, func);
  DataObjectPutData(*obj, "(" + data + ");", 0, false);
  return obj;
}

void Server::DataObjectPutData(net::DataObject& obj, const std::string& data, int32_t, bool) {
  if (data.empty()) {
    obj.PutUtfString(FN_DATA, ";");
    return;
  }
  // A payload past the 2-byte length of a short text travels as a long text.
  if (data.size() > std::numeric_limits<uint16_t>::max()) obj.PutText(FN_DATA, data);
  else obj.PutUtfString(FN_DATA, data);
}

std::optional<std::string> Server::DataObjectGetData(const net::DataObject& dataObj) {
  const net::TypedValue* dat = dataObj.Get(FN_DATA);
  if (!dat) return std::nullopt;
  if (const auto* bytes = dat->Get<std::vector<uint8_t>>()) {
    const IntField pack = ReadInt(dataObj, FN_PACK);
    std::vector<uint8_t> copy = *bytes;  // unpacking works in place
    switch (pack.value.value_or(PackStyle::None)) {
      case PackStyle::Compress:
      case PackStyle::CompressAndEncrypt: {
        const int32_t step = pack.value == PackStyle::Compress ? 0 : zorv::security::EN_SKIP;
        auto plain = zorv::security::Encryption::Decompress(copy, step);
        if (!plain) {
          engine::Log::Error("server reply: the packed \"dat\" does not unpack");
          return std::nullopt;
        }
        return std::string(plain->begin(), plain->end());
      }
      case PackStyle::Encrypt:
        return zorv::security::Encryption::DecryptStr(copy);
      default:
        return std::string(copy.begin(), copy.end());
    }
  }
  if (const auto* text = dat->Get<std::string>()) return *text;
  return TextForm(*dat);
}

std::string Server::MaskedDump(const net::DataObject* obj, bool all) {
  if (!obj) return "null";
  return MaskObject(*obj, all, 0)->Dump();
}

}  // namespace orlith
