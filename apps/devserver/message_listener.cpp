/*
 * Connects one network message server to the game logic. Server callbacks turn each accepted
 * connection into a Peer, which the core uses to send and close, and pass its messages, extension
 * requests and closing to ServerCore. A mutex guards the map of open peers, while messages skip
 * both and take their peer from the connection's context. Whoever removes a peer from the map, the
 * close callback or the destructor, reports its closing, so the core hears of it once.
 */
#include <fmt/core.h>

#include <atomic>
#include <map>
#include <mutex>

#include "apps/devserver/cipher.h"
#include "apps/devserver/listener.h"
#include "platform/net/server/message_server.h"

namespace orlith::devserver {

namespace {

// Forwards to the connection and shares ownership of it, so the handle stays usable for as long as
// the core keeps the peer.
class ConnectionPeer final : public Peer {
 public:
  explicit ConnectionPeer(net::ConnectionPtr connection) : connection_(std::move(connection)) {}
  void Send(const net::Message& message) override { connection_->Send(message); }
  void SendExtension(const std::string& command, const net::DataObjectPtr& params) override {
    connection_->SendExtension(command, params);
  }
  void Close() override { connection_->Close(); }
  void CloseWithReason(uint16_t code, const std::string& reason) override {
    connection_->CloseWithReason(code, reason);
  }
  void Abort() override { connection_->Abort("dropped by the control command"); }
  std::string Name() const override { return connection_->Name(); }

 private:
  net::ConnectionPtr connection_;
};

class MessageListener final : public Listener {
 public:
  // The configuration must list `kind`, since the result of FindListen is used unchecked;
  // GameServer::Start passes kinds taken from that list. The connection limit is set one higher
  // than configured: with 100, this server admits a 101st, so that the core gets to decide on it
  // in onOpen.
  MessageListener(ListenKind kind, const Config& config, ServerCore& core) : kind_(kind), core_(core) {
    net::ServerSettings s;
    s.host = config.host;
    s.port = config.FindListen(kind)->port;
    s.transport = kind == ListenKind::Ws || kind == ListenKind::Wss ? net::Transport::WebSocket
                                                                     : net::Transport::Stream;
    s.tls = UsesTls(kind);
    s.certificateFile = config.certificate.string();
    s.privateKeyFile = config.privateKey.string();
    // The game logic counts connections itself, over every listener.
    s.maxConnections = config.limits.maxConnections + 1;
    s.maxMessageSize = config.limits.maxMessageBytes;
    s.maxPendingBytes = config.limits.maxQueuedBytes;
    s.cipher = std::make_shared<ScrambleCipher>();
    net::ServerHandler h;
    h.onOpen = [this](const net::ConnectionPtr& c) {
      // The destructor sets closing_ under this same mutex, so a new connection is either refused
      // here or already in the map when the destructor empties it.
      std::lock_guard lock(mutex_);
      if (closing_) return false;
      auto peer = std::make_shared<ConnectionPeer>(c);
      // Runs with mutex_ held, and the mutex is not recursive: nothing the core does here may lead
      // back into onClose on this thread. A refused peer never enters the map.
      if (!core_.OnOpen(peer)) return false;
      peers_[c->Id()] = peer;
      // Messages find their peer here, without the lock; the map serves closing. Kept
      // as a Peer, the type it is read back as.
      c->SetContext(std::shared_ptr<Peer>(peer));
      return true;
    };
    h.onMessage = [this](const net::ConnectionPtr& c, net::Message& m) {
      // Once closing has handed every peer to OnClose, a late message is dropped, as
      // it was when messages went through the map.
      if (closing_.load(std::memory_order_acquire)) return;
      if (const std::shared_ptr<void>& peer = c->Context()) core_.OnMessage(std::static_pointer_cast<Peer>(peer), m);
    };
    h.onExtension = [this](const net::ConnectionPtr& c, net::ExtensionMessage& request) {
      if (closing_.load(std::memory_order_acquire)) return;
      if (const std::shared_ptr<void>& peer = c->Context()) {
        core_.OnExtension(std::static_pointer_cast<Peer>(peer), request);
      }
    };
    h.onClose = [this](const net::ConnectionPtr& c, const std::string& reason) {
      std::shared_ptr<Peer> peer;
      {
        std::lock_guard lock(mutex_);
        auto it = peers_.find(c->Id());
        // The core refused this connection, or the destructor has already taken its peer and
        // reports the closing itself.
        if (it == peers_.end()) return;
        peer = std::move(it->second);
        peers_.erase(it);
      }
      // Called after the lock is released, so the core's work on a closing does not hold up other
      // connections opening or closing.
      core_.OnClose(peer, reason);
    };
    server_ = std::make_unique<net::MessageServer>(std::move(s), std::move(h));
  }

  // The game logic lets go of every connection before the server goes: a connection
  // handle kept past its server would outlive the I/O context it belongs to.
  ~MessageListener() override {
    server_->StopListening();
    std::map<uint64_t, std::shared_ptr<Peer>> peers;
    {
      std::lock_guard lock(mutex_);
      closing_.store(true, std::memory_order_release);
      peers.swap(peers_);
    }
    for (auto& [id, peer] : peers) core_.OnClose(peer, "server shutting down");
    peers.clear();
    // The callbacks captured `this`, so the server goes while the mutex, map and flag they use
    // still exist.
    server_.reset();
  }

  ListenKind Kind() const override { return kind_; }
  bool Start(std::string& error) override {
    if (server_->Start(&error)) return true;
    // The text from the server is replaced by the same text with the listener's kind in front,
    // which tells several listeners apart.
    error = fmt::format("{}: {}", ToString(kind_), error);
    return false;
  }
  uint16_t Port() const override { return server_->Port(); }
  void StopListening() override { server_->StopListening(); }
  bool Listen(std::string& error) override { return server_->Listen(&error); }

 private:
  ListenKind kind_;
  ServerCore& core_;
  std::mutex mutex_;
  std::map<uint64_t, std::shared_ptr<Peer>> peers_;
  std::atomic<bool> closing_{false};
  std::unique_ptr<net::MessageServer> server_;
};

}  // namespace

std::unique_ptr<Listener> MakeMessageListener(ListenKind kind, const Config& config, ServerCore& core) {
  return std::make_unique<MessageListener>(kind, config, core);
}

}  // namespace orlith::devserver
