#include <gtest/gtest.h>

#include <mutex>

#include "fmt/format.h"

#include "platform/engine/log.h"
#include "platform/net/server/message_server.h"
#include "platform/net/ws_codec.h"
#include "tests/platform/net/net_test_util.h"
#include "tests/platform/net/raw_ws.h"

namespace net {
namespace {

// A server that answers every extension with an extension of the same command and
// records what happened.
struct EchoServer {
  std::mutex mutex;
  std::vector<std::string> closed;
  std::vector<std::string> commands;
  std::unique_ptr<MessageServer> server;

  explicit EchoServer(ServerSettings settings = {}) {
    ServerHandler handler;
    handler.onMessage = [this](const ConnectionPtr& c, Message& m) {
      if (auto ext = ReadExtension(m, nullptr)) {
        std::lock_guard lock(mutex);
        commands.push_back(ext->command);
        if (ext->command == "bye") {
          c->Send(MakeDisconnect(1));
          c->Close();
          return;
        }
        c->Send(MakeExtension(ext->command, ext->params));
      }
    };
    handler.onClose = [this](const ConnectionPtr&, const std::string& reason) {
      std::lock_guard lock(mutex);
      closed.push_back(reason);
    };
    server = std::make_unique<MessageServer>(settings, handler);
    std::string error;
    EXPECT_TRUE(server->Start(&error)) << error;
  }
  size_t ClosedCount() {
    std::lock_guard lock(mutex);
    return closed.size();
  }
};

std::vector<uint8_t> Packet(const Message& m) {
  std::vector<uint8_t> bytes;
  EXPECT_EQ(FrameMessage(m, {}, bytes), "");
  return bytes;
}

std::optional<Message> ReadOne(RawSocket& socket) {
  FrameReader reader;
  for (int i = 0; i < 50; ++i) {
    reader.Append(socket.Receive(1, 0.1));
    if (auto frame = reader.Next()) {
      return OpenMessage(frame->header, frame->payload, nullptr, {}, nullptr);
    }
  }
  return std::nullopt;
}

TEST(MessageServer, AnswersAndDropsOnlyThePeerThatSendsGarbage) {
  engine::LogCapture log;
  EchoServer echo;
  uint16_t port = echo.server->Port();
  ASSERT_NE(port, 0);

  RawSocket good(port);
  RawSocket bad(port);
  ASSERT_TRUE(good.connected() && bad.connected());
  auto params = DataObject::Make();
  params->PutInt("n", 1);
  ASSERT_TRUE(good.Send(Packet(MakeExtension("first", params))));
  auto reply = ReadOne(good);
  ASSERT_TRUE(reply);
  EXPECT_EQ(ReadExtension(*reply, nullptr)->command, "first");

  // A frame whose payload is no data object, then plain junk.
  const std::vector<uint8_t> junk = {0x80, 0x00, 0x03, 0xff, 0xff, 0xff};
  ASSERT_TRUE(bad.Send(junk));
  EXPECT_TRUE(bad.WaitClosed());
  ASSERT_TRUE(WaitFor([&] { return echo.ClosedCount() == 1; }));
  EXPECT_NE(echo.closed[0].find("bad packet"), std::string::npos) << echo.closed[0];
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "dropped: bad packet"));

  // The other connection is still served.
  ASSERT_TRUE(good.Send(Packet(MakeExtension("second", params))));
  reply = ReadOne(good);
  ASSERT_TRUE(reply);
  EXPECT_EQ(ReadExtension(*reply, nullptr)->command, "second");
}

