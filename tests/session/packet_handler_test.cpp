// The session's packet bytes: web-socket framing through a fake socket engine, the
// datagram filter, and the cipher's two scramble forms.
#include "session/packet_handler.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>

#include "util/security/scramble_step.h"
#include "platform/engine/log.h"
#include "platform/net/protocol.h"
#include "platform/net/ws_codec.h"
#include "util/security/encryption.h"

namespace orlith {
namespace {

using zorv::security::Encryption;

// Bytes run 1, 2, 3 and wrap from 255 to 0, so Counting(100) ends in 0x64 and longer bodies repeat
// with a period of 256.
std::vector<uint8_t> Counting(size_t n) {
  std::vector<uint8_t> v(n);
  std::iota(v.begin(), v.end(), uint8_t{1});
  return v;
}

// A fixed seed gives the same bytes on each run. Keeping the low eight bits of each draw leaves
// zlib nothing to shrink, which the oversized cases below rely on.
std::vector<uint8_t> Random(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

// Reads the big-endian length after the header byte: four bytes wide when bit 0x08 is set,
// otherwise two. {0xC0, 0x00, 0x64} gives 0x0064 = 100. The packet must already hold those bytes,
// as nothing is checked here. Widening to size_t before the shift keeps a high top byte out of the
// sign bit of an int.
size_t LengthField(const std::vector<uint8_t>& packet) {
  if (packet[0] & 0x08)
    return (size_t{packet[1]} << 24) | (size_t{packet[2]} << 16) | (size_t{packet[3]} << 8) | packet[4];
  return (size_t{packet[1]} << 8) | packet[2];
}

// Expected headers are sums of bits: 0x80 for binary, 0x40 for enciphered, 0x20 for compressed and
// 0x08 for the wide length, so 0xE8 has all four.
TEST(SessionFraming, HeaderLengthAndPayloadBytes) {
  const size_t kOff = net::kNoCompressionThreshold;
  struct Case {
    const char* name;
    size_t size;
    bool random;
    bool encrypt;
    size_t threshold;
    uint8_t header;
    size_t lengthBytes;
  };
  // Compression starts strictly above the threshold: 500 bytes at 500 stay plain, 501 do not. The
  // length width follows the payload as sent, not the body: 65530 random bytes fit two bytes, but
  // zlib's framing pushes them past 65535 and the header needs 0x08.
  const Case cases[] = {
      {"100 enciphered", 100, false, true, kOff, 0xC0, 2},
      {"100 plain", 100, false, false, kOff, 0x80, 2},
      {"65535 plain", 65535, false, false, kOff, 0x80, 2},
      {"65536 plain", 65536, false, false, kOff, 0x88, 4},
      {"65536 enciphered", 65536, false, true, kOff, 0xC8, 4},
      {"at the threshold", 500, true, false, 500, 0x80, 2},
      {"one past the threshold", 501, true, false, 500, 0xA0, 2},
      // Incompressible bytes grow under zlib past the 2-byte field.
      {"compressed past 65535", 65530, true, false, 128, 0xA8, 4},
      {"compressed and enciphered past 65535", 65530, true, true, 128, 0xE8, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> body = c.random ? Random(c.size, 7) : Counting(c.size);
    const std::vector<uint8_t> packet = Server::EnWSIOHandle::FramePacket(body, c.encrypt, c.threshold);
    EXPECT_EQ(packet[0], c.header);
    // What remains after the header byte and the length field: the 100-byte plain case makes a
    // 103-byte packet, and 103 - 1 - 2 = 100.
    const size_t payload = packet.size() - 1 - c.lengthBytes;
    EXPECT_EQ(LengthField(packet), payload);
    if (c.lengthBytes == 2) {
      EXPECT_LT(payload, 65536u);
    }
    // Compressed payloads are not compared byte by byte, since their exact bytes depend on zlib;
    // the round trip below covers them.
    if (!(c.header & 0x20)) {
      std::vector<uint8_t> expected = body;
      if (c.encrypt) Encryption::Encrypt(expected);
      EXPECT_TRUE(std::equal(expected.begin(), expected.end(), packet.begin() + 1 + c.lengthBytes));
    }
    EXPECT_EQ(Server::EnWSIOHandle::OpenPacket(packet, 1 << 20), body);
  }
  // The documented prefix of a 100-byte enciphered message.
  auto packet = Server::EnWSIOHandle::FramePacket(Counting(100), true, kOff);
  EXPECT_EQ((std::vector<uint8_t>(packet.begin(), packet.begin() + 3)), (std::vector<uint8_t>{0xC0, 0x00, 0x64}));
}

TEST(SessionFraming, CipherScramblesCompressedPayloadsWithTheProgramStep) {
  Server::PacketEncrypter cipher;
  const std::vector<uint8_t> plain = Random(300, 3);
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed);
    // The buffer's compressed flag selects the scramble form. Decrypt reads the same flag, so it
    // must not change between the two calls.
    net::PacketBuffer buffer{plain, compressed};
    cipher.Encrypt(buffer);
    std::vector<uint8_t> expected = plain;
    if (compressed) Encryption::Encrypt(expected, zorv::security::EN_SKIP);
    else Encryption::Encrypt(expected);
    EXPECT_EQ(buffer.bytes, expected);
    cipher.Decrypt(buffer);
    EXPECT_EQ(buffer.bytes, plain);
  }
  // The comparisons above use the constant on the expected side, so this line is what ties the
  // step to 16.
  EXPECT_EQ(zorv::security::EN_SKIP, 16);
}

// A socket engine that records what the IO handler writes and delivers.
class FakeEngine final : public net::SocketEngine {
 public:
  net::Transport transport() const override { return net::Transport::WebSocket; }
  bool Debug() const override { return debug; }
  bool IsReconnecting() const override { return reconnecting; }
  size_t CompressionThreshold() const override { return threshold; }
  size_t MaxMessageSize() const override { return maxSize; }
  bool UseBinaryProtocol() const override { return binary; }
  net::PacketHandler* StreamPacketHandler() override { return nullptr; }
  std::shared_ptr<net::WsIoHandler> IoHandler() const override { return nullptr; }
  void SetIoHandler(std::shared_ptr<net::WsIoHandler>) override {}
  bool HasStandardIoHandler() const override { return false; }
  std::shared_ptr<net::DatagramManager> Datagram() const override { return nullptr; }
  void WriteText(std::string text) override { texts.push_back(std::move(text)); }
  void WriteBinary(std::vector<uint8_t> bytes) override { binaries.push_back(std::move(bytes)); }
  void ReceiveEnvelope(const net::DataObject& envelope) override { received.push_back(envelope); }
  // The view is copied into an owned string, so the recorded line outlives the caller's buffer.
  void LogDebug(std::string_view message) override { debugLines.emplace_back(message); }

