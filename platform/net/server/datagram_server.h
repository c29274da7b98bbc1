// platform/net/server/datagram_server.h
#pragma once
// The server side of the datagram channel: one UDP socket; each datagram is checked
// (header, length field, size limit), opened (decipher, inflate) and decoded into a
// protocol message. Bad datagrams are dropped with a logged reason.
//
// Threads: one I/O thread of its own; the handler runs there. SendTo may be called
// from any thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/net/packet.h"
#include "platform/net/protocol.h"

namespace net {

struct DatagramServerSettings {
  std::string host = "127.0.0.1";
  uint16_t port = 0;  // 0 picks a free port
  size_t maxMessageSize = kDefaultMaxMessageSize;
  size_t compressionThreshold = kNoCompressionThreshold;
  // Deciphers enciphered datagrams; a reply is enciphered when the datagram it answers was.
  std::shared_ptr<PacketCipher> cipher;
};

// Where a datagram came from, to answer it.
struct DatagramPeer {
  std::string address;
  uint16_t port = 0;
  bool encrypted = false;  // the datagram was enciphered
  std::string Name() const;  // "udp 127.0.0.1:5000"
};

class DatagramServer {
 public:
  using Handler = std::function<void(Message& message, const DatagramPeer& from)>;

  DatagramServer(DatagramServerSettings settings, Handler handler);
  ~DatagramServer();
  DatagramServer(const DatagramServer&) = delete;
  DatagramServer& operator=(const DatagramServer&) = delete;

  bool Start(std::string* error);
  uint16_t Port() const;
  // Frames and sends one datagram; the message is encoded before SendTo returns.
  void SendTo(const DatagramPeer& peer, const Message& message);

  struct Impl;  // internal

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace net