TEST(MessageServer, BadHeadersAndOversizedLengthsCloseTheConnection) {
  engine::LogCapture log;
  EchoServer echo({.maxMessageSize = 1000});
  const std::vector<std::vector<uint8_t>> inputs = {
      {0x00, 0x00, 0x01, 0x00},        // no binary bit
      {0x90, 0x00, 0x01, 0x00},        // blue-boxed
      {0x88, 0xff, 0xff, 0xff, 0xff},  // negative length
      {0x80, 0x03, 0xe9},              // 1001 > limit, rejected before the payload
      {0xc0, 0x00, 0x01, 0x00},        // enciphered, and this server has no cipher
  };
  for (const auto& input : inputs) {
    RawSocket s(echo.server->Port());
    ASSERT_TRUE(s.Send(input));
    EXPECT_TRUE(s.WaitClosed()) << int(input[0]);
  }
  EXPECT_TRUE(WaitFor([&] { return echo.ClosedCount() == inputs.size(); }));
}

std::string JsonOf(const Message& m) {
  std::string json;
  EXPECT_EQ(EncodeJson(*ToEnvelope(m), json), DataError::None);
  return json;
}

// A web-socket peer whose message the protocol cannot read is told so with a Close
// frame (code and reason), after the replies already on their way; it answers the
// Close and the server ends the connection. Nothing is dropped without a word.
TEST(MessageServer, AnUnreadableWebSocketMessageGetsACloseFrame) {
  engine::LogCapture log;
  EchoServer echo({.transport = Transport::WebSocket, .maxMessageSize = 1000});
  struct Case {
    const char* what;
    uint8_t opcode;  // 0: `payload` is sent as raw bytes, not as a frame
    std::string payload;
    int code;
    const char* reason;  // the start of the Close frame's text
    const char* closed = nullptr;  // the start of the close handler's reason, when not `reason`
  };
  std::vector<uint8_t> packet = Packet(MakeExtension("x", nullptr));
  for (size_t i = 3; i < packet.size(); ++i) packet[i] = 0xff;
  const Case cases[] = {
      {"text that is no JSON", kWsText, "not json", 1007, "bad message: bad JSON data object"},
      {"JSON that is no message", kWsText, "{}", 1007, "bad message: "},
      {"JSON with a NUL after it", kWsText, JsonOf(MakeExtension("x", nullptr)) + std::string(1, '\0'), 1007,
       "bad message: bad JSON data object"},
      {"empty text", kWsText, "", 1007, "bad message: Unexpected empty string data"},
      {"binary that is no packet", kWsBinary, std::string("\x00\x00\x01\x00", 4), 1003, "bad packet: "},
      {"a packet whose payload is no data object", kWsBinary, std::string(packet.begin(), packet.end()), 1007,
       "bad message: "},
      {"a message over the limit", kWsText, std::string(1200, 'x'), 1009,
       "web-socket message over the limit of 1000 bytes"},
      {"a text just over the limit", kWsText, std::string(1003, 'x'), 1009,
       "Message size is too big: 1003, the server limit is: 1000"},
      // Faults the web-socket library finds itself, before any message is read.
      {"text that is not UTF-8", kWsText, "{\"\xff\"}", 1007, "text that is not UTF-8", "read error: "},
      {"a frame of a reserved opcode", 0x3, "x", 1002, "a frame that breaks the web-socket protocol", "read error: "},
      {"an unmasked frame", 0, std::string("\x81\x01x", 3), 1002, "a frame that breaks the web-socket protocol",
       "read error: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    size_t closedBefore = echo.ClosedCount();
    RawWs peer(echo.server->Port());
    ASSERT_TRUE(peer.Upgrade());
    ASSERT_TRUE(peer.Send(kWsText, JsonOf(MakeExtension("first", nullptr))));
    if (c.opcode == 0) {
      ASSERT_TRUE(peer.socket.Send(std::span(reinterpret_cast<const uint8_t*>(c.payload.data()), c.payload.size())));
    } else {
      ASSERT_TRUE(peer.Send(c.opcode, c.payload));
    }
    auto reply = peer.ReadFrame();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->opcode, kWsText);
    EXPECT_NE(reply->payload.find("first"), std::string::npos) << "the reply queued before goes out first";
    auto close = peer.ReadFrame();
    ASSERT_TRUE(close) << "a Close frame, not a dropped connection";
    EXPECT_EQ(close->opcode, kWsClose);
    EXPECT_EQ(CloseCode(close->payload), c.code);
    std::string reason = close->payload.size() > 2 ? close->payload.substr(2) : "";
    EXPECT_FALSE(reason.empty()) << "every close but 1000 says why";
    EXPECT_TRUE(reason.starts_with(c.reason)) << reason;
    EXPECT_LE(close->payload.size(), 125u);
    ASSERT_TRUE(peer.Send(kWsClose, close->payload.substr(0, 2)));
    EXPECT_TRUE(peer.socket.WaitClosed()) << "the server ends the connection once its Close is answered";
    peer.socket.Close();
    ASSERT_TRUE(WaitFor([&] { return echo.ClosedCount() == closedBefore + 1; }));
    std::lock_guard lock(echo.mutex);
    EXPECT_TRUE(echo.closed.back().starts_with(c.closed ? c.closed : c.reason)) << echo.closed.back();
  }
}

