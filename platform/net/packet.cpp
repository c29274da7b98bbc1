// platform/net/packet.cpp
#include "platform/net/packet.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace net {

using namespace packet_bits;

uint8_t PacketHeader::ToByte() const {
  uint8_t b = binary ? kBinary : 0;
  if (encrypted) b |= kEncrypted;
  if (compressed) b |= kCompressed;
  if (blueBoxed) b |= kBlueBoxed;
  if (bigSized) b |= kBigSized;
  return static_cast<uint8_t>(b | (reserved & kReserved));
}

PacketHeader PacketHeader::FromByte(uint8_t b) {
  PacketHeader h;
  h.binary = b & kBinary;
  h.encrypted = b & kEncrypted;
  h.compressed = b & kCompressed;
  h.blueBoxed = b & kBlueBoxed;
  h.bigSized = b & kBigSized;
  h.reserved = b & kReserved;
  return h;
}

std::string_view ToString(PacketError error) {
  switch (error) {
    case PacketError::None: return "no error";
    case PacketError::NotBinary: return "header without the binary bit";
    case PacketError::ReservedBits: return "header with reserved bits set";
    case PacketError::BlueBoxed: return "blue-boxed packets are not supported";
    case PacketError::NegativeLength: return "negative packet length";
    case PacketError::TooLarge: return "packet larger than the maximum message size";
    case PacketError::NoCipher: return "enciphered packet and no cipher installed";
    case PacketError::CipherFailed: return "packet cipher failed";
    case PacketError::BadCompression: return "broken compressed payload";
    case PacketError::Malformed: return "packet too short, or its length disagrees with its size";
  }
  return "unknown error";
}

// --- zlib ---------------------------------------------------------------------

std::vector<uint8_t> Deflate(std::span<const uint8_t> bytes) {
  z_stream zs{};
  deflateInit(&zs, 9);
  std::vector<uint8_t> out(deflateBound(&zs, static_cast<uLong>(bytes.size())));
  zs.next_in = const_cast<Bytef*>(bytes.data());
  zs.avail_in = static_cast<uInt>(bytes.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);  // the bound guarantees one call finishes
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

PacketError Inflate(std::span<const uint8_t> bytes, size_t maxOutput, std::vector<uint8_t>& out) {
  out.clear();
  if (bytes.size() > std::numeric_limits<uInt>::max()) return PacketError::TooLarge;
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return PacketError::BadCompression;
  zs.next_in = const_cast<Bytef*>(bytes.data());
  zs.avail_in = static_cast<uInt>(bytes.size());
  PacketError error = PacketError::None;
  // One byte past the limit tells "exactly full" from "more to come".
  const size_t cap = maxOutput + 1;
  for (;;) {
    size_t produced = zs.total_out;
    if (produced == out.size()) {
      if (out.size() >= cap) {
        error = PacketError::TooLarge;
        break;
      }
      out.resize(std::min(cap, std::max<size_t>(4096, std::max(out.size() * 2, bytes.size() * 4))));
    }
    zs.next_out = out.data() + produced;
    zs.avail_out = static_cast<uInt>(std::min<size_t>(out.size() - produced, std::numeric_limits<uInt>::max()));
    int ret = inflate(&zs, Z_NO_FLUSH);
    if (ret == Z_STREAM_END) {
      if (zs.avail_in != 0) error = PacketError::BadCompression;
      else if (zs.total_out > maxOutput) error = PacketError::TooLarge;
      break;
    }
    if (ret == Z_BUF_ERROR && zs.avail_in == 0) {
      error = PacketError::BadCompression;  // the stream ends early
      break;
    }
    if (ret != Z_OK && ret != Z_BUF_ERROR) {
      error = PacketError::BadCompression;
      break;
    }
  }
  size_t total = zs.total_out;
  inflateEnd(&zs);
  if (error != PacketError::None) {
    out.clear();
    return error;
  }
  out.resize(total);
  return PacketError::None;
}

// --- writing ------------------------------------------------------------------

namespace {

// Compresses and enciphers as the settings say; header flags set to match.
PacketError Seal(std::span<const uint8_t> body, const FrameSettings& settings, PacketHeader& header,
                 PacketBuffer& payload) {
  if (body.size() > settings.maxMessageSize) return PacketError::TooLarge;
  header.compressed = body.size() > settings.compressionThreshold;
  header.bigSized = body.size() >= kBigSizedFrom;
  payload.compressed = header.compressed;
  if (header.compressed) {
    payload.bytes = Deflate(body);
  } else {
    payload.bytes.assign(body.begin(), body.end());
  }
  if (settings.cipher) {
    try {
      settings.cipher->Encrypt(payload);
    } catch (...) {
      return PacketError::CipherFailed;
    }
    header.encrypted = true;
  }
  if (payload.bytes.size() > std::max(settings.maxMessageSize, body.size())) return PacketError::TooLarge;
  return PacketError::None;
}

void PutLength(std::vector<uint8_t>& out, size_t n, bool big) {
  if (big) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(n >> s));
  } else {
    out.push_back(static_cast<uint8_t>(n >> 8));
    out.push_back(static_cast<uint8_t>(n));
  }
}

}  // namespace

