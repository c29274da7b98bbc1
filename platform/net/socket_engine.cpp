// platform/net/socket_engine.cpp
#include "platform/net/socket_engine.h"

#include "fmt/format.h"
#include "platform/engine/log.h"

namespace net {

// Returns a copy of the pointer made under the lock, so whoever is working with a cipher keeps it
// alive even if SetCipher replaces it meanwhile on another thread.
std::shared_ptr<PacketCipher> PacketHandler::Cipher() const {
  std::lock_guard lock(mutex_);
  return cipher_;
}

void PacketHandler::SetCipher(std::shared_ptr<PacketCipher> cipher) {
  std::lock_guard lock(mutex_);
  cipher_ = std::move(cipher);
}

// The receiver is copied out and the lock released before the caller runs it, so a receiver may
// itself call SetReceiver without deadlocking on this non-recursive mutex.
DatagramReceiver DatagramManager::Receiver() const {
  std::lock_guard lock(mutex_);
  return receiver_;
}

void DatagramManager::SetReceiver(DatagramReceiver receiver) {
  std::lock_guard lock(mutex_);
  receiver_ = std::move(receiver);
}

void SocketEngine::LogInfo(std::string_view message) { engine::Log::Info(message); }
void SocketEngine::LogWarning(std::string_view message) { engine::Log::Warning(message); }
void SocketEngine::LogError(std::string_view message) { engine::Log::Error(message); }

// --- codec --------------------------------------------------------------------

void WsProtocolCodec::OnPacketRead(std::span<const uint8_t> body) {
  DecodeResult decoded = DecodeBinary(body, {.maxBytes = engine_.MaxMessageSize()});
  if (!decoded.ok()) throw CodecError("bad data object: " + decoded.Message());
  // Goes through the virtual overload, so a codec that overrides only the envelope form also gets
  // what arrived in binary.
  OnPacketRead(decoded.object);
}

void WsProtocolCodec::OnPacketRead(const DataObjectPtr& envelope) {
  if (!envelope) throw CodecError("no data object");
  engine_.ReceiveEnvelope(*envelope);
}

// --- the standard IO handler ------------------------------------------------

void StandardWsIoHandler::CheckSize(size_t length) const {
  // The limit itself is allowed: with a limit of 1000, a length of 1000 passes and 1001 throws.
  const size_t limit = engine_.MaxMessageSize();
  if (limit < length) throw CodecError(MessageTooBigError(length, limit));
}

void StandardWsIoHandler::OnDataRead(std::span<const uint8_t> bytes) {
  if (engine_.Debug()) engine_.LogDebug(fmt::format("Handling new data of size {}", bytes.size()));
  PacketHeader header;
  PacketBuffer payload;
  if (PacketError error = SplitPacket(bytes, header, payload); error != PacketError::None) {
    throw CodecError(std::string(ToString(error)));
  }
  // No cipher on this handler: an enciphered packet is refused by OpenPayload.
  if (PacketError error = OpenPayload(header, payload, nullptr, engine_.MaxMessageSize());
      error != PacketError::None) {
    throw CodecError(std::string(ToString(error)));
  }
  // Reached only after OpenPayload has succeeded, which gives the codec the deciphered and
  // inflated body it expects.
  codec_.OnPacketRead(payload.bytes);
}

void StandardWsIoHandler::OnDataRead(std::string_view text) {
  if (text.empty()) throw CodecError(std::string(kEmptyTextError));
  CheckSize(text.size());
  DecodeResult decoded = DecodeJson(text, {.maxBytes = engine_.MaxMessageSize()});
  if (!decoded.ok()) throw CodecError("bad JSON data object: " + decoded.Message());
  codec_.OnPacketRead(decoded.object);
}

void StandardWsIoHandler::OnDataWrite(const Message& message) {
  if (!engine_.UseBinaryProtocol()) {
    std::string json;
    // The encoder runs without a limit so that an oversized message fails in CheckSize, whose
    // error names both the length and the limit.
    DataLimits unlimited{.maxBytes = SIZE_MAX};
    DataError error = EncodeJson(*ToEnvelope(message), json, unlimited);
    if (error != DataError::None) throw CodecError(std::string(ToString(error)));
    CheckSize(json.size());
    engine_.WriteText(std::move(json));
    return;
  }
  // Encoded behind room for the packet header, so a plain packet is never copied.
  std::vector<uint8_t> packet;
  packet.reserve(kFrameRoom + 16 + 256);
  // These first kFrameRoom bytes must exist before EncodeMessage appends the body, because
  // FrameInPlace later writes the header into them.
  packet.resize(kFrameRoom);
  DataError error = EncodeMessage(message, packet, {.maxBytes = SIZE_MAX});
  if (error != DataError::None) throw CodecError(std::string(ToString(error)));
  // Counts the body alone, before any compression: a packet of kFrameRoom + 300 bytes is checked
  // as 300. A message over the limit is therefore refused even if it would compress to less.
  CheckSize(packet.size() - kFrameRoom);
  FrameSettings framing{.compressionThreshold = engine_.CompressionThreshold(), .maxMessageSize = SIZE_MAX};
  if (PacketError framed = FrameInPlace(packet, 0, framing); framed != PacketError::None) {
    throw CodecError(std::string(ToString(framed)));
  }
  engine_.WriteBinary(std::move(packet));
}

}  // namespace net
