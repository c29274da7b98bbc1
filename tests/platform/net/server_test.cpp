/*
 * Drives a live MessageServer over raw sockets, so that frames can be malformed in ways a proper
 * client would not send. EchoServer joins the server to handlers that answer extensions and record
 * commands and close reasons under a mutex, while the test thread polls those records with
 * WaitFor. Packet turns a message into wire bytes and ReadOne turns wire bytes back into a
 * message. The last test builds its own server instead, because it needs to send from the open
 * handler.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "platform/engine/log.h"
#include "platform/net/server.h"
#include "tests/platform/net/net_test_util.h"

namespace net {
namespace {

// A server that answers every extension with an extension of the same command and
// records what happened.
struct EchoServer {
  std::mutex mutex;
  std::vector<std::string> closed;
  std::vector<std::string> commands;
  // Declared last so that it is destroyed first: its handlers use the mutex and the vectors above.
  std::unique_ptr<MessageServer> server;

  // The handlers capture `this`, so the object has to stay where it was built. A failed start is
  // recorded with EXPECT and does not stop the constructor.
  explicit EchoServer(ServerSettings settings = {}) {
    ServerHandler handler;
    handler.onMessage = [this](const ConnectionPtr& c, Message& m) {
      if (auto ext = ReadExtension(m, nullptr)) {
        std::lock_guard lock(mutex);
        commands.push_back(ext->command);
        if (ext->command == "bye") {
          // Close comes right after Send, and the peer must still get the disconnect;
          // CloseAfterWritesDeliversTheLastMessage rests on this order.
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

// FrameMessage reports failure as text, so an empty string means the bytes are complete.
std::vector<uint8_t> Packet(const Message& m) {
  std::vector<uint8_t> bytes;
  EXPECT_EQ(FrameMessage(m, {}, bytes), "");
  return bytes;
}

// Returns the first whole frame, or nothing after 50 rounds. The reader is local, so bytes that
// arrived behind that frame are lost with it: call this with one reply outstanding.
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
  // The length bytes 0x00 0x03 match the three bytes that follow, so the frame is whole and only
  // its content can be at fault.
  ASSERT_TRUE(bad.Send(junk));
  EXPECT_TRUE(bad.WaitClosed());
  // closed[0] exists only once this wait succeeds.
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
  // One server takes all the inputs in turn, so it has to outlive each bad connection. In the
  // fourth, 0x03e9 is 1001 and no payload follows, so the close can only come from the header. In
  // the third, four 0xff bytes read as -1 in a signed 32-bit length.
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
  // Without this wait the second socket could be counted first and take the only place.
  ASSERT_TRUE(WaitFor([&] { return echo.server->ConnectionCount() == 1; }));
  RawSocket second(echo.server->Port());
  EXPECT_TRUE(second.WaitClosed());
  ASSERT_TRUE(first.Send(Packet(MakeExtension("still", nullptr))));
  EXPECT_TRUE(ReadOne(first));

  // Kept because Listen must come back on the same port after StopListening.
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
    // 400 messages of 60,000 bytes make 24,000,000 bytes, against a limit of 1,048,576.
    params->PutByteArray("b", std::vector<uint8_t>(60000, 1));
    for (int i = 0; i < 400; ++i, ++sent) c->Send(MakeExtension("flood", params));
    return true;
  };
  std::atomic<bool> closed{false};
  std::string reason;
  handler.onClose = [&](const ConnectionPtr&, const std::string& r) {
    // The reason is stored before the atomic flag, so a test thread that has seen `closed` reads a
    // finished string.
    reason = r;
    closed = true;
  };
  // Declared after the variables its handlers refer to, so it is destroyed before them.
  MessageServer server({.maxPendingBytes = 1 << 20}, handler);
  ASSERT_TRUE(server.Start(nullptr));
  RawSocket s(server.Port());
  ASSERT_TRUE(WaitFor([&] { return closed.load(); }));
  EXPECT_NE(reason.find("output queue over"), std::string::npos) << reason;
}

}  // namespace
}  // namespace net
