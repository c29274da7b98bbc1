// The stream packet reader over any bytes, fed in chunks whose size the first byte
// picks, then each packet opened (deciphered, inflated) and decoded as a message, the
// extension reader that skips the envelope checked against the general one; the
// whole input also as one web-socket packet and as one datagram. Nothing may crash,
// and the reader never buffers more than one packet and one read. A reader that
// leaves payloads in its buffer cuts the same packets, and the message decoder's
// short way for the usual envelope agrees with decoding the envelope object.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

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
  constexpr net::DataLimits kLimits{.maxBytes = kLimit, .maxDepth = 16};
  // The extension reader that skips the envelope reads nothing the general one reads
  // otherwise.
  std::optional<net::ExtensionMessage> direct;
  if (!header.encrypted && !header.compressed) direct = net::DecodeExtension(payload.bytes, kLimits);
  std::string reason;
  auto message = net::OpenMessage(header, payload, cipher, kLimits, &reason);
  if (message) (void)net::Describe(*message);
  if (direct) {
    auto ext = message ? net::ReadExtension(*message, nullptr) : std::nullopt;
    if (!ext || ext->command != direct->command || !(*ext->params == *direct->params)) __builtin_trap();
  }
}

// Opens a packet left in the read buffer, as the server does, and checks it against
// the copied payload's outcome.
void OpenView(const net::FrameReader::FrameView& view, const net::FrameReader::Frame& copy,
              net::PacketCipher* cipher) {
  if (view.header.ToByte() != copy.header.ToByte() ||
      !std::equal(view.payload.begin(), view.payload.end(), copy.payload.bytes.begin(), copy.payload.bytes.end())) {
    __builtin_trap();
  }
  const net::DataLimits limits{.maxBytes = kLimit, .maxDepth = 16};
  net::PacketBuffer payload = copy.payload;
  std::string a, b;
  auto fromCopy = net::OpenMessage(copy.header, payload, cipher, limits, &a);
  auto fromView = net::OpenMessage(view.header, view.payload, cipher, limits, &b);
  if (fromCopy.has_value() != fromView.has_value() || a != b) __builtin_trap();
}

void Agree(std::span<const uint8_t> body) {
  const net::DataLimits limits{.maxBytes = kLimit, .maxDepth = 16};
  std::string fast, slow;
  std::optional<net::Message> a = net::DecodeMessage(body, limits, &fast);
  std::optional<net::Message> b;
  net::DecodeResult whole = net::DecodeBinary(body, limits);
  if (whole.ok()) {
    b = net::FromEnvelope(*whole.object, &slow);
  } else {
    slow = "bad data object: " + whole.Message();
  }
  if (a.has_value() != b.has_value() || fast != slow) __builtin_trap();
  if (a && (a->kind != b->kind || !(*a->params == *b->params) || a->datagramKey != b->datagramKey)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  XorCipher cipher;
  const size_t chunk = 1 + data[0] % 64;
  std::span<const uint8_t> bytes(data + 1, size - 1);

  Agree(bytes);
  net::PacketCipher* useCipher = (data[0] & 0x80) ? &cipher : nullptr;
  net::FrameReader reader(kLimit), viewer(kLimit);
  // Odd first bytes read every packet into one kept frame, as the links do.
  net::FrameReader::Frame kept;
  for (size_t at = 0; at < bytes.size(); at += chunk) {
    auto piece = bytes.subspan(at, std::min(chunk, bytes.size() - at));
    reader.Append(piece);
    viewer.Append(piece);
    for (;;) {
      std::optional<net::FrameReader::Frame> fresh;
      net::FrameReader::Frame* frame = nullptr;
      if (data[0] & 1) {
        if (reader.Next(kept)) frame = &kept;
      } else if ((fresh = reader.Next())) {
        frame = &*fresh;
      }
      if (!frame) break;
      auto view = viewer.NextView();
      if (!view) __builtin_trap();
      OpenView(*view, *frame, useCipher);
      Open(frame->header, frame->payload, useCipher);
    }
    if (viewer.NextView() || viewer.error() != reader.error()) __builtin_trap();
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