// A Close the peer starts is answered with its own code, and no reason of the
// server's: the server found nothing wrong.
TEST(MessageServer, APeersCloseIsAnsweredWithItsCode) {
  engine::LogCapture log;
  EchoServer echo({.transport = Transport::WebSocket});
  for (int code : {1000, 1002, 1009}) {
    SCOPED_TRACE(code);
    RawWs peer(echo.server->Port());
    ASSERT_TRUE(peer.Upgrade());
    std::string payload{static_cast<char>(code >> 8), static_cast<char>(code & 0xff)};
    ASSERT_TRUE(peer.Send(kWsClose, payload + "bye"));
    auto close = peer.ReadFrame();
    ASSERT_TRUE(close);
    EXPECT_EQ(close->opcode, kWsClose);
    EXPECT_EQ(close->payload, payload);
  }
}

// A Close frame holds 123 bytes of reason; a longer one is cut before a character
// that would not fit whole, so the frame stays valid UTF-8.
TEST(WsCloseReason, FitsAFrameAndCutsAtACharacter) {
  struct Case {
    std::string reason;
    size_t kept;
  };
  const Case cases[] = {
      {"bad message", 11},
      {std::string(123, 'a'), 123},
      {std::string(200, 'a'), 123},
      {std::string(122, 'a') + "\xc3\xa9", 122},        // a 2-byte character across the end
      {std::string(121, 'a') + "\xe2\x82\xac" + "b", 121},  // a 3-byte one
      {std::string(120, 'a') + "\xe2\x82\xac" + "b", 123},  // fits whole
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason.size());
    EXPECT_EQ(WsCloseReason(c.reason), c.reason.substr(0, c.kept));
  }
}

