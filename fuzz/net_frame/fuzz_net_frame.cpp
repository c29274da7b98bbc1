// The stream packet reader over any bytes, fed in chunks whose size the first byte
// picks, then each packet opened (deciphered, inflated) and decoded as a message; the
// whole input also as one web-socket packet and as one datagram. Nothing may crash,
// and the reader never buffers more than one packet and one read.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/net/packet.h"
#include "platform/net/protocol.h"

namespace {

class XorCipher final : public net::PacketCipher {
 public:
  void Encrypt(net::PacketBuffer& data) override {
    for (auto& b : data.bytes) b ^= 0x5A;
  }
  void Decrypt(net::PacketBuffer& data) override {
    for (auto& b : data.bytes) b ^= 0x5A;
  }
};

constexpr size_t kLimit = 1 << 16;

void Open(const net::PacketHeader& header, net::PacketBuffer& payload, net::PacketCipher* cipher) {
  std::string reason;
  auto message = net::OpenMessage(header, payload, cipher, {.maxBytes = kLimit, .maxDepth = 16}, &reason);
  if (message) (void)net::Describe(*message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  XorCipher cipher;
  const size_t chunk = 1 + data[0] % 64;
  std::span<const uint8_t> bytes(data + 1, size - 1);

  net::FrameReader reader(kLimit);
  for (size_t at = 0; at < bytes.size(); at += chunk) {
    reader.Append(bytes.subspan(at, std::min(chunk, bytes.size() - at)));
    while (auto frame = reader.Next()) Open(frame->header, frame->payload, (data[0] & 0x80) ? &cipher : nullptr);
    if (reader.Buffered() > kLimit + 5 + chunk) __builtin_trap();
    if (reader.error() != net::PacketError::None) break;
  }

  net::PacketHeader header;
  net::PacketBuffer payload;
  if (net::SplitPacket(bytes, header, payload) == net::PacketError::None) Open(header, payload, &cipher);
  net::DatagramView view;
  if (net::ReadDatagram(bytes, view) == net::PacketError::None) {
    net::PacketBuffer datagram{std::vector<uint8_t>(view.payload.begin(), view.payload.end()), false};
    Open(view.header, datagram, &cipher);
  }
  return 0;
}
