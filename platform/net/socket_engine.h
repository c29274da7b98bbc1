// platform/net/socket_engine.h
#pragma once
// The client's socket engine, as far as a session may reach into it: the packet
// handler of the stream transport with its replaceable cipher, the web-socket IO
// handler with its protocol codec (both replaceable), the datagram manager with its
// replaceable receiver, and what those hooks need to read (debug flag, reconnecting,
// compression threshold, the server's message size limit) and to write.
//
// Threads: readers and receivers run on the client's I/O thread; writers run on the
// thread that sends (the main thread for requests, the I/O thread for the client's own
// handshake, resume and pong). Hooks must therefore be safe to call from both; the
// setters may be called from the main thread at any time.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/packet.h"
#include "platform/net/protocol.h"
#include "platform/net/ws_codec.h"

namespace net {

class SocketEngine;
class WsIoHandler;

// The stream transport's packet layer: frames what the client sends and opens what it
// receives.
class PacketHandler {
 public:
  std::shared_ptr<PacketCipher> Cipher() const;
  void SetCipher(std::shared_ptr<PacketCipher> cipher);

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<PacketCipher> cipher_;
};

// Reads web-socket packets for the IO handler: what it has read reaches the client
// through OnPacketRead. Made over a handler and the engine; a replacing handler makes
// its own.
class WsProtocolCodec {
 public:
  WsProtocolCodec(WsIoHandler& handler, SocketEngine& engine) : handler_(handler), engine_(engine) {}
  virtual ~WsProtocolCodec() = default;

  // The binary form of an envelope (deciphered and inflated already). Throws
  // CodecError when it does not decode.
  virtual void OnPacketRead(std::span<const uint8_t> body);
  // An envelope parsed from the text protocol.
  virtual void OnPacketRead(const DataObjectPtr& envelope);

  WsIoHandler& Handler() { return handler_; }

 private:
  WsIoHandler& handler_;
  SocketEngine& engine_;
};

// Reads and writes web-socket messages. OnDataRead gets one whole message; throwing
// (CodecError or anything else) drops the connection with the exception's text.
// OnDataWrite gets every message the client sends; it throws CodecError for a message
// over the server's limit, and the error reaches the caller of the send.
class WsIoHandler {
 public:
  virtual ~WsIoHandler() = default;
  virtual void OnDataRead(std::span<const uint8_t> bytes) = 0;
  virtual void OnDataRead(std::string_view text) = 0;
  virtual void OnDataWrite(const Message& message) = 0;
  virtual WsProtocolCodec& Codec() = 0;
};

// The library's own IO handler: the text protocol (JSON form), or the binary protocol
// (one stream packet per message, compressed above the threshold, never enciphered).
class StandardWsIoHandler : public WsIoHandler {
 public:
  explicit StandardWsIoHandler(SocketEngine& engine) : engine_(engine), codec_(*this, engine) {}
  void OnDataRead(std::span<const uint8_t> bytes) override;
  void OnDataRead(std::string_view text) override;
  void OnDataWrite(const Message& message) override;
  WsProtocolCodec& Codec() override { return codec_; }

 private:
  void CheckSize(size_t length) const;

  SocketEngine& engine_;
  WsProtocolCodec codec_;
};

// Takes each received datagram, whole (header, length, payload); may change it in place.
using DatagramReceiver = std::function<void(std::vector<uint8_t>& datagram)>;

// The datagram channel's socket side. Exists from StartDatagram until the channel is
// disconnected.
class DatagramManager {
 public:
  DatagramReceiver Receiver() const;
  void SetReceiver(DatagramReceiver receiver);

 private:
  mutable std::mutex mutex_;
  DatagramReceiver receiver_;
};

class SocketEngine {
 public:
  virtual ~SocketEngine() = default;

  virtual Transport transport() const = 0;
  virtual bool Debug() const = 0;
  virtual bool IsReconnecting() const = 0;
  virtual size_t CompressionThreshold() const = 0;
  // The server's limit once the handshake told it, else the client's own.
  virtual size_t MaxMessageSize() const = 0;
  // Web socket: the binary protocol instead of the text protocol.
  virtual bool UseBinaryProtocol() const = 0;

  // Stream transport only; nullptr on the web socket.
  virtual PacketHandler* StreamPacketHandler() = 0;
  // Web-socket transport only; nullptr on the stream.
  virtual std::shared_ptr<WsIoHandler> IoHandler() const = 0;
  virtual void SetIoHandler(std::shared_ptr<WsIoHandler> handler) = 0;
  virtual bool HasStandardIoHandler() const = 0;
  // nullptr while the datagram channel is not started.
  virtual std::shared_ptr<DatagramManager> Datagram() const = 0;

  // Raw web-socket writes, for IO handlers.
  virtual void WriteText(std::string text) = 0;
  virtual void WriteBinary(std::vector<uint8_t> bytes) = 0;
  // A read envelope into the client (from the codec).
  virtual void ReceiveEnvelope(const DataObject& envelope) = 0;

  // The engine's logger: debug lines become the client's debug-log events (when the
  // client was made with its debug flag); the others go to the engine log.
  virtual void LogDebug(std::string_view message) = 0;
  void LogInfo(std::string_view message);
  void LogWarning(std::string_view message);
  void LogError(std::string_view message);
};

}  // namespace net