// The web-socket port answers plain HTTP, so whoever points a browser or a script at
// it learns why nothing happens.
TEST(MessageServer, PlainHttpOnTheWebSocketPortGetsAnAnswer) {
  engine::LogCapture log;
  EchoServer echo({.transport = Transport::WebSocket});
  auto upgradeWith = [](const std::string& key) {
    return "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
           "\r\nSec-WebSocket-Version: 13\r\n";
  };
  const std::string upgrade = upgradeWith("dGhlIHNhbXBsZSBub25jZQ==");
  struct Case {
    const char* what;
    std::string request;
    const char* status;
  };
  const Case cases[] = {
      {"a plain GET of the endpoint", "GET /websocket HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 400 "},
      {"a plain GET of another path", "GET /index.html HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 404 "},
      {"an upgrade on another path", "GET /ws HTTP/1.1\r\nHost: x\r\n" + upgrade + "\r\n", "HTTP/1.1 404 "},
      {"a POST", "POST /websocket HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n", "HTTP/1.1 400 "},
      {"no HTTP at all", "hello there\r\n\r\n", "HTTP/1.1 400 "},
      // The key of an upgrade is Base64 of exactly 16 bytes.
      {"a key that is no Base64", "GET /websocket HTTP/1.1\r\nHost: x\r\n" + upgradeWith("abc") + "\r\n",
       "HTTP/1.1 400 "},
      {"a key without its padding",
       "GET /websocket HTTP/1.1\r\nHost: x\r\n" + upgradeWith("dGhlIHNhbXBsZSBub25jZQ") + "\r\n", "HTTP/1.1 400 "},
      {"a key of 15 bytes", "GET /websocket HTTP/1.1\r\nHost: x\r\n" + upgradeWith("AAAAAAAAAAAAAAAAAAAA") + "\r\n",
       "HTTP/1.1 400 "},
      {"a key of 17 bytes",
       "GET /websocket HTTP/1.1\r\nHost: x\r\n" + upgradeWith("AAAAAAAAAAAAAAAAAAAAAAA=") + "\r\n", "HTTP/1.1 400 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawWs peer(echo.server->Port());
    std::string head = peer.Exchange(c.request);
    EXPECT_TRUE(head.starts_with(c.status)) << head;
    EXPECT_NE(head.find("Connection: close"), std::string::npos) << head;
    EXPECT_TRUE(peer.socket.WaitClosed());
  }
  ASSERT_TRUE(WaitFor([&] { return echo.server->ConnectionCount() == 0; }));
  EXPECT_EQ(echo.ClosedCount(), 0u) << "none of them was a connection";
}

TEST(MessageServer, CloseAfterWritesDeliversTheLastMessage) {
  EchoServer echo;
  RawSocket s(echo.server->Port());
  ASSERT_TRUE(s.Send(Packet(MakeExtension("bye", nullptr))));
  auto kick = ReadOne(s);
  ASSERT_TRUE(kick);
  EXPECT_EQ(ReadDisconnect(*kick, nullptr), 1);
  EXPECT_TRUE(s.WaitClosed());
}

TEST(MessageServer, ConnectionLimitAndListeningAgain) {
  EchoServer echo({.maxConnections = 1});
  RawSocket first(echo.server->Port());
  ASSERT_TRUE(WaitFor([&] { return echo.server->ConnectionCount() == 1; }));
  RawSocket second(echo.server->Port());
  EXPECT_TRUE(second.WaitClosed());
  ASSERT_TRUE(first.Send(Packet(MakeExtension("still", nullptr))));
  EXPECT_TRUE(ReadOne(first));

  uint16_t port = echo.server->Port();
  echo.server->StopListening();
  first.Close();
  ASSERT_TRUE(WaitFor([&] { return echo.server->ConnectionCount() == 0; }));
  RawSocket refused(port);
  EXPECT_FALSE(refused.connected());
  std::string error;
  ASSERT_TRUE(echo.server->Listen(&error)) << error;
  EXPECT_EQ(echo.server->Port(), port);
  RawSocket again(port);
  ASSERT_TRUE(again.Send(Packet(MakeExtension("back", nullptr))));
  EXPECT_TRUE(ReadOne(again));
}

TEST(MessageServer, APeerThatDoesNotReadIsDroppedAtTheOutputLimit) {
  engine::LogCapture log;
  std::atomic<int> sent{0};
  ServerHandler handler;
  handler.onOpen = [&](const ConnectionPtr& c) {
    // Far more than the limit plus what the socket buffers hold.
    auto params = DataObject::Make();
    params->PutByteArray("b", std::vector<uint8_t>(60000, 1));
    for (int i = 0; i < 400; ++i, ++sent) c->Send(MakeExtension("flood", params));
    return true;
  };
  std::atomic<bool> closed{false};
  std::string reason;
  handler.onClose = [&](const ConnectionPtr&, const std::string& r) {
    reason = r;
    closed = true;
  };
  MessageServer server({.maxPendingBytes = 1 << 20}, handler);
  ASSERT_TRUE(server.Start(nullptr));
  RawSocket s(server.Port());
  ASSERT_TRUE(WaitFor([&] { return closed.load(); }));
  EXPECT_NE(reason.find("output queue over"), std::string::npos) << reason;
}

DataObjectPtr Tid(int tid) {
  auto p = DataObject::Make();
  p->PutInt("tid", tid);
  return p;
}

// Requests sent in one go are answered in batches: every one once and in order,
// whether the reply is framed from a message or from the command and parameters, and
// a close asked for inside a batch lets the replies before it out first.
TEST(MessageServer, PipelinedRequestsAreAnsweredOnceEachInOrder) {
  ServerHandler handler;
  handler.onMessage = [](const ConnectionPtr& c, Message& m) {
    auto ext = ReadExtension(m, nullptr);
    if (!ext) return;
    if (ext->command == "bye") return c->Close();
    if (*ext->params->GetInt("tid") % 2) return c->SendExtension(ext->command, ext->params);
    c->Send(MakeExtension(ext->command, ext->params));
  };
  MessageServer server({}, handler);
  ASSERT_TRUE(server.Start(nullptr));
  constexpr int kCount = 10000;
  std::vector<uint8_t> bytes;
  for (int i = 0; i < kCount; ++i) ASSERT_EQ(FrameMessage(MakeExtension("echo", Tid(i)), {}, bytes), "");
  ASSERT_EQ(FrameMessage(MakeExtension("bye", nullptr), {}, bytes), "");
  // Behind the close: never answered.
  for (int i = 0; i < 10; ++i) ASSERT_EQ(FrameMessage(MakeExtension("late", Tid(kCount + i)), {}, bytes), "");

  RawSocket s(server.Port());
  ASSERT_TRUE(s.Send(bytes));
  FrameReader reader(SIZE_MAX);
  reader.Append(s.Receive(SIZE_MAX));
  EXPECT_TRUE(s.WaitClosed(0));
  for (int i = 0; i < kCount; ++i) {
    auto frame = reader.Next();
    ASSERT_TRUE(frame) << "reply " << i << " missing";
    auto m = OpenMessage(frame->header, frame->payload, nullptr, {}, nullptr);
    ASSERT_TRUE(m);
    auto reply = ReadExtension(*m, nullptr);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->params->GetInt("tid"), i);
  }
  EXPECT_FALSE(reader.Next());
  EXPECT_EQ(reader.error(), PacketError::None);
}

