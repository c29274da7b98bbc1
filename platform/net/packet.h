// platform/net/packet.h
#pragma once
// Packet framing of the stream transport (also the web-socket binary protocol) and of
// datagrams: a header byte, a 2- or 4-byte length, the payload; compression (zlib) and
// the packet-cipher hook. Layout in docs/protocol.md.
//
// Writing and reading are free functions and a buffering reader with no shared state;
// a PacketCipher is called on whichever thread frames or opens a packet, so it must be
// safe to call from two threads at once (the session's cipher keeps no state).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/net/data_codec.h"

namespace net {

namespace packet_bits {
inline constexpr uint8_t kBinary = 0x80;
inline constexpr uint8_t kEncrypted = 0x40;
inline constexpr uint8_t kCompressed = 0x20;
inline constexpr uint8_t kBlueBoxed = 0x10;
inline constexpr uint8_t kBigSized = 0x08;
inline constexpr uint8_t kReserved = 0x07;
}  // namespace packet_bits

// Compression threshold a client starts with: large enough that nothing is compressed.
inline constexpr size_t kNoCompressionThreshold = 2'000'000;
// Binary forms this long or longer take the 4-byte length field.
inline constexpr size_t kBigSizedFrom = 65536;

struct PacketHeader {
  bool binary = true;
  bool encrypted = false;
  bool compressed = false;
  bool blueBoxed = false;
  bool bigSized = false;
  uint8_t reserved = 0;  // bits 2..0 as read

  uint8_t ToByte() const;
  static PacketHeader FromByte(uint8_t byte);
  size_t LengthFieldSize() const { return bigSized ? 4 : 2; }
};

// A payload on its way through the cipher, with whether it is compressed (the cipher
// may treat the two differently).
struct PacketBuffer {
  std::vector<uint8_t> bytes;
  bool compressed = false;
};

// Replaceable packet cipher: enciphers and deciphers a payload in place. The length may
// change. Exceptions are caught by the caller and drop the packet.
class PacketCipher {
 public:
  virtual ~PacketCipher() = default;
  virtual void Encrypt(PacketBuffer& data) = 0;
  virtual void Decrypt(PacketBuffer& data) = 0;
};

enum class PacketError : uint8_t {
  None,
  NotBinary,       // bit 7 clear
  ReservedBits,    // bits 2..0 set
  BlueBoxed,       // tunnelled packets are not ours
  NegativeLength,
  TooLarge,        // length over the maximum message size
  NoCipher,        // enciphered, and no cipher installed
  CipherFailed,    // the cipher threw
  BadCompression,  // broken zlib stream or bytes after it
  Malformed,       // too short, or a datagram whose length field disagrees with its size
};
std::string_view ToString(PacketError error);

// How a writer frames: compressed when the binary form is longer than the threshold,
// enciphered when `cipher` is set.
struct FrameSettings {
  size_t compressionThreshold = kNoCompressionThreshold;
  size_t maxMessageSize = kDefaultMaxMessageSize;
  PacketCipher* cipher = nullptr;
};

// Appends one stream packet holding `body` (a binary data object) to `out`. On failure
// `out` keeps its length on entry.
[[nodiscard]] PacketError WriteFrame(std::span<const uint8_t> body, const FrameSettings& settings,
                                     std::vector<uint8_t>& out);

// Room a caller keeps free in `out` before appending a body it frames in place.
inline constexpr size_t kFrameRoom = 3;
// Frames a body that the caller appended to `out` behind kFrameRoom bytes it kept
// free at `at`: the same bytes as WriteFrame, without copying a plain body. On failure
// `out` is cut back to `at`.
[[nodiscard]] PacketError FrameInPlace(std::vector<uint8_t>& out, size_t at, const FrameSettings& settings);

// Turns a received payload back into the binary form: deciphers, then inflates (never
// past maxMessageSize).
[[nodiscard]] PacketError OpenPayload(const PacketHeader& header, PacketBuffer& payload, PacketCipher* cipher,
                                      size_t maxMessageSize);

// Buffers stream bytes and cuts them into packets. A bad header or length sets the
// error for good (the connection must be dropped); the length is checked against the
// limit before the payload is buffered, so the buffer never holds more than one packet
// and one read.
class FrameReader {
 public:
  struct Frame {
    PacketHeader header;
    PacketBuffer payload;  // as received: still enciphered and compressed
  };

  explicit FrameReader(size_t maxMessageSize = kDefaultMaxMessageSize) : maxMessageSize_(maxMessageSize) {}

  // Room for at least `n` more bytes, to read into; Commit says how many arrived.
  std::span<uint8_t> Prepare(size_t n);
  void Commit(size_t n);
  void Append(std::span<const uint8_t> bytes);

  // The next whole packet, or nothing until more bytes arrive (or after an error).
  std::optional<Frame> Next();
  // As Next, with the payload left where it is: the view holds until the next
  // Prepare or Append.
  struct FrameView {
    PacketHeader header;
    std::span<const uint8_t> payload;
  };
  std::optional<FrameView> NextView();
  // The same, into a frame the caller keeps from packet to packet, so its payload's
  // storage serves them all; false where Next gives nothing (the frame is then as it was).
  bool Next(Frame& frame);
  PacketError error() const { return error_; }
  size_t Buffered() const { return end_ - start_; }

 private:
  size_t maxMessageSize_;
  std::vector<uint8_t> buffer_;
  size_t start_ = 0, end_ = 0;
  PacketError error_ = PacketError::None;
};

// One packet that fills a whole message of its own (the web-socket binary protocol):
// the message boundary gives the length, so the length field is skipped unread, as
// the session's own reader does. Checks the header and that the field is there.
[[nodiscard]] PacketError SplitPacket(std::span<const uint8_t> message, PacketHeader& header,
                                      PacketBuffer& payload);

// A datagram: header byte, u16 payload length, payload. Never big-sized.
[[nodiscard]] PacketError WriteDatagram(std::span<const uint8_t> body, const FrameSettings& settings,
                                        std::vector<uint8_t>& out);
struct DatagramView {
  PacketHeader header;
  std::span<const uint8_t> payload;
};
[[nodiscard]] PacketError ReadDatagram(std::span<const uint8_t> datagram, DatagramView& view);

// zlib streams (RFC 1950), level 9. Inflate stops with TooLarge past `maxOutput`.
std::vector<uint8_t> Deflate(std::span<const uint8_t> bytes);
[[nodiscard]] PacketError Inflate(std::span<const uint8_t> bytes, size_t maxOutput, std::vector<uint8_t>& out);

}  // namespace net
