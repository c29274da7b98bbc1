// platform/net/server/message_server.h
#pragma once
// The server side of the stream and web-socket transports, for the local game server:
// listens on one port, frames each connection's packets (or web-socket messages),
// decodes them into protocol messages and sends messages back.
//
// Every connection is bounded: a packet or message over the maximum message size, or
// more queued output than the limit, closes it with a logged reason, as does any
// packet that does not decode; the server goes on serving the others. A web-socket
// peer is told why with a Close frame (1002, 1003, 1007 or 1009 and the reason), and
// plain HTTP on the web-socket port gets 400 (404 for another path), as does an
// upgrade whose key is not Base64 of 16 bytes. At most `maxConnections` are open at
// once; more are closed on accept.
//
// Threads: the server runs one I/O thread of its own, and the handler's callbacks run
// there, one at a time. Connection handles may be used from any thread. What the
// handler sends while the packets of one read are handled leaves in one write.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/net/packet.h"
#include "platform/net/protocol.h"

namespace net {

struct ServerSettings {
  std::string host = "127.0.0.1";
  uint16_t port = 0;  // 0 picks a free port; Port() tells which
  Transport transport = Transport::Stream;
  bool tls = false;
  std::string certificateFile;  // PEM, with the chain
  std::string privateKeyFile;   // PEM
  size_t maxConnections = 256;
  size_t maxMessageSize = kDefaultMaxMessageSize;
  size_t maxPendingBytes = 8 << 20;  // queued output per connection
  size_t compressionThreshold = kNoCompressionThreshold;
  // Deciphers enciphered packets; replies are enciphered while the peer's last packet was.
  std::shared_ptr<PacketCipher> cipher;
  // A connection that has not finished its TLS or web-socket handshake by then is closed.
  double handshakeSeconds = 10;
};

class ServerConnection {
 public:
  virtual ~ServerConnection() = default;
  virtual uint64_t Id() const = 0;
  // "tcp 127.0.0.1:40000", "wss 127.0.0.1:40001"
  virtual std::string Name() const = 0;
  // Queues a message; the object is encoded before Send returns.
  virtual void Send(const Message& message) = 0;
  // Send(MakeExtension(command, params)), without building the message first.
  virtual void SendExtension(std::string_view command, const DataObjectPtr& params) = 0;
  // Closes once everything queued before has been written.
  virtual void Close() = 0;
  // As Close, telling a web-socket peer why: its Close frame carries `code` (one of
  // the kWsClose codes of ws_codec.h) and the reason. A stream has no such frame.
  virtual void CloseWithReason(uint16_t code, const std::string& reason) = 0;
  // Closes at once.
  virtual void Abort(const std::string& reason) = 0;
  virtual bool IsOpen() const = 0;
  // The handler's own object for this connection, kept until the connection closes.
  // I/O thread only: set it in onOpen, read it in onMessage.
  virtual void SetContext(std::shared_ptr<void> context) = 0;
  virtual const std::shared_ptr<void>& Context() const = 0;
};
using ConnectionPtr = std::shared_ptr<ServerConnection>;

struct ServerHandler {
  // A new connection; returning false closes it.
  std::function<bool(const ConnectionPtr&)> onOpen;
  std::function<void(const ConnectionPtr&, Message&)> onMessage;
  // Optional: extension messages, read straight from the packet without the message
  // around them. A packet it cannot be read that way from still reaches onMessage.
  std::function<void(const ConnectionPtr&, ExtensionMessage&)> onExtension;
  // Once per opened connection, whoever closed it.
  std::function<void(const ConnectionPtr&, const std::string& reason)> onClose;
};

class MessageServer {
 public:
  MessageServer(ServerSettings settings, ServerHandler handler);
  ~MessageServer();  // closes everything and joins the I/O thread
  MessageServer(const MessageServer&) = delete;
  MessageServer& operator=(const MessageServer&) = delete;

  // Binds and listens. False with the reason (port taken, bad certificate).
  bool Start(std::string* error);
  uint16_t Port() const;
  // Stops taking connections (open ones stay); Listen binds the same port again.
  void StopListening();
  bool Listen(std::string* error);
  // Closes every connection at once.
  void CloseAll(const std::string& reason);
  size_t ConnectionCount() const;

  struct Impl;  // internal; public so the connection handles can reach it

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace net