// Replies held back until the end of a read count toward the output limit as they
// are made, so one request cannot grow the queue past it.
TEST(MessageServer, RepliesToOneReadAreBoundedByTheOutputLimit) {
  engine::LogCapture log;
  auto big = DataObject::Make();
  big->PutByteArray("b", std::vector<uint8_t>(10000, 1));
  std::atomic<int> sentAfterClose{0};
  ServerHandler handler;
  handler.onMessage = [&](const ConnectionPtr& c, Message&) {
    for (int i = 0; i < 20; ++i) {
      if (!c->IsOpen()) ++sentAfterClose;
      c->SendExtension("flood", big);
    }
  };
  std::atomic<bool> closed{false};
  std::string reason;
  handler.onClose = [&](const ConnectionPtr&, const std::string& r) {
    reason = r;
    closed = true;
  };
  MessageServer server({.maxPendingBytes = 64 << 10}, handler);
  ASSERT_TRUE(server.Start(nullptr));
  RawSocket s(server.Port());
  ASSERT_TRUE(s.Send(Packet(MakeExtension("go", nullptr))));
  ASSERT_TRUE(WaitFor([&] { return closed.load(); }));
  EXPECT_NE(reason.find("output queue over"), std::string::npos) << reason;
  EXPECT_GT(sentAfterClose.load(), 0) << "the limit was crossed within the batch";
}

