// apps/devserver/server_core.h
#pragma once
// The game logic of the devserver, apart from sockets: handshake, login by the zone's
// rules, logout, extension requests (Lua handlers, then the built-ins echo, delay and
// silence, and the heartbeat), pings, kicks, resumable sessions and datagrams. The
// transports hand it decoded envelopes; it answers through Peer.
//
// Thread rule: every entry point takes the one lock, so transports may call from any
// number of I/O threads; the Lua handlers run under it too. Peer::Send and Close are
// called with the lock held and must only queue work.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "apps/devserver/config.h"
#include "apps/devserver/control.h"
#include "apps/devserver/lua_handlers.h"
#include "apps/devserver/sessions.h"
#include "apps/devserver/timer_queue.h"
#include "platform/net/data_object.h"
#include "platform/net/protocol.h"

namespace orlith::devserver {

// One client connection as the logic sees it.
class Peer {
 public:
  virtual ~Peer() = default;
  virtual void Send(const net::Message& message) = 0;
  // Send(net::MakeExtension(command, params)); a transport may frame it without
  // building the message first.
  virtual void SendExtension(const std::string& command, const net::DataObjectPtr& params) {
    Send(net::MakeExtension(command, params));
  }
  // Closes after what was sent before has gone out.
  virtual void Close() = 0;
  // As Close, for a peer that broke the protocol: a web-socket peer is told why with
  // a Close frame of `code` (net::kWsClose*) and the reason.
  virtual void CloseWithReason(uint16_t code, const std::string& reason) = 0;
  // Closes at once, as a broken network would.
  virtual void Abort() = 0;
  // "tcp 127.0.0.1:40000", for the log.
  virtual std::string Name() const = 0;
};

class ServerCore {
 public:
  using Clock = std::function<double()>;  // wall seconds

  // `clock` defaults to the system clock; tests step their own.
  explicit ServerCore(Config config, Clock clock = {});
  ~ServerCore();
  ServerCore(const ServerCore&) = delete;
  ServerCore& operator=(const ServerCore&) = delete;

  // Loads the handler scripts and the session file. False with `error`.
  bool Load(std::string& error);

  // A new connection; false when the connection limit is reached (the caller closes it).
  bool OnOpen(const std::shared_ptr<Peer>& peer);
  // A decoded message from a connection.
  void OnMessage(const std::shared_ptr<Peer>& peer, const net::Message& message);
  // An extension message read without its envelope: as OnMessage of that message.
  void OnExtension(const std::shared_ptr<Peer>& peer, const net::ExtensionMessage& request);
  // The connection broke or was closed; `reason` for the log.
  void OnClose(const std::shared_ptr<Peer>& peer, const std::string& reason);
  // Drops a connection with a logged reason (a transport found garbage).
  void Reject(const std::shared_ptr<Peer>& peer, const std::string& reason);

  using DatagramReply = std::function<void(const net::Message&)>;
  // A decoded datagram; `reply` sends a datagram back to its sender.
  void OnDatagram(const net::Message& message, const DatagramReply& reply, const std::string& from);

  // Control commands other than stop, start and quit (the server runs those). The answer line.
  std::string Control(const ControlCommand& command);

  // Forgets expired sessions and keeps the session file current; the server calls it
  // about once a second.
  void Tick();

  // Runs due delayed replies on a stepped clock (tests); the server's own timer thread
  // does this in real time.
  TimerQueue& Timers() { return timers_; }

  size_t ConnectionCount() const;
  double Now() const { return clock_(); }

 private:
  struct Connection {
    std::shared_ptr<Peer> peer;
    bool handshaken = false;
    int64_t session = 0;  // 0 when not logged in
  };
  // Where the replies to a request go: its connection, or the datagram sender. Both
  // outlive the call; a delayed reply keeps a copy of its own (see Extension).
  struct Route {
    const std::shared_ptr<Peer>* peer = nullptr;
    const DatagramReply* datagram = nullptr;
  };

  Connection* Find(Peer* peer);
  // The checks every message of `kind` from a connection passes first: known, not
  // silenced, handshaken. Null when it goes no further. Under the lock.
  Connection* Admit(const std::shared_ptr<Peer>& peer, net::MessageKind kind);
  // Whether an admitted connection may send extension requests; it is dropped if not.
  bool LoggedIn(const Connection& c, const std::shared_ptr<Peer>& peer);
  // Counts an extension request a connection carried for its session, answered or
  // not (while silent too): the client's count of what it sent goes by every one.
  void Received(const std::shared_ptr<Peer>& peer);
  // Ends a connection that broke the protocol, telling it why (`code` as in Peer).
  void Drop(Peer* peer, const std::string& reason, uint16_t code);
  void Handshake(Connection& c, const net::Message& m);
  void Login(Connection& c, const net::Message& m);
  void Logout(Connection& c);
  void Resume(Connection& c, const net::Message& m);
  void Extension(int64_t sessionId, const net::ExtensionMessage& request, const Route& route);
  void Reply(const Route& route, const std::string& command, const net::DataObject& request,
             const net::DataObjectPtr& reply);
  bool Kick(int64_t sessionId, int code);
  bool Push(const UserRef& user, const std::string& command, net::DataObjectPtr params);
  std::vector<UserInfo> Users() const;
  const Session* FindUser(const UserRef& user);
  // The live connection of a session, or null.
  std::shared_ptr<Peer> PeerOf(int64_t sessionId) const;

  const Config config_;
  Clock clock_;
  // Recursive: the Lua handlers call back (push, kick) while a request holds it.
  mutable std::recursive_mutex mutex_;
  SessionStore sessions_;
  LuaHandlers lua_;
  TimerQueue timers_;
  std::map<Peer*, Connection> connections_;
  std::map<int64_t, std::weak_ptr<Peer>> bound_;  // live session -> its connection
  std::map<std::string, net::DataObjectPtr> loginData_;  // per zone
  bool silent_ = false;
};

}  // namespace orlith::devserver
