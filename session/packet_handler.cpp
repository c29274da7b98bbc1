#include "session/packet_handler.h"

#include <fmt/core.h>

#include <exception>

#include "util/security/packet_scramble.h"
#include "platform/engine/log.h"
#include "platform/net/protocol.h"
#include "platform/net/ws_codec.h"

namespace orlith {


const net::CryptoKey Server::PacketEncrypter::CryptoKey{};

// --- the packet cipher ---------------------------------------------------------------

void Server::PacketEncrypter::Encrypt(net::PacketBuffer& data) {
  zorv::security::ScramblePacket(data.bytes, data.compressed);
}

void Server::PacketEncrypter::Decrypt(net::PacketBuffer& data) {
  zorv::security::UnscramblePacket(data.bytes, data.compressed);
}

void Server::PacketEncrypter::SetUDP(net::SocketEngine& engine) {
  std::shared_ptr<net::DatagramManager> manager = engine.Datagram();
  if (!manager) return;
  if (hooked_.lock() == manager) return;
  hooked_ = manager;
  // The filter carries the receiver it replaced, so a second manager's hook never
  // reaches the first one's receiver.
  net::DatagramReceiver next = manager->Receiver();
  manager->SetReceiver([next = std::move(next)](std::vector<uint8_t>& bytes) { OnUDPData(bytes, next); });
}

void Server::PacketEncrypter::OnUDPData(std::vector<uint8_t>& bytes, const net::DatagramReceiver& next) {
  if (bytes.size() <= 3) {
    engine::Log::Warning(fmt::format("Too small UDP packet. Len: {}", bytes.size()));
    return;
  }
  const uint8_t header = bytes[0];
  if (header & net::packet_bits::kEncrypted) {
    bytes[0] = static_cast<uint8_t>(header & ~net::packet_bits::kEncrypted);
    if (bytes.size() != 4) {
      std::span<uint8_t> payload(bytes.data() + 3, bytes.size() - 3);
      zorv::security::UnscramblePacket(payload, (header & net::packet_bits::kCompressed) != 0);
    }
  }
  if (next) next(bytes);
}

// --- the web-socket IO handler ---------------------------------------------------------

void Server::EnWSIOHandle::CheckSize(size_t length) const {
  const size_t limit = mSocket.MaxMessageSize();
  if (limit < length) throw net::CodecError(net::MessageTooBigError(length, limit));
}

std::vector<uint8_t> Server::EnWSIOHandle::FramePacket(std::span<const uint8_t> body, bool enciphered,
                                                       size_t threshold) {
  PacketEncrypter cipher;
  net::FrameSettings framing{.compressionThreshold = threshold,
                             .maxMessageSize = SIZE_MAX,
                             .cipher = enciphered ? &cipher : nullptr};
  std::vector<uint8_t> packet;
  if (net::PacketError error = net::WriteFrame(body, framing, packet); error != net::PacketError::None)
    throw net::CodecError(std::string(net::ToString(error)));
  return packet;
}

std::vector<uint8_t> Server::EnWSIOHandle::OpenPacket(std::span<const uint8_t> message, size_t maxMessageSize) {
  net::PacketHeader header;
  net::PacketBuffer payload;
  if (net::PacketError error = net::SplitPacket(message, header, payload); error != net::PacketError::None)
    throw net::CodecError(std::string(net::ToString(error)));
  PacketEncrypter cipher;
  if (net::PacketError error = net::OpenPayload(header, payload, &cipher, maxMessageSize);
      error != net::PacketError::None)
    throw net::CodecError(std::string(net::ToString(error)));
  return std::move(payload.bytes);
}

void Server::EnWSIOHandle::OnDataRead(std::span<const uint8_t> bytes) {
  mSocket.LogDebug(fmt::format("Handling new data of size {}", bytes.size()));
  if (!bytes.empty()) {
    const bool big = net::PacketHeader::FromByte(bytes[0]).bigSized;
    mSocket.LogDebug(fmt::format("Handling header size. Length: {} ({})", bytes.size() - 1, big ? "big" : "small"));
  }
  std::vector<uint8_t> body = OpenPacket(bytes, mSocket.MaxMessageSize());
  mCodec.OnPacketRead(body);
}

void Server::EnWSIOHandle::OnDataRead(std::string_view text) {
  if (text.empty()) throw net::CodecError(std::string(net::kEmptyTextError));
  CheckSize(text.size());
  net::DecodeResult decoded = net::DecodeJson(text, {.maxBytes = mSocket.MaxMessageSize()});
  if (!decoded.ok()) throw net::CodecError("bad JSON data object: " + decoded.Message());
  if (mSocket.Debug()) {
    // The raw text would show the resume token of a login reply: log the masked form.
    std::string reason;
    auto message = net::FromEnvelope(*decoded.object, &reason);
    mSocket.LogInfo("Data read: " + (message ? net::Describe(*message) : reason));
  }
  mCodec.OnPacketRead(decoded.object);
}

void Server::EnWSIOHandle::OnDataWrite(const net::Message& message) {
  const net::DataLimits unlimited{.maxBytes = SIZE_MAX};
  if (!mSocket.UseBinaryProtocol()) {
    std::string json;
    if (net::DataError error = net::EncodeJson(*net::ToEnvelope(message), json, unlimited);
        error != net::DataError::None)
      throw net::CodecError(std::string(net::ToString(error)));
    CheckSize(json.size());
    // Describe masks the password and the resume token.
    if (mSocket.Debug()) mSocket.LogInfo(fmt::format("Data written [{} bytes]: {}", json.size(), net::Describe(message)));
    mSocket.WriteText(std::move(json));
    return;
  }
  // Encoded behind room for the packet header: a plain packet is framed where it lies,
  // with the bytes FramePacket gives.
  std::vector<uint8_t> packet;
  packet.reserve(net::kFrameRoom + 16 + 256);
  packet.resize(net::kFrameRoom);
  if (net::DataError error = net::EncodeMessage(message, packet, unlimited); error != net::DataError::None)
    throw net::CodecError(std::string(net::ToString(error)));
  CheckSize(packet.size() - net::kFrameRoom);
  const bool enciphered = encrypt.load() && !mSocket.IsReconnecting();
  if (mSocket.Debug()) mSocket.LogInfo("Data written: " + net::Describe(message));
  PacketEncrypter cipher;
  net::FrameSettings framing{.compressionThreshold = mSocket.CompressionThreshold(),
                             .maxMessageSize = SIZE_MAX,
                             .cipher = enciphered ? &cipher : nullptr};
  if (net::PacketError error = net::FrameInPlace(packet, 0, framing); error != net::PacketError::None)
    throw net::CodecError(std::string(net::ToString(error)));
  mSocket.WriteBinary(std::move(packet));
}

// --- installing the hooks ----------------------------------------------------------------

void Server::EncryptInject() {
  if (!mClient) return;
  try {
    net::SocketEngine& engine = mClient->Engine();
    if (engine.transport() == net::Transport::Stream) {
      net::PacketHandler* handler = engine.StreamPacketHandler();
      if (!handler) return;
      auto cipher = std::dynamic_pointer_cast<PacketEncrypter>(handler->Cipher());
      if (!cipher) {
        cipher = std::make_shared<PacketEncrypter>();
        handler->SetCipher(cipher);
      }
      mEncrypter = cipher;
      cipher->SetUDP(engine);
    } else if (engine.HasStandardIoHandler()) {
      mWsHandle = std::make_shared<EnWSIOHandle>(engine);
      engine.SetIoHandler(mWsHandle);
    }
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
  }
}

}  // namespace orlith
