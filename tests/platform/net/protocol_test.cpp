#include <gtest/gtest.h>

#include "platform/net/protocol.h"
#include "tests/platform/net/net_test_util.h"

namespace net {
namespace {

// Through bytes and back, as the other side would see it.
Message Wire(const Message& m) {
  std::vector<uint8_t> bytes;
  EXPECT_EQ(FrameMessage(m, {}, bytes), "");
  FrameReader reader;
  reader.Append(bytes);
  auto frame = reader.Next();
  EXPECT_TRUE(frame);
  std::string reason;
  auto read = OpenMessage(frame->header, frame->payload, nullptr, {}, &reason);
  EXPECT_TRUE(read) << reason;
  return read ? *read : Message{};
}

TEST(Protocol, EveryMessageReadsBackWhatWasMade) {
  auto params = DataObject::Make();
  params->PutInt("tid", 7);

  EXPECT_EQ(ReadHandshake(Wire(MakeHandshake()), nullptr), kProtocolVersion);
  auto hs = ReadHandshakeReply(Wire(MakeHandshakeReply({.maxMessageSize = 4096})), nullptr);
  ASSERT_TRUE(hs);
  EXPECT_EQ(hs->maxMessageSize, 4096);
  EXPECT_TRUE(hs->refusal.empty());
  auto refusedHs = ReadHandshakeReply(Wire(MakeHandshakeReply({.refusal = "full"})), nullptr);
  ASSERT_TRUE(refusedHs);
  EXPECT_EQ(refusedHs->refusal, "full");

  auto login = ReadLogin(Wire(MakeLogin({"zone", "ann", "secret", params})), nullptr);
  ASSERT_TRUE(login);
  EXPECT_EQ(login->zone, "zone");
  EXPECT_EQ(login->user, "ann");
  EXPECT_EQ(login->password, "secret");
  EXPECT_EQ(*login->params, *params);

  LoginReply accepted{.accepted = true, .zone = "zone", .user = "ann", .userId = 3, .resumeToken = "tok",
                      .datagramKey = -99, .data = params};
  auto reply = ReadLoginReply(Wire(MakeLoginReply(accepted)), nullptr);
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->accepted);
  EXPECT_EQ(reply->userId, 3);
  EXPECT_EQ(reply->resumeToken, "tok");
  EXPECT_EQ(reply->datagramKey, -99);
  EXPECT_EQ(*reply->data, *params);
  auto refused = ReadLoginReply(Wire(MakeLoginReply({.errorCode = 4, .errorMessage = "no"})), nullptr);
  ASSERT_TRUE(refused);
  EXPECT_FALSE(refused->accepted);
  EXPECT_EQ(refused->errorCode, 4);
  EXPECT_EQ(refused->errorMessage, "no");