  // Public and mutable so that a test can change the engine between two calls on the same handler.
  bool debug = false, reconnecting = false, binary = true;
  size_t threshold = net::kNoCompressionThreshold;
  size_t maxSize = 1 << 20;
  std::vector<std::string> texts;
  std::vector<std::vector<uint8_t>> binaries;
  std::vector<net::DataObject> received;
  std::vector<std::string> debugLines;
};

// The text is only part of the envelope, so a message is larger than textBytes: Echo(200) is sure
// to exceed a limit of 100.
net::Message Echo(size_t textBytes) {
  auto p = net::DataObject::Make();
  p->PutUtfString("t", std::string(textBytes, 'x'));
  return net::MakeExtension("echo", p);
}

TEST(SessionWsHandler, WritesEncipheredBinaryOnlyWhileNotReconnecting) {
  FakeEngine engine;
  Server::EnWSIOHandle handler(engine);
  handler.encrypt = true;
  handler.OnDataWrite(Echo(10));
  // Changed after the handler was built: the second packet turns plain only if the handler asks
  // the engine at each write.
  engine.reconnecting = true;
  handler.OnDataWrite(Echo(10));
  handler.encrypt = false;
  // Reconnecting is cleared again so that the third plain packet can be due to encrypt alone.
  engine.reconnecting = false;
  handler.OnDataWrite(Echo(10));
  ASSERT_EQ(engine.binaries.size(), 3u);
  EXPECT_EQ(engine.binaries[0][0], 0xC0);
  EXPECT_EQ(engine.binaries[1][0], 0x80);
  EXPECT_EQ(engine.binaries[2][0], 0x80);
}

TEST(SessionWsHandler, ReadsItsOwnPacketsBackIntoEnvelopes) {
  FakeEngine engine;
  engine.threshold = 128;
  Server::EnWSIOHandle handler(engine);
  handler.encrypt = true;
  const net::Message sent = Echo(4000);  // compressed and enciphered
  handler.OnDataWrite(sent);
  ASSERT_EQ(engine.binaries.size(), 1u);
  // 0x60 is 0x40 | 0x20: this checks that the packet really took both transformations before it is
  // read back.
  EXPECT_EQ(engine.binaries[0][0] & 0x60, 0x60);
  handler.OnDataRead(std::span<const uint8_t>(engine.binaries[0]));
  ASSERT_EQ(engine.received.size(), 1u);
  EXPECT_EQ(engine.received[0], *net::ToEnvelope(sent));
  // The engine's debug flag is false here, yet the handler still hands lines to LogDebug.
  EXPECT_FALSE(engine.debugLines.empty());
}

TEST(SessionWsHandler, RefusesBadMessagesWithCodecErrors) {
  FakeEngine engine;
  Server::EnWSIOHandle handler(engine);
  // Length 1 and one payload byte agree, so the missing 0x80 bit is what gets this message
  // refused.
  const std::vector<uint8_t> notBinary = {0x00, 0x00, 0x01, 0x12};
  EXPECT_THROW(handler.OnDataRead(std::span<const uint8_t>(notBinary)), net::CodecError);
  // A header without 0x08 promises two length bytes, and one is present.
  const std::vector<uint8_t> truncated = {0x80, 0x00};
  EXPECT_THROW(handler.OnDataRead(std::span<const uint8_t>(truncated)), net::CodecError);
  // Caught by hand rather than with EXPECT_THROW because the error's text is checked too.
  try {
    handler.OnDataRead(std::string_view());
    ADD_FAILURE() << "empty text accepted";
  } catch (const net::CodecError& e) {
    EXPECT_EQ(std::string(e.what()), net::kEmptyTextError);
  }
  EXPECT_TRUE(engine.received.empty());
}

TEST(SessionWsHandler, OversizedTextThrowsBeforeAnythingIsWritten) {
  FakeEngine engine;
  engine.binary = false;
  engine.maxSize = 100;
  Server::EnWSIOHandle handler(engine);
  try {
    handler.OnDataWrite(Echo(200));
    ADD_FAILURE() << "oversized text written";
  } catch (const net::CodecError& e) {
    EXPECT_NE(std::string(e.what()).find("Message size is too big: "), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("the server limit is: 100"), std::string::npos);
  }
  EXPECT_TRUE(engine.texts.empty());
  // The same handler still writes a message that fits after the earlier one threw.
  handler.OnDataWrite(Echo(5));
  ASSERT_EQ(engine.texts.size(), 1u);
  EXPECT_EQ(engine.texts[0].front(), '{');  // the text protocol: JSON, no header
}

TEST(SessionDatagramFilter, DropsRunsAndDeciphers) {
  const std::vector<uint8_t> plainPayload = Random(40, 9);
  // Builds a datagram with the cipher form that matches its flag: header 0xC0 or 0xE0, then length
  // 40 in two bytes. The payload is never really compressed; the 0x20 bit just selects the
  // scramble step.
  auto enciphered = [&](bool compressed) {
    std::vector<uint8_t> p = plainPayload;
    if (compressed) Encryption::Encrypt(p, zorv::security::EN_SKIP);
    else Encryption::Encrypt(p);
    std::vector<uint8_t> d = {static_cast<uint8_t>(0x80 | 0x40 | (compressed ? 0x20 : 0)), 0, 40};
    d.insert(d.end(), p.begin(), p.end());
    return d;
  };
  std::vector<uint8_t> plain = {0x80, 0, 40};
  plain.insert(plain.end(), plainPayload.begin(), plainPayload.end());
  std::vector<uint8_t> plainCompressed = plain;
  // Deciphering clears 0x40 and keeps 0x20, so 0xE0 comes out as 0xA0 with its payload still
  // marked as compressed.
  plainCompressed[0] = 0xA0;

  struct Case {
    const char* name;
    std::vector<uint8_t> in;
    bool delivered;
    std::vector<uint8_t> out;
  };
  // Three bytes hold a header and a length but no payload and are dropped; four is the shortest
  // datagram delivered. Its single payload byte, 0x5A, is expected to come out unchanged.
  const Case cases[] = {
      {"three bytes", {0xC0, 0x00, 0x00}, false, {}},
      {"four bytes enciphered", {0xC0, 0x00, 0x01, 0x5A}, true, {0x80, 0x00, 0x01, 0x5A}},
      {"plain", plain, true, plain},
      {"enciphered", enciphered(false), true, plain},
      {"compressed and enciphered", enciphered(true), true, plainCompressed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each case, so a warning from an earlier one cannot satisfy the check.
    engine::LogCapture log;
    std::vector<std::vector<uint8_t>> seen;
    // The case is const and the filter works on a mutable buffer, so it gets a copy.
    std::vector<uint8_t> bytes = c.in;
    Server::PacketEncrypter::OnUDPData(bytes, [&](std::vector<uint8_t>& d) { seen.push_back(d); });
    // Asserted rather than expected, because seen[0] below must exist.
    ASSERT_EQ(seen.size(), c.delivered ? 1u : 0u);
    if (c.delivered) {
      EXPECT_EQ(seen[0], c.out);
    } else {
      EXPECT_TRUE(log.Contains(engine::LogType::Warning, "Too small UDP packet. Len: 3"));
    }
  }
}

}  // namespace
}  // namespace orlith
