// tests/platform/net/test_server.h
#pragma once
// A small game server for the client tests, built from the library's server side:
// handshake, login (the user "refuse" is refused with code 3), logout, resumable
// sessions, and the commands "echo" (answers with the same parameters), "kick" (sends
// a disconnect with the code in "code" and closes), "ping" (sends a ping; the
// client's pong is counted), "garble" (answers with a response the client cannot
// read), "sink" (taken, not answered) and "hold" (the server reads nothing more until
// the test calls Release). Datagrams: the init, and "echo" answered by datagram.
//
// It counts the requests of each session and tells the count in its resume replies
// and pongs, as the devserver does; a resume closes the connection the session had.
// With `tellsReceived` off it tells nothing, and a resume waits for the session's old
// connection to end, so that nothing that connection carried goes unread.

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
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
    bool tellsReceived = true;
  };

  explicit TestGameServer(Options options) : options_(options) {
    ServerHandler handler;
    handler.onMessage = [this](const ConnectionPtr& c, Message& m) { OnMessage(c, m); };
    handler.onOpen = [this](const ConnectionPtr& c) {
      std::lock_guard lock(mutex_);
      open_[c->Id()] = c;
      return true;
    };
    handler.onClose = [this](const ConnectionPtr& c, const std::string&) {
      std::lock_guard lock(mutex_);
      open_.erase(c->Id());
      auto it = bound_.find(c->Id());
      if (it == bound_.end()) return;
      const std::string token = it->second;
      bound_.erase(it);
      // A resume that waited for this connection to end is answered now.
      if (auto parked = parked_.find(token); parked != parked_.end()) {
        ConnectionPtr waiting = parked->second;
        parked_.erase(parked);
        AcceptResume(waiting, token);
      }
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
    Release();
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
  // The "i" of each request that carried one, in the order they came.
  std::vector<int> Numbered() {
    std::lock_guard lock(mutex_);
    return numbered_;
  }
  // Whether a "hold" keeps the server from reading, and the end of it.
  bool Holding() {
    std::lock_guard lock(holdMutex_);
    return holding_;
  }
  void Release() {
    std::lock_guard lock(holdMutex_);
    released_ = true;
    holdDone_.notify_all();
  }

 private:
  struct Session {
    std::string user;
    std::string zone;
    int64_t datagramKey = 0;
    int64_t received = 0;  // requests its connections carried
  };

  std::optional<int64_t> Told(int64_t received) const {
    return options_.tellsReceived ? std::optional<int64_t>(received) : std::nullopt;
  }

  void AcceptResume(const ConnectionPtr& c, const std::string& token) {
    bound_[c->Id()] = token;
    ++resumes_;
    c->Send(MakeResumeReply({.accepted = true, .received = Told(sessions_[token].received)}));
  }

  // Reads nothing more (this is the server's one thread) until Release.
  void Hold() {
    std::unique_lock lock(holdMutex_);
    holding_ = true;
    holdDone_.wait(lock, [&] { return released_; });
    holding_ = false;
  }

  void OnMessage(const ConnectionPtr& c, Message& m) {
    std::unique_lock lock(mutex_);
    // A connection that gave way to a resume is read no more.
    if (superseded_.count(c->Id())) return;
    switch (m.kind) {
      case MessageKind::Handshake:
        c->Send(MakeHandshakeReply({.maxMessageSize = static_cast<int32_t>(options_.maxMessageSize),
                                    .countsRequests = options_.tellsReceived}));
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
        if (!token || !sessions_.count(*token)) {
          c->Send(MakeResumeReply({.accepted = false}));
          return;
        }
        std::vector<ConnectionPtr> old;
        for (const auto& [id, bound] : bound_) {
          if (bound == *token && id != c->Id() && open_.count(id)) old.push_back(open_[id]);
        }
        if (!old.empty() && !options_.tellsReceived) {
          parked_[*token] = c;
          return;
        }
        for (const ConnectionPtr& gone : old) {
          superseded_.insert(gone->Id());
          bound_.erase(gone->Id());
        }
        AcceptResume(c, *token);
        for (const ConnectionPtr& gone : old) gone->Abort("resumed elsewhere");
        return;
      }
      case MessageKind::Ping: {
        auto it = bound_.find(c->Id());
        c->Send(MakePong({.received = it == bound_.end() ? std::nullopt : Told(sessions_[it->second].received)}));
        return;
      }
      case MessageKind::Pong: ++pongs_; return;
      case MessageKind::Extension: {
        auto ext = ReadExtension(m, nullptr);
        if (!ext) return c->Abort("bad extension");
        if (auto it = bound_.find(c->Id()); it != bound_.end()) ++sessions_[it->second].received;
        commands_.push_back(ext->command);
        if (std::optional<int32_t> i = ext->params->GetInt("i")) numbered_.push_back(*i);
        if (ext->command == "hold") {
          lock.unlock();
          Hold();
        } else if (ext->command == "sink") {
        } else if (ext->command == "kick") {
          auto it = bound_.find(c->Id());
          c->Send(MakeDisconnect(static_cast<uint8_t>(ext->params->GetInt("code").value_or(1)),
                                 it == bound_.end() ? std::nullopt : Told(sessions_[it->second].received)));
          if (it != bound_.end()) {
            sessions_.erase(it->second);
            bound_.erase(it);
          }
          superseded_.insert(c->Id());  // read no more, as the count says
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
  // Recursive: aborting a connection from a handler closes it at once, and its close
  // comes back here on the same thread.
  std::recursive_mutex mutex_;
  std::map<std::string, Session> sessions_;
  std::set<int64_t> keys_;
  std::map<uint64_t, std::string> bound_;
  std::map<uint64_t, ConnectionPtr> open_;
  std::set<uint64_t> superseded_;
  std::map<std::string, ConnectionPtr> parked_;  // resumes waiting for the old connection
  std::vector<int> numbered_;
  std::mutex holdMutex_;
  std::condition_variable holdDone_;
  bool holding_ = false;
  bool released_ = false;
  std::vector<std::string> commands_;
  std::string lastPassword_;
  int serial_ = 0;
  std::atomic<int> pongs_{0};
  std::atomic<int> logins_{0};
  std::atomic<int> resumes_{0};
};

}  // namespace net
