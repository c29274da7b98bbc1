// tests/platform/net/test_server.h
#pragma once
// A small game server for the client tests, built from the library's server side:
// handshake, login (the user "refuse" is refused with code 3), logout, resumable
// sessions, and the commands "echo" (answers with the same parameters), "kick" (sends
// a disconnect with the code in "code" and closes), "ping" (sends a ping; the
// client's pong is counted) and "garble" (answers with a response the client cannot read). Datagrams: the init, and "echo" answered by datagram.

#include <atomic>
#include <map>
#include <mutex>
#include <set>

#include "platform/net/server/datagram_server.h"
#include "platform/net/server/message_server.h"

namespace net {

class TestGameServer {
 public:
  struct Options {
    Transport transport = Transport::Stream;
    bool tls = false;
    std::string certificateFile;
    std::string privateKeyFile;
    std::shared_ptr<PacketCipher> cipher;
    size_t maxMessageSize = kDefaultMaxMessageSize;
    bool datagrams = false;
  };

  explicit TestGameServer(Options options) : options_(options) {
    ServerHandler handler;
    handler.onMessage = [this](const ConnectionPtr& c, Message& m) { OnMessage(c, m); };
    handler.onClose = [this](const ConnectionPtr& c, const std::string&) {
      std::lock_guard lock(mutex_);
      bound_.erase(c->Id());
    };
    ServerSettings settings{.transport = options.transport,
                            .tls = options.tls,
                            .certificateFile = options.certificateFile,
                            .privateKeyFile = options.privateKeyFile,
                            .maxMessageSize = options.maxMessageSize,
                            .cipher = options.cipher};
    server_ = std::make_unique<MessageServer>(settings, handler);
    std::string error;
    started_ = server_->Start(&error);
    error_ = error;
    if (options.datagrams) {
      datagrams_ = std::make_unique<DatagramServer>(DatagramServerSettings{.cipher = options.cipher},
                                                    [this](Message& m, const DatagramPeer& from) { OnDatagram(m, from); });
      started_ = started_ && datagrams_->Start(&error);
    }
  }
  TestGameServer() : TestGameServer(Options{}) {}
  // The servers go first: their threads use the members below.
  ~TestGameServer() {
    server_.reset();
    datagrams_.reset();
  }

  bool started() const { return started_; }
  const std::string& error() const { return error_; }
  uint16_t Port() const { return server_->Port(); }
  uint16_t DatagramPort() const { return datagrams_ ? datagrams_->Port() : 0; }
  MessageServer& server() { return *server_; }

  void DropAll() { server_->CloseAll("dropped by the test"); }
  void ForgetSessions() {
    std::lock_guard lock(mutex_);
    sessions_.clear();
  }
  int pongs() const { return pongs_.load(); }
  int logins() const { return logins_.load(); }
  int resumes() const { return resumes_.load(); }
  std::vector<std::string> Commands() {
    std::lock_guard lock(mutex_);
    return commands_;
  }
  std::string LastPassword() {
    std::lock_guard lock(mutex_);
    return lastPassword_;
  }

 private:
  struct Session {
    std::string user;
    std::string zone;
    int64_t datagramKey = 0;
  };

  void OnMessage(const ConnectionPtr& c, Message& m) {
    std::lock_guard lock(mutex_);
    switch (m.kind) {
      case MessageKind::Handshake:
        c->Send(MakeHandshakeReply({.maxMessageSize = static_cast<int32_t>(options_.maxMessageSize)}));
        return;
      case MessageKind::Login: {
        auto login = ReadLogin(m, nullptr);
        if (!login) return c->Abort("bad login");
        lastPassword_ = login->password;
        ++logins_;
        if (login->user == "refuse") {
          c->Send(MakeLoginReply({.errorCode = 3, .errorMessage = "bad user"}));
          return;
        }
        std::string token = "token-" + std::to_string(++serial_);
        int64_t key = 1000 + serial_;
        sessions_[token] = {login->user, login->zone, key};
        keys_.insert(key);
        bound_[c->Id()] = token;
        auto data = DataObject::Make();
        data->PutUtfString("welcome", login->user);
        c->Send(MakeLoginReply({.accepted = true, .zone = login->zone, .user = login->user, .userId = serial_,
                                .resumeToken = token, .datagramKey = key, .data = data}));
        return;
      }
      case MessageKind::Logout: {
        auto it = bound_.find(c->Id());
        std::string zone;
        if (it != bound_.end()) {
          zone = sessions_[it->second].zone;
          sessions_.erase(it->second);
          bound_.erase(it);
        }
        c->Send(MakeLogoutReply(zone));
        return;
      }
      case MessageKind::Resume: {
        auto token = ReadResume(m, nullptr);
        bool ok = token && sessions_.count(*token);
        if (ok) {
          bound_[c->Id()] = *token;
          ++resumes_;
        }
        c->Send(MakeResumeReply({.accepted = ok}));
        return;
      }
      case MessageKind::Pong: ++pongs_; return;
      case MessageKind::Extension: {
        auto ext = ReadExtension(m, nullptr);
        if (!ext) return c->Abort("bad extension");
        commands_.push_back(ext->command);
        if (ext->command == "kick") {
          c->Send(MakeDisconnect(static_cast<uint8_t>(ext->params->GetInt("code").value_or(1))));
          auto it = bound_.find(c->Id());
          if (it != bound_.end()) sessions_.erase(it->second);
          c->Close();
        } else if (ext->command == "ping") {
          c->Send(MakePing());
        } else if (ext->command == "garble") {
          // An extension response without its command: well framed, unreadable.
          Message bad{.kind = MessageKind::Extension, .params = DataObject::Make()};
          bad.params->PutInt("c", 5);
          c->Send(bad);
        } else {
          c->Send(MakeExtension(ext->command, ext->params));
        }
        return;
      }
      default: return;
    }
  }

  void OnDatagram(Message& m, const DatagramPeer& from) {
    std::lock_guard lock(mutex_);
    if (!m.datagramKey || !keys_.count(*m.datagramKey)) return;
    if (m.kind == MessageKind::DatagramInit) {
      datagrams_->SendTo(from, MakeDatagramInitReply(true));
    } else if (auto ext = ReadExtension(m, nullptr)) {
      commands_.push_back("udp:" + ext->command);
      datagrams_->SendTo(from, MakeExtension(ext->command, ext->params));
    }
  }

  Options options_;
  std::unique_ptr<MessageServer> server_;
  std::unique_ptr<DatagramServer> datagrams_;
  bool started_ = false;
  std::string error_;
  std::mutex mutex_;
  std::map<std::string, Session> sessions_;
  std::set<int64_t> keys_;
  std::map<uint64_t, std::string> bound_;
  std::vector<std::string> commands_;
  std::string lastPassword_;
  int serial_ = 0;
  std::atomic<int> pongs_{0};
  std::atomic<int> logins_{0};
  std::atomic<int> resumes_{0};
};

}  // namespace net