  EXPECT_EQ(ReadLogoutReply(Wire(MakeLogoutReply("zone")), nullptr), "zone");
  auto ext = ReadExtension(Wire(MakeExtension("echo", params)), nullptr);
  ASSERT_TRUE(ext);
  EXPECT_EQ(ext->command, "echo");
  EXPECT_EQ(*ext->params, *params);
  EXPECT_EQ(ReadDisconnect(Wire(MakeDisconnect(2)), nullptr), 2);
  EXPECT_EQ(ReadResume(Wire(MakeResume("tok")), nullptr), "tok");
  auto resumed = ReadResumeReply(Wire(MakeResumeReply({.accepted = true, .newToken = "tok2"})), nullptr);
  ASSERT_TRUE(resumed);
  EXPECT_TRUE(resumed->accepted);
  EXPECT_EQ(resumed->newToken, "tok2");
  EXPECT_EQ(Wire(MakeDatagramInit(55)).datagramKey, 55);
  EXPECT_EQ(ReadDatagramInitReply(Wire(MakeDatagramInitReply(true)), nullptr), true);
  EXPECT_EQ(Wire(MakePing()).kind, MessageKind::Ping);
  EXPECT_EQ(Wire(MakePong()).kind, MessageKind::Pong);
}

TEST(Protocol, TheCountOfReceivedRequestsIsOptionalEverywhere) {
  // A server that counts says so in its handshake reply and tells its count in resume
  // replies and pongs; without the keys (as every older form reads) there is no count.
  auto hs = ReadHandshakeReply(Wire(MakeHandshakeReply({.maxMessageSize = 64})), nullptr);
  ASSERT_TRUE(hs);
  EXPECT_FALSE(hs->countsRequests);
  EXPECT_FALSE(MakeHandshakeReply({.maxMessageSize = 64}).params->ContainsKey("cn"));
  hs = ReadHandshakeReply(Wire(MakeHandshakeReply({.maxMessageSize = 64, .countsRequests = true})), nullptr);
  ASSERT_TRUE(hs);
  EXPECT_TRUE(hs->countsRequests);

  struct Case {
    const char* name;
    std::optional<int64_t> received;
  };
  for (const Case& c : {Case{"none", std::nullopt}, Case{"zero", 0}, Case{"many", int64_t{5'000'000'000}}}) {
    SCOPED_TRACE(c.name);
    auto resumed = ReadResumeReply(Wire(MakeResumeReply({.accepted = true, .received = c.received})), nullptr);
    ASSERT_TRUE(resumed);
    EXPECT_EQ(resumed->received, c.received);
    auto pong = ReadPong(Wire(MakePong({.received = c.received})), nullptr);
    ASSERT_TRUE(pong);
    EXPECT_EQ(pong->received, c.received);
  }
  // A refusal carries no count.
  EXPECT_FALSE(MakeResumeReply({.accepted = false, .received = 3}).params->ContainsKey("n"));

  std::string reason;
  Message pong = MakePong();
  pong.params->PutInt("n", 3);  // an INT, not a LONG
  EXPECT_FALSE(ReadPong(pong, &reason));
  EXPECT_NE(reason.find("\"n\" must be a LONG"), std::string::npos) << reason;
  Message resume = MakeResumeReply({.accepted = true, .received = -1});
  EXPECT_FALSE(ReadResumeReply(resume, &reason));
  EXPECT_NE(reason.find("\"n\" must not be negative"), std::string::npos) << reason;
  Message counts = MakeHandshakeReply({.maxMessageSize = 64});
  counts.params->PutInt("cn", 1);
  EXPECT_FALSE(ReadHandshakeReply(counts, &reason));
  EXPECT_NE(reason.find("\"cn\" must be a BOOL"), std::string::npos) << reason;
}

TEST(Protocol, ReadersRejectMissingOrMistypedKeys) {
  auto with = [](MessageKind kind, auto fill) {
    Message m{.kind = kind, .params = DataObject::Make()};
    fill(*m.params);
    return m;
  };
  std::string reason;
  EXPECT_FALSE(ReadLogin(with(MessageKind::Login, [](DataObject& p) { p.PutUtfString("z", "zone"); }), &reason));
  EXPECT_NE(reason.find("\"u\""), std::string::npos) << reason;
  EXPECT_FALSE(ReadExtension(with(MessageKind::Extension, [](DataObject& p) { p.PutInt("c", 1); }), &reason));
  EXPECT_NE(reason.find("\"c\" must be a UTF_STRING"), std::string::npos) << reason;
  EXPECT_FALSE(ReadExtension(with(MessageKind::Extension,
                                  [](DataObject& p) {
                                    p.PutUtfString("c", "x");
                                    p.PutInt("p", 1);
                                  }),
                             &reason));
  EXPECT_FALSE(ReadDisconnect(with(MessageKind::Disconnect, [](DataObject& p) { p.PutInt("rc", 1); }), &reason));
  EXPECT_FALSE(ReadLoginReply(with(MessageKind::Login, [](DataObject& p) { p.PutShort("ec", 1); }), &reason));
  EXPECT_FALSE(ReadResumeReply(with(MessageKind::Resume, [](DataObject&) {}), &reason));
  // A reader refuses a message of another kind.
  EXPECT_FALSE(ReadExtension(MakePing(), &reason));
  EXPECT_NE(reason.find("expected a extension message, got ping"), std::string::npos) << reason;

  // Envelopes: unknown kind, kind of the wrong type, parameters that are not an object.
  DataObject badKind;
  badKind.PutByte("k", 200);
  EXPECT_FALSE(FromEnvelope(badKind, &reason));
  EXPECT_NE(reason.find("unknown message kind 200"), std::string::npos);
  DataObject intKind;
  intKind.PutInt("k", 1);
  EXPECT_FALSE(FromEnvelope(intKind, &reason));
  DataObject badParams;
  badParams.PutByte("k", 3);
  badParams.PutIntArray("p", {1});
  EXPECT_FALSE(FromEnvelope(badParams, &reason));
  // An envelope without "p" reads as empty parameters, never a null pointer.
  DataObject bare;
  bare.PutByte("k", 4);
  auto ping = FromEnvelope(bare, &reason);
  ASSERT_TRUE(ping);
  ASSERT_NE(ping->params, nullptr);
}

TEST(Protocol, DescribeMasksSecrets) {
  auto data = DataObject::Make();
  data->PutUtfString("pw", "inner-secret");
  data->PutUtfString("nick", "visible");
  std::string login = Describe(MakeLogin({"zone", "ann", "hunter2", data}));
  EXPECT_EQ(login.find("hunter2"), std::string::npos) << login;
  EXPECT_EQ(login.find("inner-secret"), std::string::npos) << login;
  EXPECT_NE(login.find("****"), std::string::npos);
  EXPECT_NE(login.find("visible"), std::string::npos);
  EXPECT_NE(login.find("ann"), std::string::npos);

  std::string reply = Describe(MakeLoginReply({.accepted = true, .resumeToken = "deadbeef"}));
  EXPECT_EQ(reply.find("deadbeef"), std::string::npos) << reply;
  EXPECT_EQ(Describe(MakeResume("deadbeef")).find("deadbeef"), std::string::npos);
}

TEST(Protocol, EncipheredAndCompressedMessagesOpenWithTheCipher) {
  XorCipher cipher;
  auto params = DataObject::Make();
  params->PutUtfString("text", std::string(3000, 'q'));
  std::vector<uint8_t> bytes;
  ASSERT_EQ(FrameMessage(MakeExtension("big", params), {.compressionThreshold = 128, .cipher = &cipher}, bytes), "");
  EXPECT_EQ(bytes[0], 0xE0);
  FrameReader reader;
  reader.Append(bytes);
  auto frame = reader.Next();
  ASSERT_TRUE(frame);
  std::string reason;
  auto copy = *frame;
  EXPECT_FALSE(OpenMessage(copy.header, copy.payload, nullptr, {}, &reason));
  EXPECT_EQ(reason, ToString(PacketError::NoCipher));
  auto m = OpenMessage(frame->header, frame->payload, &cipher, {}, &reason);
  ASSERT_TRUE(m) << reason;
  EXPECT_EQ(*ReadExtension(*m, nullptr)->params, *params);
}

// A chain of objects `levels` deep below `top`.
DataObjectPtr Nested(int levels) {
  auto top = DataObject::Make();
  DataObject* at = top.get();
  for (int i = 0; i < levels; ++i) {
    auto child = DataObject::Make();
    at->PutDataObject("n", child);
    at = child.get();
  }
  return top;
}

// The reply writer that skips building the message must give MakeExtension's bytes and
// errors exactly, appended behind whatever the buffer already holds.
TEST(Protocol, FrameExtensionGivesTheBytesOfFramingMakeExtension) {
  XorCipher cipher;
  auto typical = DataObject::Make();
  typical->PutInt("tid", 12);
  typical->PutUtfString("dat", "(12,3,10203,@out);");
  typical->PutDataObject("more", Nested(3));
  auto big = DataObject::Make();
  big->PutUtfString("text", std::string(3000, 'q'));
  auto loop = DataObject::Make();
  loop->PutDataObject("self", loop);
  struct Case {
    const char* name;
    std::string command;
    DataObjectPtr params;
    FrameSettings settings;
  };
  const Case cases[] = {
      {"empty params", "echo", DataObject::Make(), {}},
      {"typical", "buy", typical, {}},
      {"empty command", "", typical, {}},
      {"longest command", std::string(65535, 'c'), typical, {}},
      {"command too long", std::string(65536, 'c'), typical, {}},
      {"deepest params", "deep", Nested(kDefaultMaxDepth - 2), {}},
      {"params too deep", "deep", Nested(kDefaultMaxDepth - 1), {}},
      {"cycle", "loop", loop, {}},
      {"over the size limit", "big", big, {.maxMessageSize = 1000}},
      {"compressed and enciphered", "big", big, {.compressionThreshold = 128, .cipher = &cipher}},
      {"big-sized", "big", [] {
         auto p = DataObject::Make();
         p->PutText("t", std::string(70000, 'x'));
         return p;
       }(), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> before = {0xAB, 0xCD};
    std::vector<uint8_t> want = before, got = before;
    std::string wantError = FrameMessage(MakeExtension(c.command, c.params), c.settings, want);
    std::string gotError = FrameExtension(c.command, *c.params, c.settings, got);
    EXPECT_EQ(gotError, wantError);
    EXPECT_EQ(got, want);

    std::vector<uint8_t> wantBody, gotBody;
    DataLimits limits{.maxBytes = c.settings.maxMessageSize};
    EXPECT_EQ(EncodeExtension(c.command, c.params.get(), gotBody, limits),
              EncodeMessage(MakeExtension(c.command, c.params), wantBody, limits));
    EXPECT_EQ(gotBody, wantBody);
  }
  loop->PutNull("self");  // breaks the cycle so the object is freed
}

// What the whole decoder and FromEnvelope make of the bytes: DecodeMessage's short
// way for the usual envelope must agree with it on every input.
std::optional<Message> ThroughTheEnvelope(std::span<const uint8_t> bytes, const DataLimits& limits,
                                          std::string* reason) {
  DecodeResult decoded = DecodeBinary(bytes, limits);
  if (!decoded.ok()) {
    *reason = "bad data object: " + decoded.Message();
    return std::nullopt;
  }
  return FromEnvelope(*decoded.object, reason);
}

TEST(Protocol, DecodeMessageAgreesWithTheEnvelopeObject) {
  auto body = [](const Message& m) {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(EncodeMessage(m, bytes, {.maxDepth = 1000}), DataError::None);
    return bytes;
  };
  auto ext = [&](DataObjectPtr params) { return body(MakeExtension("x", std::move(params))); };
  Message noParams = MakePing();
  noParams.params = nullptr;
  std::vector<uint8_t> unknownKind = body(MakePing());
  unknownKind[7] = kMessageKindCount;
  std::vector<uint8_t> nullParams = body(noParams);
  nullParams[2] = 2;
  for (int b : {0, 1, int('p'), 0}) nullParams.push_back(static_cast<uint8_t>(b));  // "p": null
  std::vector<uint8_t> trailing = ext(DataObject::Make());
  trailing.push_back(0);
  std::vector<uint8_t> truncated = ext(Nested(2));
  truncated.pop_back();
  std::vector<uint8_t> duplicate = body(MakeLogin({"z", "u", "", DataObject::Make()}));
  duplicate[duplicate.size() - 4] = 'z';  // the login's "p" key becomes a second "z"

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    DataLimits limits;
  };
  std::vector<Case> cases = {
      {"ping", body(MakePing()), {}},
      {"no parameters", body(noParams), {}},
      {"datagram key", body(MakeDatagramInit(-5)), {}},
      {"login", body(MakeLogin({"z", "u", "pw", Nested(2)})), {}},
      {"unknown kind", unknownKind, {}},
      {"null parameters", nullParams, {}},
      {"trailing byte", trailing, {}},
      {"truncated", truncated, {}},
      {"duplicate key", duplicate, {}},
      {"over the size limit", ext(Nested(3)), {.maxBytes = 20}},
      {"empty", {}, {}},
  };
  // Depths around each limit: the short way decodes the parameters one level up.
  for (int maxDepth : {0, 1, 2, 3, kDefaultMaxDepth}) {
    for (int levels = std::max(0, maxDepth - 4); levels <= maxDepth; ++levels) {
      cases.push_back({"nesting", ext(Nested(levels)), {.maxDepth = maxDepth}});
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << ", max depth " << c.limits.maxDepth);
    std::string wantReason, gotReason;
    std::optional<Message> want = ThroughTheEnvelope(c.bytes, c.limits, &wantReason);
    std::optional<Message> got = DecodeMessage(c.bytes, c.limits, &gotReason);
    ASSERT_EQ(got.has_value(), want.has_value()) << gotReason << " / " << wantReason;
    EXPECT_EQ(gotReason, wantReason);
    if (!got) continue;
    EXPECT_EQ(got->kind, want->kind);
    EXPECT_EQ(*got->params, *want->params);
    EXPECT_EQ(got->datagramKey, want->datagramKey);
  }
}

// Parameters nested `levels` objects deep under a root with a few values.
DataObjectPtr Parameters(int levels) {
  auto root = DataObject::Make();
  root->PutInt("tid", 9);
  root->PutUtfString("dat", "(12,3,@out);");
  DataObject* at = root.get();
  for (int i = 0; i < levels; ++i) {
    auto inner = DataObject::Make();
    at->PutDataObject("in", inner);
    at = inner.get();
  }
  return root;
}

TEST(Protocol, ExtensionsEncodeToTheBytesAndErrorsOfTheGeneralEncoder) {
  struct Case {
    const char* name;
    std::string command;
    DataObjectPtr params;
    DataLimits limits;
  };
  const Case cases[] = {
      {"plain", "echo", Parameters(0), {}},
      {"null parameters", "ping", nullptr, {}},
      {"empty command", "", Parameters(1), {}},
      {"deep parameters", "deep", Parameters(5), {}},
      {"command at the length limit", std::string(65535, 'c'), Parameters(0), {.maxBytes = SIZE_MAX}},
      {"command over the length limit", std::string(65536, 'c'), Parameters(0), {.maxBytes = SIZE_MAX}},
      {"too long at depth 1", std::string(65536, 'c'), Parameters(0), {.maxDepth = 1}},
      {"depth 0", "echo", Parameters(0), {.maxDepth = 0}},
      {"depth 1", "echo", Parameters(0), {.maxDepth = 1}},
      {"depth 2, parameters flat", "echo", Parameters(0), {.maxDepth = 2}},
      {"depth 2, parameters nested", "echo", Parameters(1), {.maxDepth = 2}},
      {"depth 4, nested to the limit", "echo", Parameters(2), {.maxDepth = 4}},
      {"depth 4, nested past it", "echo", Parameters(3), {.maxDepth = 4}},
      {"over the size limit", "echo", Parameters(0), {.maxBytes = 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Appended after bytes already there, which both keep on failure.
    std::vector<uint8_t> general = {7, 7}, direct = {7, 7};
    DataError want = EncodeMessage(MakeExtension(c.command, c.params), general, c.limits);
    EXPECT_EQ(EncodeExtension(c.command, c.params.get(), direct, c.limits), want);
    EXPECT_EQ(direct, general);
  }
}

TEST(Protocol, ExtensionsDecodeAsTheGeneralReaderReadsThem) {
  auto encoded = [](const Message& m) {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(EncodeMessage(m, bytes, {.maxBytes = SIZE_MAX}), DataError::None);
    return bytes;
  };
  auto general = [](std::span<const uint8_t> bytes, const DataLimits& limits) -> std::optional<ExtensionMessage> {
    auto m = DecodeMessage(bytes, limits, nullptr);
    return m ? ReadExtension(*m, nullptr) : std::nullopt;
  };
  const std::vector<uint8_t> echo = encoded(MakeExtension("echo", Parameters(2)));

  // What the encoders write is read, with the same result as the general way.
  struct Read {
    const char* name;
    std::vector<uint8_t> bytes;
    DataLimits limits;
  };
  const Read read[] = {
      {"plain", echo, {}},
      {"null parameters", encoded(MakeExtension("ping", nullptr)), {}},
      {"empty command", encoded(MakeExtension("", Parameters(0))), {}},
      {"exactly at the limits", echo, {.maxBytes = echo.size(), .maxDepth = 4}},
  };
  for (const Read& c : read) {
    SCOPED_TRACE(c.name);
    auto direct = DecodeExtension(c.bytes, c.limits);
    auto want = general(c.bytes, c.limits);
    ASSERT_TRUE(direct);
    ASSERT_TRUE(want);
    EXPECT_EQ(direct->command, want->command);
    EXPECT_EQ(*direct->params, *want->params);
  }

  // Anything else is left to the general reader, which tells why or reads it itself.
  Message withKey = MakeExtension("echo", Parameters(0));
  withKey.datagramKey = 5;
  Message nullParams = MakeExtension("echo", Parameters(0));
  nullParams.params->PutNull("p");
  Message reordered;
  reordered.kind = MessageKind::Extension;
  reordered.params = DataObject::Make();
  reordered.params->PutDataObject("p", Parameters(0));
  reordered.params->PutUtfString("c", "echo");
  std::vector<uint8_t> truncated(echo.begin(), echo.end() - 1);
  std::vector<uint8_t> trailing = echo;
  trailing.push_back(0);
  std::vector<uint8_t> longLength = echo;
  longLength[19] = 0xFF;  // the command's length runs past the end
  const Read refused[] = {
      {"another kind", encoded(MakePing()), {}},
      {"a datagram key after the parameters", encoded(withKey), {}},
      {"null parameters", encoded(nullParams), {}},
      {"other key order", encoded(reordered), {}},
      {"truncated", truncated, {}},
      {"trailing bytes", trailing, {}},
      {"command length past the end", longLength, {}},
      {"over the size limit", echo, {.maxBytes = echo.size() - 1}},
      {"over the depth limit", echo, {.maxDepth = 3}},
      {"no depth for the parameters", echo, {.maxDepth = 1}},
  };
  for (const Read& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(DecodeExtension(c.bytes, c.limits));
  }
  // The general reader still reads the ones that are well formed.
  EXPECT_TRUE(general(encoded(nullParams), {}));
  EXPECT_TRUE(general(encoded(reordered), {}));
  EXPECT_FALSE(general(echo, {.maxDepth = 3}));
}

}  // namespace
}  // namespace net
