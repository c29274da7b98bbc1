#include <gtest/gtest.h>

#include <numeric>
#include <random>

#include "platform/net/packet.h"
#include "tests/platform/net/net_test_util.h"

namespace net {
namespace {

std::vector<uint8_t> Bytes(size_t n, uint8_t seed = 1) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
  return b;
}

std::vector<uint8_t> Random(size_t n) {
  std::mt19937 rng(11);
  std::vector<uint8_t> b(n);
  for (auto& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

std::vector<uint8_t> Frame(std::span<const uint8_t> body, const FrameSettings& settings) {
  std::vector<uint8_t> out;
  EXPECT_EQ(WriteFrame(body, settings, out), PacketError::None);
  return out;
}

// Reads every packet out of `bytes` fed `chunk` bytes at a time and opens it; `reuse`
// reads them all into one frame, as a link does, so nothing of one packet may stay
// behind for the next.
std::vector<std::vector<uint8_t>> ReadAll(std::span<const uint8_t> bytes, size_t chunk, PacketCipher* cipher,
                                          bool reuse = false) {
  FrameReader reader;
  std::vector<std::vector<uint8_t>> bodies;
  FrameReader::Frame kept;
  for (size_t at = 0; at < bytes.size(); at += chunk) {
    reader.Append(bytes.subspan(at, std::min(chunk, bytes.size() - at)));
    for (;;) {
      std::optional<FrameReader::Frame> fresh;
      if (reuse ? !reader.Next(kept) : !(fresh = reader.Next())) break;
      FrameReader::Frame& frame = reuse ? kept : *fresh;
      EXPECT_EQ(OpenPayload(frame.header, frame.payload, cipher, kDefaultMaxMessageSize), PacketError::None);
      bodies.push_back(frame.payload.bytes);
    }
  }
  EXPECT_EQ(reader.error(), PacketError::None);
  EXPECT_EQ(reader.Buffered(), 0u);
  return bodies;
}

TEST(PacketWrite, HeaderAndLengthBytes) {
  XorCipher cipher;
  struct Case {
    const char* name;
    size_t size;
    bool cipher;
    std::vector<uint8_t> prefix;
  };
  const Case cases[] = {
      {"100 plain", 100, false, {0x80, 0x00, 0x64}},
      {"100 enciphered", 100, true, {0xC0, 0x00, 0x64}},
      {"65535 stays small", 65535, false, {0x80, 0xFF, 0xFF}},
      {"65536 big-sized", 65536, false, {0x88, 0x00, 0x01, 0x00, 0x00}},
      {"65536 big-sized enciphered", 65536, true, {0xC8, 0x00, 0x01, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> body = Bytes(c.size);
    FrameSettings settings{.cipher = c.cipher ? &cipher : nullptr};
    std::vector<uint8_t> frame = Frame(body, settings);
    ASSERT_EQ(frame.size(), c.prefix.size() + c.size);
    EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), frame.begin()));
    std::vector<uint8_t> payload(frame.begin() + static_cast<long>(c.prefix.size()), frame.end());
    if (c.cipher) {
      EXPECT_EQ(payload, XorCipher::Apply(body));
      EXPECT_EQ(cipher.encrypted, 1);
      EXPECT_EQ(cipher.lastCompressed, false);
      cipher.encrypted = 0;
    } else {
      EXPECT_EQ(payload, body);
    }
  }
}

TEST(PacketWrite, CompressesOnlyAboveTheThreshold) {
  XorCipher cipher;
  for (bool enciphered : {false, true}) {
    SCOPED_TRACE(enciphered);
    FrameSettings settings{.compressionThreshold = 200, .cipher = enciphered ? &cipher : nullptr};
    std::vector<uint8_t> atThreshold = Frame(std::vector<uint8_t>(200, 'a'), settings);
    EXPECT_EQ(atThreshold[0], enciphered ? 0xC0 : 0x80);
    EXPECT_EQ(atThreshold.size(), 203u);

    std::vector<uint8_t> body(201, 'a');
    std::vector<uint8_t> above = Frame(body, settings);
    EXPECT_EQ(above[0], enciphered ? 0xE0 : 0xA0);
    EXPECT_LT(above.size(), 100u);
    if (enciphered) {
      EXPECT_TRUE(cipher.lastCompressed);  // the cipher learns what it got
    }
    // Compressed first, then enciphered: reading undoes both.
    auto bodies = ReadAll(above, above.size(), &cipher);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0], body);
  }
}

TEST(PacketWrite, CompressedPayloadThatOutgrowsTheShortFieldIsBigSized) {
  // Random bytes do not compress: just below 65536 in, just above out.
  std::vector<uint8_t> body = Random(65530);
  std::vector<uint8_t> frame = Frame(body, {.compressionThreshold = 128});
  EXPECT_EQ(frame[0], 0xA8);
  auto bodies = ReadAll(frame, frame.size(), nullptr);
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0], body);
}

TEST(PacketRead, ChunkedEqualsWhole) {
  XorCipher cipher;
  std::vector<uint8_t> stream;
  std::vector<std::vector<uint8_t>> bodies;
  for (size_t n : {0u, 1u, 100u, 300u, 70000u, 5u}) {
    bodies.push_back(Bytes(n, static_cast<uint8_t>(n)));
    FrameSettings settings{.compressionThreshold = 250, .cipher = n % 2 ? &cipher : nullptr};
    std::vector<uint8_t> frame = Frame(bodies.back(), settings);
    stream.insert(stream.end(), frame.begin(), frame.end());
  }
  for (size_t chunk : {size_t{1}, size_t{3}, size_t{4096}, stream.size()}) {
    SCOPED_TRACE(chunk);
    EXPECT_EQ(ReadAll(stream, chunk, &cipher), bodies);
    EXPECT_EQ(ReadAll(stream, chunk, &cipher, true), bodies);
  }
}

