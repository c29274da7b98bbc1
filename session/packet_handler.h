// session/packet_handler.h
#pragma once
// The session's packet hooks inside the socket client: the packet cipher of the
// stream transport and its datagram filter (PacketEncrypter), and the web-socket IO
// handler that frames binary messages as stream packets with the same cipher
// (EnWSIOHandle). Both scramble with the program's keyless byte scramble: the skip
// form with EN_SKIP over compressed payloads, the whole form otherwise, the same as
// the devserver. Framing rules in docs/protocol.md.
//
// Threads: the hooks run on the client's I/O thread and on the sending thread. They
// keep no state but the encrypt flag (an atomic the session writes) and, per hooked
// datagram manager, the receiver they hand plain datagrams on to.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "session/server.h"
#include "platform/net/client.h"
#include "platform/net/packet.h"
#include "platform/net/socket_engine.h"

namespace orlith {

class Server::PacketEncrypter : public net::PacketCipher {
 public:
  void Encrypt(net::PacketBuffer& data) override;
  void Decrypt(net::PacketBuffer& data) override;

  // Puts the datagram filter in front of the engine's datagram receiver, once per
  // datagram manager.
  void SetUDP(net::SocketEngine& engine);
  // Drops datagrams of 3 bytes or fewer (with a warning); deciphers an enciphered
  // one in place and clears its bit; then hands it to `next`.
  static void OnUDPData(std::vector<uint8_t>& bytes, const net::DatagramReceiver& next);

  // Only switches the client's cipher on: no key material.
  static const net::CryptoKey CryptoKey;

 private:
  std::weak_ptr<net::DatagramManager> hooked_;
};

class Server::EnWSIOHandle : public net::WsIoHandler {
 public:
  explicit EnWSIOHandle(net::SocketEngine& engine) : mSocket(engine), mCodec(*this, engine) {}

  void OnDataRead(std::span<const uint8_t> bytes) override;
  void OnDataRead(std::string_view text) override;
  void OnDataWrite(const net::Message& message) override;
  net::WsProtocolCodec& Codec() override { return mCodec; }

  // Set by Server::set_Encrypt; packets framed while reconnecting go plain anyway.
  std::atomic<bool> encrypt{false};

  // Frames one binary form as a stream packet: compressed above `threshold`,
  // enciphered when asked, 4-byte length when the form or the final payload is
  // 65536 bytes or longer. Throws net::CodecError when it cannot be framed.
  static std::vector<uint8_t> FramePacket(std::span<const uint8_t> body, bool enciphered, size_t threshold);
  // Undoes FramePacket for one whole message (the message boundary gives the length).
  // Throws net::CodecError.
  static std::vector<uint8_t> OpenPacket(std::span<const uint8_t> message, size_t maxMessageSize);

 private:
  void CheckSize(size_t length) const;

  net::SocketEngine& mSocket;
  net::WsProtocolCodec mCodec;
};

}  // namespace orlith