// The handler's object rides with its connection and is let go at the close, even
// when it holds the connection handle itself.
TEST(MessageServer, AConnectionKeepsItsContextUntilItCloses) {
  struct Context {
    ConnectionPtr connection;
  };
  std::mutex mutex;
  std::weak_ptr<Context> kept;
  std::atomic<int> matched{0};
  std::atomic<bool> closed{false};
  ServerHandler handler;
  handler.onOpen = [&](const ConnectionPtr& c) {
    auto context = std::make_shared<Context>(Context{c});
    std::lock_guard lock(mutex);
    kept = context;
    c->SetContext(std::move(context));
    return true;
  };
  handler.onMessage = [&](const ConnectionPtr& c, Message&) {
    auto context = std::static_pointer_cast<Context>(c->Context());
    if (context && context->connection == c) ++matched;
    c->SendExtension("ok", DataObject::Make());
  };
  handler.onClose = [&](const ConnectionPtr&, const std::string&) { closed = true; };
  MessageServer server({}, handler);
  ASSERT_TRUE(server.Start(nullptr));
  {
    RawSocket s(server.Port());
    ASSERT_TRUE(s.Send(Packet(MakeExtension("hello", nullptr))));
    ASSERT_TRUE(ReadOne(s));
    EXPECT_EQ(matched.load(), 1);
  }
  ASSERT_TRUE(WaitFor([&] { return closed.load(); }));
  std::lock_guard lock(mutex);
  EXPECT_TRUE(kept.expired());
}

// With an extension handler, plain extension packets laid out as the encoders write
// them go there, read without their envelope; every other packet, an extension of
// another layout or a compressed one included, still reaches the message handler with
// the same content. Either way they are handled in order, and a throw drops the peer.
TEST(MessageServer, AnExtensionHandlerTakesPlainExtensionPackets) {
  engine::LogCapture log;
  std::mutex mutex;
  std::vector<std::string> seen;  // "ext <command> <n>" or "msg <kind> <n>"
  auto n = [](const DataObjectPtr& p) { return p ? p->GetInt("n").value_or(-1) : -1; };
  ServerHandler handler;
  handler.onExtension = [&](const ConnectionPtr& c, ExtensionMessage& request) {
    if (request.command == "throw") throw std::runtime_error("boom");
    std::lock_guard lock(mutex);
    seen.push_back(fmt::format("ext {} {}", request.command, n(request.params)));
    c->SendExtension(request.command, request.params);
  };
  handler.onMessage = [&](const ConnectionPtr& c, Message& m) {
    auto ext = ReadExtension(m, nullptr);
    std::lock_guard lock(mutex);
    seen.push_back(ext ? fmt::format("msg {} {}", ext->command, n(ext->params)) : fmt::format("msg {}", ToString(m.kind)));
    if (ext) c->SendExtension(ext->command, ext->params);
  };
  MessageServer server({}, handler);
  ASSERT_TRUE(server.Start(nullptr));

  auto params = [](int v) {
    auto p = DataObject::Make();
    p->PutInt("n", v);
    p->PutUtfString("text", std::string(40, 'x'));
    return p;
  };
  // The envelope's parameters with their keys the other way round.
  auto reordered = [&](int v) {
    auto inner = DataObject::Make();
    inner->PutDataObject(keys::kParams, params(v));
    inner->PutUtfString(keys::kCommand, "swapped");
    auto envelope = DataObject::Make();
    envelope->PutByte(keys::kKind, static_cast<uint8_t>(MessageKind::Extension));
    envelope->PutDataObject(keys::kParams, inner);
    std::vector<uint8_t> body, bytes;
    EXPECT_EQ(EncodeBinary(*envelope, body), DataError::None);
    EXPECT_EQ(WriteFrame(body, {}, bytes), PacketError::None);
    return bytes;
  };
  std::vector<uint8_t> bytes;
  ASSERT_EQ(FrameMessage(MakeExtension("plain", params(1)), {}, bytes), "");
  const std::vector<uint8_t> other = reordered(2);
  bytes.insert(bytes.end(), other.begin(), other.end());
  ASSERT_EQ(FrameMessage(MakeExtension("packed", params(3)), {.compressionThreshold = 10}, bytes), "");
  ASSERT_EQ(FrameMessage(MakeExtension("bare", nullptr), {}, bytes), "");
  ASSERT_EQ(FrameMessage(MakePing(), {}, bytes), "");
  ASSERT_EQ(FrameMessage(MakeExtension("plain", params(4)), {}, bytes), "");

  RawSocket s(server.Port());
  ASSERT_TRUE(s.Send(bytes));
  FrameReader reader;
  std::vector<std::string> replies;
  for (int i = 0; i < 200 && replies.size() < 5; ++i) {
    reader.Append(s.Receive(1, 0.1));
    while (auto frame = reader.Next()) {
      auto m = OpenMessage(frame->header, frame->payload, nullptr, {}, nullptr);
      ASSERT_TRUE(m);
      auto ext = ReadExtension(*m, nullptr);
      ASSERT_TRUE(ext);
      replies.push_back(fmt::format("{} {}", ext->command, n(ext->params)));
      if (ext->params->Size() > 0) {
        EXPECT_EQ(*ext->params->GetUtfString("text"), std::string(40, 'x'));
      }
    }
  }
  EXPECT_EQ(replies, (std::vector<std::string>{"plain 1", "swapped 2", "packed 3", "bare -1", "plain 4"}));
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(seen, (std::vector<std::string>{"ext plain 1", "msg swapped 2", "msg packed 3", "ext bare -1",
                                              "msg ping", "ext plain 4"}));
  }

  ASSERT_TRUE(s.Send(Packet(MakeExtension("throw", nullptr))));
  EXPECT_TRUE(s.WaitClosed());
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "handler failed: boom"));
}

