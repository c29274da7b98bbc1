// Bytes recorded from a conversation between the client and the server are kept in
// data/: the stream frames both sides sent (plain, compressed, enciphered, big-sized),
// a client datagram and a web-socket text envelope. Whatever is changed in the coding
// paths, these must read back as the same messages and the same messages must frame to
// the same bytes, or a peer of the previous release would no longer understand us.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "platform/net/protocol.h"
#include "tests/platform/net/net_test_util.h"

#ifndef ORLITH_NET_TEST_DATA
#error "the build passes the folder of the recorded frames"
#endif

namespace net {
namespace {

std::vector<uint8_t> ReadFile(const std::string& name) {
  std::ifstream in(std::string(ORLITH_NET_TEST_DATA) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A value of every type the binary form carries, nested objects and arrays included.
DataObjectPtr EveryType() {
  auto o = DataObject::Make();
  o->PutNull("null");
  o->PutBool("yes", true);
  o->PutBool("no", false);
  o->PutByte("byte", 0xFE);
  o->PutShort("short", -12345);
  o->PutInt("int", -2'000'000'123);
  o->PutLong("long", std::numeric_limits<int64_t>::min() + 7);
  o->PutFloat("float", -1.5e-3f);
  o->PutDouble("double", 6.02214076e23);
  o->PutDouble("nan", std::nan(""));
  o->PutUtfString("utf", "K\xC3\xB6nigsberg \xE5\x9F\x8E");
  o->PutUtfString("", "empty key");
  o->PutText("text", std::string(300, 't') + "end");
  o->PutBoolArray("bools", {true, false, true});
  o->PutByteArray("bytes", {0, 1, 0x7F, 0x80, 0xFF});
  o->PutShortArray("shorts", {-1, 0, 32767});
  o->PutIntArray("ints", {std::numeric_limits<int32_t>::min(), 0, 99});
  o->PutLongArray("longs", {-1, 1LL << 40});
  o->PutFloatArray("floats", {0.25f, -0.0f});
  o->PutDoubleArray("doubles", {1e-300, -2.5});
  o->PutUtfStringArray("strings", {"a", "", "\xE2\x82\xAC"});
  auto inner = DataObject::Make();
  inner->PutInt("depth", 2);
  auto deeper = DataObject::Make();
  deeper->PutUtfString("leaf", "here");
  inner->PutDataObject("next", deeper);
  auto array = DataArray::Make();
  array->AddNull();
  array->AddInt(1);
  array->AddUtfString("two");
  array->AddDataObject(inner);
  auto nested = DataArray::Make();
  nested->AddDouble(3.5);
  array->AddDataArray(nested);
  o->PutDataArray("array", array);
  o->PutDataObject("object", inner);
  auto c = ClassObject::Make("game.Troop");
  c->fields->PutInt("count", 40);
  c->fields->PutUtfString("kind", "archer");
  o->PutClass("class", c);
  return o;
}

DataObjectPtr Reply(int items) {
  auto o = DataObject::Make();
  o->PutInt("tid", 1234);
  o->PutUtfString("func", "city.upgrade");
  o->PutLong("ts", 1735550000000);
  auto list = DataArray::Make();
  for (int i = 0; i < items; ++i) {
    auto item = DataObject::Make();
    item->PutInt("id", 5000 + i);
    item->PutUtfString("kind", "troop.archer");
    item->PutBool("locked", i % 2 == 0);
    list->AddDataObject(item);
  }
  o->PutDataArray("items", list);
  return o;
}

// Large enough for the 4-byte length field, and not compressible to below it.
DataObjectPtr BigReply() {
  std::vector<uint8_t> noise(70'000);
  uint32_t x = 2463534242u;
  for (auto& b : noise) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x);
  }
  auto o = DataObject::Make();
  o->PutByteArray("blob", std::move(noise));
  return o;
}

struct Recorded {
  Message message;
  FrameSettings framing;
};

// In the order they were framed into data/stream.bin.
std::vector<Recorded> StreamConversation(PacketCipher* cipher) {
  auto login = DataObject::Make();
  login->PutUtfString("device", "bench");
  login->PutInt("build", 42);
  auto loginData = DataObject::Make();
  loginData->PutInt("gold", 100);
  LoginReply accepted{.accepted = true, .zone = "game", .user = "ann", .userId = 3, .resumeToken = "tok-1",
                      .datagramKey = -99, .data = loginData};
  const FrameSettings plain{};
  const FrameSettings compressed{.compressionThreshold = 64};
  const FrameSettings enciphered{.cipher = cipher};
  const FrameSettings both{.compressionThreshold = 64, .cipher = cipher};
  return {
      {MakeHandshake(), plain},
      {MakeHandshakeReply({.maxMessageSize = 4096}), plain},
      {MakeLogin({"game", "ann", "secret", login}), plain},
      {MakeLoginReply(accepted), plain},
      {MakeExtension("every.type", EveryType()), plain},
      {MakeExtension("every.type", EveryType()), compressed},
      {MakeExtension("city.upgrade", Reply(3)), enciphered},
      {MakeExtension("city.upgrade", Reply(40)), both},
      {MakeExtension("blob", BigReply()), plain},
      {MakePing(), plain},
      {MakePong(), plain},
      {MakeResume("tok-1"), plain},
      {MakeResumeReply({.accepted = true, .newToken = "tok-2"}), plain},
      {MakeLogout(), plain},
      {MakeLogoutReply("game"), plain},
      {MakeDisconnect(1), plain},
  };
}

Message DatagramMessage() {
  Message m = MakeExtension("move", Reply(1));
  m.datagramKey = -99;
  return m;
}

Message TextMessage() { return MakeExtension("every.type", EveryType()); }

void ExpectSameMessage(const Message& read, const Message& made) {
  EXPECT_EQ(read.kind, made.kind);
  ASSERT_TRUE(read.params);
  EXPECT_EQ(*read.params, *made.params) << Describe(read) << "\n---\n" << Describe(made);
  EXPECT_EQ(read.datagramKey, made.datagramKey);
}

TEST(FrameCapture, StreamFramesReadBackAsTheRecordedMessages) {
  XorCipher cipher;
  const std::vector<Recorded> made = StreamConversation(&cipher);
  const std::vector<uint8_t> captured = ReadFile("stream.bin");
  // Whole, and in the small reads a slow link delivers.
  for (size_t chunk : {captured.size(), size_t{1}, size_t{7}, size_t{1000}}) {
    SCOPED_TRACE(chunk);
    FrameReader reader;
    std::vector<Message> read;
    for (size_t at = 0; at < captured.size(); at += chunk) {
      reader.Append(std::span(captured).subspan(at, std::min(chunk, captured.size() - at)));
      while (auto frame = reader.Next()) {
        std::string reason;
        auto m = OpenMessage(frame->header, frame->payload, &cipher, {}, &reason);
        ASSERT_TRUE(m) << "frame " << read.size() << ": " << reason;
        read.push_back(std::move(*m));
      }
    }
    EXPECT_EQ(reader.error(), PacketError::None);
    EXPECT_EQ(reader.Buffered(), 0u);
    ASSERT_EQ(read.size(), made.size());
    for (size_t i = 0; i < made.size(); ++i) {
      SCOPED_TRACE(i);
      ExpectSameMessage(read[i], made[i].message);
    }
  }
}

TEST(FrameCapture, RecordedFormsReadAsAServerThatDoesNotCount) {
  // Recorded before servers counted the requests they receive: a peer speaking these
  // forms is one that does not tell, and its messages still read.
  XorCipher cipher;
  const std::vector<uint8_t> captured = ReadFile("stream.bin");
  FrameReader reader;
  reader.Append(captured);
  std::map<MessageKind, Message> last;
  while (auto frame = reader.Next()) {
    auto m = OpenMessage(frame->header, frame->payload, &cipher, {}, nullptr);
    ASSERT_TRUE(m);
    last[m->kind] = *m;
  }
  std::string reason;
  auto handshake = ReadHandshakeReply(last[MessageKind::Handshake], &reason);
  ASSERT_TRUE(handshake) << reason;
  EXPECT_FALSE(handshake->countsRequests);
  auto resumed = ReadResumeReply(last[MessageKind::Resume], &reason);
  ASSERT_TRUE(resumed) << reason;
  EXPECT_TRUE(resumed->accepted);
  EXPECT_EQ(resumed->received, std::nullopt);
  auto pong = ReadPong(last[MessageKind::Pong], &reason);
  ASSERT_TRUE(pong) << reason;
  EXPECT_EQ(pong->received, std::nullopt);
  std::optional<int64_t> kicked = 5;
  EXPECT_EQ(ReadDisconnect(last[MessageKind::Disconnect], &reason, &kicked), 1);
  EXPECT_EQ(kicked, std::nullopt);
}

TEST(FrameCapture, TheSameMessagesFrameToTheRecordedBytes) {
  XorCipher cipher;
  std::vector<uint8_t> stream;
  for (const Recorded& r : StreamConversation(&cipher)) {
    ASSERT_EQ(FrameMessage(r.message, r.framing, stream), "");
  }
  EXPECT_TRUE(stream == ReadFile("stream.bin")) << "the stream frames differ from the recorded ones";

  std::vector<uint8_t> datagram;
  ASSERT_EQ(FrameDatagram(DatagramMessage(), {}, datagram), "");
  EXPECT_TRUE(datagram == ReadFile("datagram.bin")) << "the datagram differs from the recorded one";

  std::string text;
  ASSERT_EQ(EncodeJson(*ToEnvelope(TextMessage()), text), DataError::None);
  const std::vector<uint8_t> json = ReadFile("envelope.json");
  EXPECT_EQ(text, std::string(json.begin(), json.end()));
}

TEST(FrameCapture, DatagramAndTextEnvelopeReadBack) {
  const std::vector<uint8_t> datagram = ReadFile("datagram.bin");
  DatagramView view;
  ASSERT_EQ(ReadDatagram(datagram, view), PacketError::None);
  PacketBuffer payload{{view.payload.begin(), view.payload.end()}, view.header.compressed};
  std::string reason;
  auto m = OpenMessage(view.header, payload, nullptr, {}, &reason);
  ASSERT_TRUE(m) << reason;
  ExpectSameMessage(*m, DatagramMessage());

  const std::vector<uint8_t> json = ReadFile("envelope.json");
  DecodeResult decoded = DecodeJson(std::string_view(reinterpret_cast<const char*>(json.data()), json.size()));
  ASSERT_TRUE(decoded.ok()) << decoded.Message();
  auto envelope = FromEnvelope(*decoded.object, &reason);
  ASSERT_TRUE(envelope) << reason;
  ExpectSameMessage(*envelope, TextMessage());
}

}  // namespace
}  // namespace net