TEST(PacketRead, RejectsBadHeadersAndLengths) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    PacketError error;
  };
  const Case cases[] = {
      {"binary bit clear", {0x00, 0x00, 0x01, 0x00}, PacketError::NotBinary},
      {"reserved bits", {0x81, 0x00, 0x01, 0x00}, PacketError::ReservedBits},
      {"blue-boxed", {0x90, 0x00, 0x01, 0x00}, PacketError::BlueBoxed},
      {"negative length", {0x88, 0x80, 0x00, 0x00, 0x00}, PacketError::NegativeLength},
      {"over the limit", {0x88, 0x00, 0x10, 0x00, 0x01}, PacketError::TooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameReader reader(1 << 20);
    reader.Append(c.bytes);
    FrameReader::Frame kept;
    kept.payload.bytes = {1, 2, 3};
    EXPECT_FALSE(reader.Next(kept));
    EXPECT_EQ(kept.payload.bytes, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(reader.Next());
    EXPECT_EQ(reader.error(), c.error);
    // The error stays: later bytes are not taken as a fresh packet.
    reader.Append(std::vector<uint8_t>{0x80, 0x00, 0x00});
    EXPECT_FALSE(reader.Next());
  }
}

TEST(PacketRead, LengthIsCheckedBeforeThePayloadArrives) {
  FrameReader reader(1000);
  reader.Append(std::vector<uint8_t>{0x80, 0x03, 0xE9});  // 1001 announced
  EXPECT_FALSE(reader.Next());
  EXPECT_EQ(reader.error(), PacketError::TooLarge);

  FrameReader ok(1000);
  ok.Append(std::vector<uint8_t>{0x80, 0x03, 0xE8});  // exactly the limit
  EXPECT_FALSE(ok.Next());
  EXPECT_EQ(ok.error(), PacketError::None);
  ok.Append(std::vector<uint8_t>(1000, 1));
  auto frame = ok.Next();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->payload.bytes.size(), 1000u);
}

TEST(PacketOpen, RejectsBadPayloads) {
  XorCipher cipher;
  std::vector<uint8_t> good = Deflate(std::vector<uint8_t>(5000, 'x'));
  std::vector<uint8_t> trailing = good;
  trailing.push_back(0);
  std::vector<uint8_t> cut(good.begin(), good.end() - 3);
  struct Case {
    const char* name;
    uint8_t header;
    std::vector<uint8_t> payload;
    PacketCipher* cipher;
    size_t limit;
    PacketError error;
  };
  const Case cases[] = {
      {"enciphered without a cipher", 0xC0, {1, 2, 3}, nullptr, 1 << 20, PacketError::NoCipher},
      {"not zlib", 0xA0, {1, 2, 3, 4}, nullptr, 1 << 20, PacketError::BadCompression},
      {"zlib cut short", 0xA0, cut, nullptr, 1 << 20, PacketError::BadCompression},
      {"bytes after the zlib stream", 0xA0, trailing, nullptr, 1 << 20, PacketError::BadCompression},
      {"inflates past the limit", 0xA0, good, nullptr, 4999, PacketError::TooLarge},
      {"inflates to exactly the limit", 0xA0, good, nullptr, 5000, PacketError::None},
      {"cipher throws", 0xC0, {XorCipher::kPoison}, &cipher, 1 << 20, PacketError::CipherFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PacketBuffer payload{c.payload, false};
    EXPECT_EQ(OpenPayload(PacketHeader::FromByte(c.header), payload, c.cipher, c.limit), c.error);
  }
}

TEST(PacketOpen, ZipBombStopsAtTheLimit) {
  std::vector<uint8_t> bomb = Deflate(std::vector<uint8_t>(64 << 20, 0));  // 64 MiB of zeros
  ASSERT_LT(bomb.size(), 100000u);
  std::vector<uint8_t> out;
  EXPECT_EQ(Inflate(bomb, 1 << 20, out), PacketError::TooLarge);
  EXPECT_TRUE(out.empty());
}

TEST(Datagram, WriteAndRead) {
  XorCipher cipher;
  std::vector<uint8_t> body = Bytes(40);
  std::vector<uint8_t> plain;
  ASSERT_EQ(WriteDatagram(body, {}, plain), PacketError::None);
  EXPECT_EQ(plain[0], 0x80);
  EXPECT_EQ(plain[1], 0);
  EXPECT_EQ(plain[2], 40);
  DatagramView view;
  ASSERT_EQ(ReadDatagram(plain, view), PacketError::None);
  EXPECT_TRUE(std::equal(body.begin(), body.end(), view.payload.begin(), view.payload.end()));

  std::vector<uint8_t> sealed;
  ASSERT_EQ(WriteDatagram(body, {.cipher = &cipher}, sealed), PacketError::None);
  EXPECT_EQ(sealed[0], 0xC0);

  std::vector<uint8_t> tooBig;
  EXPECT_EQ(WriteDatagram(Random(70000), {}, tooBig), PacketError::TooLarge);

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Case bad[] = {
      {"3 bytes", {0x80, 0, 0}},
      {"length says more", {0x80, 0, 5, 1}},
      {"length says less", {0x80, 0, 1, 1, 2}},
      {"big-sized", {0x88, 0, 1, 1}},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(ReadDatagram(c.bytes, view), PacketError::None);
  }
}

}  // namespace
}  // namespace net