// A handler may send on connections of other servers, live or gone: a live one's peer
// gets the message, one whose server is gone takes nothing, and neither is mistaken
// for a connection of the server whose handler runs.
TEST(MessageServer, AHandlerSendsOnConnectionsOfOtherServers) {
  std::mutex mutex;
  ConnectionPtr fromA, fromGone;
  auto keep = [&](ConnectionPtr& into) {
    ServerHandler h;
    h.onOpen = [&mutex, &into](const ConnectionPtr& c) {
      std::lock_guard lock(mutex);
      into = c;
      return true;
    };
    return h;
  };
  MessageServer a({}, keep(fromA));
  ASSERT_TRUE(a.Start(nullptr));
  RawSocket peerOfA(a.Port());
  {
    auto gone = std::make_unique<MessageServer>(ServerSettings{}, keep(fromGone));
    ASSERT_TRUE(gone->Start(nullptr));
    RawSocket peerOfGone(gone->Port());
    ASSERT_TRUE(WaitFor([&] {
      std::lock_guard lock(mutex);
      return fromA && fromGone;
    }));
    gone.reset();
  }
  ServerHandler h;
  h.onExtension = [&](const ConnectionPtr& c, ExtensionMessage& request) {
    std::lock_guard lock(mutex);
    fromGone->SendExtension("lost", request.params);
    fromA->SendExtension("relayed", request.params);
    c->SendExtension("done", request.params);
  };
  MessageServer b({}, h);
  ASSERT_TRUE(b.Start(nullptr));
  RawSocket peerOfB(b.Port());
  auto params = DataObject::Make();
  params->PutInt("n", 5);
  ASSERT_TRUE(peerOfB.Send(Packet(MakeExtension("go", params))));
  for (RawSocket* s : {&peerOfA, &peerOfB}) {
    auto reply = ReadOne(*s);
    ASSERT_TRUE(reply);
    auto ext = ReadExtension(*reply, nullptr);
    ASSERT_TRUE(ext);
    EXPECT_EQ(ext->command, s == &peerOfA ? "relayed" : "done");
    EXPECT_EQ(ext->params->GetInt("n"), 5);
  }
  std::lock_guard lock(mutex);
  EXPECT_FALSE(fromGone->IsOpen());
}

}  // namespace
}  // namespace net