PacketError WriteFrame(std::span<const uint8_t> body, const FrameSettings& settings, std::vector<uint8_t>& out) {
  PacketHeader header;
  if (body.size() > settings.maxMessageSize) return PacketError::TooLarge;
  // Plain packets skip the payload copy.
  if (!settings.cipher && body.size() <= settings.compressionThreshold) {
    header.bigSized = body.size() >= kBigSizedFrom;
    out.reserve(out.size() + 5 + body.size());
    out.push_back(header.ToByte());
    PutLength(out, body.size(), header.bigSized);
    out.insert(out.end(), body.begin(), body.end());
    return PacketError::None;
  }
  PacketBuffer payload;
  PacketError error = Seal(body, settings, header, payload);
  if (error != PacketError::None) return error;
  if (payload.bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return PacketError::TooLarge;
  // A compressed payload that outgrew the 2-byte field takes the 4-byte one.
  if (payload.bytes.size() >= kBigSizedFrom) header.bigSized = true;
  out.reserve(out.size() + 5 + payload.bytes.size());
  out.push_back(header.ToByte());
  PutLength(out, payload.bytes.size(), header.bigSized);
  out.insert(out.end(), payload.bytes.begin(), payload.bytes.end());
  return PacketError::None;
}

PacketError FrameInPlace(std::vector<uint8_t>& out, size_t at, const FrameSettings& settings) {
  const size_t size = out.size() - at - kFrameRoom;
  if (settings.cipher || size > settings.compressionThreshold || size > settings.maxMessageSize) {
    std::vector<uint8_t> body(out.begin() + static_cast<std::ptrdiff_t>(at + kFrameRoom), out.end());
    out.resize(at);
    PacketError error = WriteFrame(body, settings, out);
    if (error != PacketError::None) out.resize(at);
    return error;
  }
  PacketHeader header;
  header.bigSized = size >= kBigSizedFrom;
  if (header.bigSized) out.insert(out.begin() + static_cast<std::ptrdiff_t>(at + kFrameRoom), 2, 0);
  uint8_t* p = out.data() + at;
  *p++ = header.ToByte();
  for (int s = header.bigSized ? 24 : 8; s >= 0; s -= 8) *p++ = static_cast<uint8_t>(size >> s);
  return PacketError::None;
}

PacketError WriteDatagram(std::span<const uint8_t> body, const FrameSettings& settings, std::vector<uint8_t>& out) {
  PacketHeader header;
  PacketBuffer payload;
  PacketError error = Seal(body, settings, header, payload);
  if (error != PacketError::None) return error;
  if (payload.bytes.size() > std::numeric_limits<uint16_t>::max()) return PacketError::TooLarge;
  header.bigSized = false;
  out.push_back(header.ToByte());
  PutLength(out, payload.bytes.size(), false);
  out.insert(out.end(), payload.bytes.begin(), payload.bytes.end());
  return PacketError::None;
}

// --- reading ------------------------------------------------------------------

namespace {

PacketError CheckHeader(const PacketHeader& h) {
  if (!h.binary) return PacketError::NotBinary;
  if (h.reserved) return PacketError::ReservedBits;
  if (h.blueBoxed) return PacketError::BlueBoxed;
  return PacketError::None;
}

}  // namespace

PacketError OpenPayload(const PacketHeader& header, PacketBuffer& payload, PacketCipher* cipher,
                        size_t maxMessageSize) {
  payload.compressed = header.compressed;
  if (header.encrypted) {
    if (!cipher) return PacketError::NoCipher;
    try {
      cipher->Decrypt(payload);
    } catch (...) {
      return PacketError::CipherFailed;
    }
  }
  if (header.compressed) {
    std::vector<uint8_t> plain;
    PacketError error = Inflate(payload.bytes, maxMessageSize, plain);
    if (error != PacketError::None) return error;
    payload.bytes = std::move(plain);
    payload.compressed = false;
  }
  if (payload.bytes.size() > maxMessageSize) return PacketError::TooLarge;
  return PacketError::None;
}

PacketError SplitPacket(std::span<const uint8_t> message, PacketHeader& header, PacketBuffer& payload) {
  if (message.empty()) return PacketError::Malformed;
  header = PacketHeader::FromByte(message[0]);
  if (PacketError error = CheckHeader(header); error != PacketError::None) return error;
  const size_t skip = 1 + header.LengthFieldSize();
  if (message.size() < skip) return PacketError::Malformed;
  payload.bytes.assign(message.begin() + static_cast<std::ptrdiff_t>(skip), message.end());
  payload.compressed = header.compressed;
  return PacketError::None;
}

PacketError ReadDatagram(std::span<const uint8_t> datagram, DatagramView& view) {
  if (datagram.size() <= 3) return PacketError::Malformed;
  view.header = PacketHeader::FromByte(datagram[0]);
  if (PacketError error = CheckHeader(view.header); error != PacketError::None) return error;
  if (view.header.bigSized) return PacketError::Malformed;
  size_t length = (static_cast<size_t>(datagram[1]) << 8) | datagram[2];
  if (length != datagram.size() - 3) return PacketError::Malformed;
  view.payload = datagram.subspan(3);
  return PacketError::None;
}

std::span<uint8_t> FrameReader::Prepare(size_t n) {
  if (buffer_.size() - end_ < n) {
    if (start_ > 0) {
      std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
      end_ -= start_;
      start_ = 0;
    }
    if (buffer_.size() - end_ < n) buffer_.resize(end_ + n);
  }
  return {buffer_.data() + end_, buffer_.size() - end_};
}

void FrameReader::Commit(size_t n) { end_ = std::min(end_ + n, buffer_.size()); }

void FrameReader::Append(std::span<const uint8_t> bytes) {
  std::span<uint8_t> room = Prepare(bytes.size());
  if (!bytes.empty()) std::memcpy(room.data(), bytes.data(), bytes.size());
  Commit(bytes.size());
}

std::optional<FrameReader::Frame> FrameReader::Next() {
  Frame frame;
  if (!Next(frame)) return std::nullopt;
  return frame;
}

bool FrameReader::Next(Frame& frame) {
  std::optional<FrameView> view = NextView();
  if (!view) return false;
  frame.header = view->header;
  frame.payload.compressed = view->header.compressed;
  frame.payload.bytes.assign(view->payload.begin(), view->payload.end());
  return true;
}

std::optional<FrameReader::FrameView> FrameReader::NextView() {
  if (error_ != PacketError::None) return std::nullopt;
  const size_t avail = end_ - start_;
  if (avail < 1) return std::nullopt;
  const uint8_t* p = buffer_.data() + start_;
  PacketHeader header = PacketHeader::FromByte(p[0]);
  if (PacketError error = CheckHeader(header); error != PacketError::None) {
    error_ = error;
    return std::nullopt;
  }
  const size_t field = header.LengthFieldSize();
  if (avail < 1 + field) return std::nullopt;
  size_t length = 0;
  if (header.bigSized) {
    int32_t n = static_cast<int32_t>((uint32_t{p[1]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 8) | p[4]);
    if (n < 0) {
      error_ = PacketError::NegativeLength;
      return std::nullopt;
    }
    length = static_cast<size_t>(n);
  } else {
    length = (static_cast<size_t>(p[1]) << 8) | p[2];
  }
  if (length > maxMessageSize_) {
    error_ = PacketError::TooLarge;
    return std::nullopt;
  }
  if (avail < 1 + field + length) return std::nullopt;
  FrameView view{header, {p + 1 + field, length}};
  // The bytes stay where they are until Prepare or Append reuses the room.
  start_ += 1 + field + length;
  if (start_ == end_) start_ = end_ = 0;
  return view;
}

}  // namespace net
