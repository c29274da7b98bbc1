/*
 * Runs the client against an in-process TestGameServer over each transport, with and without TLS,
 * and over datagrams. A test starts the server, builds a Client from stepped settings, attaches an
 * EventRecorder and only then connects; from there it sends requests and waits for the events they
 * lead to. The server's own records show what really arrived, which the delivery tests compare
 * with what the client reports. The standard web socket IO handler is also tested without a
 * network, on a FakeEngine that keeps its output in memory.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "fmt/format.h"

#include "platform/engine/log.h"
#include "platform/net/client.h"
#include "tests/platform/net/client_harness.h"
#include "tests/support/test_certificate.h"
#include "tests/platform/net/test_server.h"

namespace net {
namespace {

using Type = ClientEventType;

// Built on first use and shared by every test after that, so the paths it hands out stay valid
// until the program ends.
const TestCertificate& Certificate() {
  static TestCertificate certificate;
  return certificate;
}

// Holds values that a careless encoding would spoil: a long below the 32-bit minimum of
// -2,147,483,648, a double with no exact binary form, a two-byte UTF-8 character beside quotes
// that text must escape, the bytes 0 and 255, and a null. The 3,000 repeated letters take it over
// the compression thresholds used here, yet it stays below FakeEngine's limit of 5,000. Each call
// builds a new object, so tests compare by value.
DataObjectPtr Payload() {
  auto p = DataObject::Make();
  p->PutInt("tid", 3);
  p->PutLong("big", -5'000'000'000);
  p->PutDouble("d", 0.1);
  p->PutUtfString("s", "h\xC3\xA9 \"quoted\"");
  p->PutByteArray("raw", {0, 255, 10});
  auto inner = DataArray::Make();
  inner->AddBool(true);
  inner->AddNull();
  p->PutDataArray("a", inner);
  p->PutText("long", std::string(3000, 'w'));
  return p;
}

// A kind of link: the transport, over TLS or not, and a web socket's protocol.
struct Link {
  const char* name;
  Transport transport;
  bool tls;
  bool binary;
};

// Takes one client on each link through an echo, a burst, a dropped connection with its resume,
// and a kick. The steps share one session, so a failure in an early one ends the test.
TEST(Transports, EveryTransportCarriesTheSessionAndResumesIt) {
  const Link cases[] = {
      {"tcp", Transport::Stream, false, false},       {"tls", Transport::Stream, true, false},
      {"ws text", Transport::WebSocket, false, false}, {"ws binary", Transport::WebSocket, false, true},
      {"wss text", Transport::WebSocket, true, false}, {"wss binary", Transport::WebSocket, true, true},
  };
  for (const Link& c : cases) {
    SCOPED_TRACE(c.name);
    TestGameServer server({.transport = c.transport,
                           .tls = c.tls,
                           .certificateFile = Certificate().certificate,
                           .privateKeyFile = Certificate().key});
    ASSERT_TRUE(server.started()) << server.error();
    ClientSettings settings = SteppedSettings();
    settings.transport = c.transport;
    settings.tls = c.tls;
    settings.caFile = Certificate().certificate;
    settings.wsBinaryProtocol = c.binary;
    Client client(false, settings);
    EventRecorder events(client);
    // The two extension points exclude each other: a stream has a packet handler, a web socket has
    // an IO handler.
    EXPECT_EQ(client.Engine().StreamPacketHandler() == nullptr, c.transport == Transport::WebSocket);
    EXPECT_EQ(client.Engine().HasStandardIoHandler(), c.transport == Transport::WebSocket);
    ASSERT_TRUE(ConnectAndLogin(client, events, server.Port()));
    EXPECT_EQ(server.LastPassword(), "secret");

    // Above the threshold on the binary forms, so compression is on the way too.
    client.SetCompressionThreshold(128);
    auto payload = Payload();
    client.SendExtension("echo", payload);
    const ClientEvent* reply = events.Next(Type::ExtensionResponse);
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply->params, *payload);

    // A burst far larger than one write takes goes out whole and in order.
    std::vector<uint8_t> noise(20000);
    uint32_t x = 1;
    // Each byte is the top eight bits of a 32-bit state that wraps on overflow; from x = 1 the
    // first state is 1,015,568,748 and the byte is 60. The fixed seed gives the same bytes on
    // every run, and bytes this irregular hardly compress, so the 40 requests remain near 800,000
    // bytes in all.
    for (uint8_t& b : noise) b = static_cast<uint8_t>((x = x * 1664525 + 1013904223) >> 24);
    for (int i = 0; i < 40; ++i) {
      auto p = DataObject::Make();
      p->PutInt("i", i);
      p->PutByteArray("b", noise);
      client.SendExtension("echo", p);
    }
    for (int i = 0; i < 40; ++i) {
      const ClientEvent* echoed = events.Next(Type::ExtensionResponse);
      ASSERT_TRUE(echoed);
      // The replies carry the index they were sent with, so a swapped or missing one shows here.
      EXPECT_EQ(echoed->params->GetInt("i"), i);
      const std::vector<uint8_t>* bytes = echoed->params->GetByteArray("b");
      ASSERT_TRUE(bytes);
      EXPECT_EQ(*bytes, noise);
    }

    // Closes the connection but leaves the session in the server's table, so the client's resume
    // token is still accepted.
    server.DropAll();
    ASSERT_TRUE(events.Next(Type::ConnectionResume));
    client.SendExtension("echo", payload);
    reply = events.Next(Type::ExtensionResponse);
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply->params, *payload);

    // Unlike DropAll, a kick erases the session and sends a disconnect first, so the client must
    // report a loss and not try to resume. Code 2 comes out as the reason "ban".
    auto kick = DataObject::Make();
    kick->PutInt("code", 2);
    client.SendExtension("kick", kick);
    const ClientEvent* lost = events.Next(Type::ConnectionLost);
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->reason, "ban");
  }
}

// The server stops reading, so the client's output fills the sockets and its link
// ends at its output limit with a write under way; then the server reads again and the
// session resumes. Every request reaches the server once, or, where the server cannot
// tell what it got, comes back as maybe delivered (and is never sent again): none is
// doubled or lost, on every transport, whether the write cut off was one large request
// or many small ones.
TEST(Transports, ALinkCutInsideALargeWriteDeliversEveryRequestOnce) {
  // Each kind of link, and the text protocol on one of them.
  const Link transports[] = {
      {"tcp", Transport::Stream, false, false},         {"tls", Transport::Stream, true, false},
      {"ws binary", Transport::WebSocket, false, true}, {"wss binary", Transport::WebSocket, true, true},
      {"ws text", Transport::WebSocket, false, false},
  };
  struct Sizes {
    const char* name;
    std::vector<size_t> bytes;  // of the requests in turn
  };
  const Sizes sizes[] = {{"large", {200'000, 3'000, 100'000}}, {"small", {3'000, 5'000}}};
  // Makes 15 runs: five links with the server's count, using the large sizes only, and five links
  // without it, using both.
  for (bool tells : {true, false}) {
    for (const Link& t : transports) {
      for (const Sizes& size : sizes) {
        // With the server's count the sizes make no difference.
        if (tells && &size != &sizes[0]) continue;
        SCOPED_TRACE(fmt::format("{}, {} requests, the server {}", t.name, size.name,
                                 tells ? "tells its count" : "does not count"));
        TestGameServer server({.transport = t.transport,
                               .tls = t.tls,
                               .certificateFile = Certificate().certificate,
                               .privateKeyFile = Certificate().key,
                               .tellsReceived = tells});
        ASSERT_TRUE(server.started()) << server.error();
        // The test never advances this clock, so time spent waiting for the server does not count
        // against the client.
        auto clock = std::make_shared<ManualClock>();
        ClientSettings settings = SteppedSettings(clock);
        settings.transport = t.transport;
        settings.tls = t.tls;
        settings.caFile = Certificate().certificate;
        settings.wsBinaryProtocol = t.binary;
        // 524,288 bytes, the client's output limit that ends the link once the sockets are full.
        settings.maxPendingBytes = 512 << 10;
        Client client(false, settings);
        EventRecorder events(client);
        ASSERT_TRUE(ConnectAndLogin(client, events, server.Port()));

        // The server must be holding before the first numbered request goes out, or it would go on
        // emptying the sockets. The hold itself carries no "i", so it stays out of the server's
        // numbered list.
        client.SendExtension("hold", DataObject::Make());
        ASSERT_TRUE(WaitFor([&] { return server.Holding(); }));
        // Both the number of requests sent and the "i" of the next one. The lambda shares it by
        // reference, so the requests sent after the cut continue the same numbering.
        int sent = 0;
        auto send = [&] {
          auto p = DataObject::Make();
          p->PutInt("i", sent);
          // The sizes repeat in turn: with the large set, requests 0, 1, 2 and 3 carry 200,000,
          // 3,000, 100,000 and again 200,000 characters.
          p->PutText("b", std::string(size.bytes[static_cast<size_t>(sent) % size.bytes.size()], 'x'));
          client.SendExtension("sink", p);
          ++sent;
        };
        while (sent < 20'000 && !client.IsReconnecting()) send();
        // If the limit is never reached, the loop above stops at 20,000 requests and the test
        // fails here instead of sending forever.
        const ClientEvent* retry = events.Next(Type::ConnectionRetry);
        ASSERT_TRUE(retry);
        EXPECT_NE(retry->detail.find("output queue over"), std::string::npos) << retry->detail;
        for (int k = 0; k < 3; ++k) send();  // held for the resume
        // The reconnection's first attempt is waiting for the server already, so the
        // clock stands still: the window cannot end while the server reads.
        server.Release();
        // Where the server does not tell its count, it parks the resume until the old connection
        // has closed, after reading what that connection still carried. The longer wait leaves
        // room for this.
        const ClientEvent* resumed = events.Next(Type::ConnectionResume, 60);
        ASSERT_TRUE(resumed);
        // What went before the echo's reply has all been read by then.
        client.SendExtension("echo", DataObject::Make());
        ASSERT_TRUE(events.Next(Type::ExtensionResponse, 60));

        // The numbers of the requests whose fate the client could not settle; they are judged more
        // loosely below.
        std::set<int> maybe;
        for (const UndeliveredRequest& r : resumed->undelivered) {
          EXPECT_TRUE(r.maybeDelivered);
          maybe.insert(*r.params->GetInt("i"));
        }
        // TLS on a stream without the server's count falls in neither branch: it may or may not
        // leave requests in doubt, and only the tally below judges it.
        if (tells || (t.transport == Transport::Stream && !t.tls)) {
          // The count settles everything; a plain socket's own count is exact.
          EXPECT_TRUE(maybe.empty());
        } else if (t.transport == Transport::WebSocket) {
          EXPECT_FALSE(maybe.empty()) << "the message under way may have reached the server";
        }
        // A number the server never saw reads as 0 through operator[], which is how a lost request
        // shows.
        std::map<int, int> got;
        for (int i : server.Numbered()) ++got[i];
        for (int i = 0; i < sent; ++i) {
          SCOPED_TRACE(i);
          // A request in doubt may have arrived once or not at all; the others must have arrived
          // exactly once. With five sent and 3 in doubt, the server's list 0, 1, 2, 4 passes,
          // while 0, 1, 2, 2, 4 fails at 2 as doubled.
          if (maybe.count(i)) {
            EXPECT_LE(got[i], 1) << "doubled";
          } else {
            EXPECT_EQ(got[i], 1) << (got[i] ? "doubled" : "lost");
          }
        }
        // The cut must cost only the connection: the session lives through it.
        EXPECT_EQ(events.Count(Type::ConnectionLost), 0);
      }
    }
  }
}

TEST(Transports, TlsChecksTheCertificate) {
  engine::LogCapture log;
  // `verify` and `caFile` set up the client, which uses TLS in every case; `serverTls` decides
  // whether the server does, and `connects` is the expected outcome.
  struct Case {
    const char* name;
    Transport transport;
    std::string caFile;
    bool verify;
    bool serverTls;
    bool connects;
  };
  const Case cases[] = {
      {"trusted by its CA file", Transport::Stream, Certificate().certificate, true, true, true},
      {"untrusted by the system roots", Transport::Stream, "", true, true, false},
      {"untrusted over a web socket", Transport::WebSocket, "", true, true, false},
      {"verification off", Transport::Stream, "", false, true, true},
      {"TLS client, plain server", Transport::Stream, Certificate().certificate, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestGameServer server({.transport = c.transport,
                           .tls = c.serverTls,
                           .certificateFile = Certificate().certificate,
                           .privateKeyFile = Certificate().key});
    ClientSettings settings = SteppedSettings();
    settings.transport = c.transport;
    settings.tls = true;
    settings.caFile = c.caFile;
    settings.verifyPeer = c.verify;
    Client client(false, settings);
    EventRecorder events(client);
    client.Connect("127.0.0.1", server.Port());
    const ClientEvent* connected = events.Next(Type::Connection);
    ASSERT_TRUE(connected);
    EXPECT_EQ(connected->success, c.connects) << connected->errorMessage;
    // The message has to name TLS, so that a server that could not be reached does not pass for a
    // refused certificate.
    if (!c.connects) {
      EXPECT_NE(connected->errorMessage.find("TLS"), std::string::npos) << connected->errorMessage;
    }
  }
  // The capture spans the whole loop; this warning belongs to the case that turns verification off
  // and must still connect.
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "verification is off"));
}

TEST(Transports, PlainClientAgainstATlsServerFailsCleanly) {
  engine::LogCapture log;
  TestGameServer server(
      {.tls = true, .certificateFile = Certificate().certificate, .privateKeyFile = Certificate().key});
  Client client(false, SteppedSettings());
  EventRecorder events(client);
  // The port accepts the connection, so the failure comes only when the client's plain handshake
  // meets a server expecting TLS. The client must still get a Connection event, with success
  // false.
  client.Connect("127.0.0.1", server.Port());
  const ClientEvent* connected = events.Next(Type::Connection);
  ASSERT_TRUE(connected);
  EXPECT_FALSE(connected->success);
  // Polled because the warning may be logged after the client's event has arrived.
  EXPECT_TRUE(WaitFor([&] { return log.Contains(engine::LogType::Warning, "handshake failed"); }));
}

TEST(Transports, ServerRefusesABadCertificatePath) {
  // The handler can be empty, as Start has to fail before there is a connection to handle. The
  // error must quote the path, so that a wrong setting can be found from it.
  MessageServer server({.tls = true, .certificateFile = "/nonexistent/cert.pem", .privateKeyFile = "/nonexistent/key"},
                       {});
  std::string error;
  EXPECT_FALSE(server.Start(&error));
  EXPECT_NE(error.find("/nonexistent/cert.pem"), std::string::npos) << error;
}

// A replacement IO handler in the way a session writes one: it wraps the library's
// codec and counts what passes.
class CountingIoHandler final : public WsIoHandler {
 public:
  // The wrapped handler gets the same engine, so its output and the envelopes it decodes take
  // their usual way.
  explicit CountingIoHandler(SocketEngine& engine) : inner_(engine) {}
  // Both read overloads raise the same counter, so it counts incoming messages whichever protocol
  // is in use. Leaving out the call to inner_ would cut the client off from its replies.
  void OnDataRead(std::span<const uint8_t> bytes) override {
    ++reads;
    inner_.OnDataRead(bytes);
  }
  void OnDataRead(std::string_view text) override {
    ++reads;
    inner_.OnDataRead(text);
  }
  void OnDataWrite(const Message& message) override {
    ++writes;
    inner_.OnDataWrite(message);
  }
  // Hands out the inner handler's codec, so callers get the one that does the reading and writing
  // here.
  WsProtocolCodec& Codec() override { return inner_.Codec(); }
  std::atomic<int> reads{0};
  std::atomic<int> writes{0};

 private:
  StandardWsIoHandler inner_;
};

TEST(Transports, TheWebSocketIoHandlerCanBeReplaced) {
  TestGameServer server({.transport = Transport::WebSocket});
  ClientSettings settings = SteppedSettings();
  settings.transport = Transport::WebSocket;
  Client client(false, settings);
  EventRecorder events(client);
  auto handler = std::make_shared<CountingIoHandler>(client.Engine());
  // Installed before the connection is made, so the handshake passes through it and is counted.
  client.Engine().SetIoHandler(handler);
  EXPECT_FALSE(client.Engine().HasStandardIoHandler());
  ASSERT_TRUE(ConnectAndLogin(client, events, server.Port()));
  client.SendExtension("echo", Payload());
  ASSERT_TRUE(events.Next(Type::ExtensionResponse));
  EXPECT_EQ(handler->writes, 3);  // handshake, login, request
  // One reply each to the handshake, the login and the request.
  EXPECT_EQ(handler->reads, 3);
}

// An engine with fixed answers, to drive the standard IO handler by itself.
class FakeEngine final : public SocketEngine {
 public:
  Transport transport() const override { return Transport::WebSocket; }
  // Debug is on so that the handler's debug lines reach LogDebug, where the binary test looks for
  // one.
  bool Debug() const override { return true; }
  bool IsReconnecting() const override { return false; }
  // Low enough that Payload() is compressed in the binary protocol.
  size_t CompressionThreshold() const override { return 64; }
  size_t MaxMessageSize() const override { return limit; }
  bool UseBinaryProtocol() const override { return binary; }
  PacketHandler* StreamPacketHandler() override { return nullptr; }
  std::shared_ptr<WsIoHandler> IoHandler() const override { return nullptr; }
  void SetIoHandler(std::shared_ptr<WsIoHandler>) override {}
  bool HasStandardIoHandler() const override { return true; }
  std::shared_ptr<DatagramManager> Datagram() const override { return nullptr; }
  // Output is collected instead of sent, so a test can inspect it and feed it straight back to the
  // handler as input.
  void WriteText(std::string text) override { texts.push_back(std::move(text)); }
  void WriteBinary(std::vector<uint8_t> bytes) override { binaries.push_back(std::move(bytes)); }
  // Stores a copy, so the envelope can be examined after the handler's call has returned.
  void ReceiveEnvelope(const DataObject& envelope) override { received.push_back(envelope); }
  void LogDebug(std::string_view message) override { debug.emplace_back(message); }

  // Tests set this and `binary` directly; the overrides above read them at each call.
  size_t limit = 5000;
  bool binary = false;
  std::vector<std::string> texts;
  std::vector<std::vector<uint8_t>> binaries;
  std::vector<DataObject> received;
  std::vector<std::string> debug;
};

TEST(StandardWsIoHandler, TextProtocolAndItsErrors) {
  FakeEngine engine;
  StandardWsIoHandler handler(engine);
  try {
    handler.OnDataRead(std::string_view());
    FAIL() << "no error";
  } catch (const CodecError& e) {
    EXPECT_STREQ(e.what(), "Unexpected empty string data: no readable informations available!");
  }
  // JSON cut off in the middle must surface as the same error type as empty input.
  EXPECT_THROW(handler.OnDataRead(std::string_view("{\"k\":")), CodecError);

  handler.OnDataWrite(MakeExtension("echo", Payload()));
  ASSERT_EQ(engine.texts.size(), 1u);
  // What the handler wrote is read back by the same handler, so the comparison covers both
  // directions at once.
  handler.OnDataRead(std::string_view(engine.texts[0]));
  ASSERT_EQ(engine.received.size(), 1u);
  EXPECT_EQ(*ReadExtension(*FromEnvelope(engine.received[0], nullptr), nullptr)->params, *Payload());

  // Over the server's limit: the size error, and nothing is written.
  auto big = DataObject::Make();
  // 6,000 characters exceed the limit of 5,000 before any envelope is added.
  big->PutUtfString("s", std::string(6000, 'x'));
  try {
    handler.OnDataWrite(MakeExtension("big", big));
    FAIL() << "no error";
  } catch (const CodecError& e) {
    std::string what = e.what();
    // A match at position 0 means the text starts with this phrase; the size that follows it is
    // left open.
    EXPECT_EQ(what.rfind("Message size is too big: ", 0), 0u) << what;
    EXPECT_NE(what.find(", the server limit is: 5000"), std::string::npos) << what;
  }
  // Still the one text from the earlier echo.
  EXPECT_EQ(engine.texts.size(), 1u);
}

TEST(StandardWsIoHandler, BinaryProtocolFramesAndReadsPackets) {
  FakeEngine engine;
  engine.binary = true;
  StandardWsIoHandler handler(engine);
  handler.OnDataWrite(MakeExtension("echo", Payload()));  // over the 64-byte threshold
  ASSERT_EQ(engine.binaries.size(), 1u);
  // 0xA0 is the binary bit 0x80 together with 0x20, which marks the payload as compressed.
  EXPECT_EQ(engine.binaries[0][0], 0xA0);
  handler.OnDataRead(std::span<const uint8_t>(engine.binaries[0]));
  ASSERT_EQ(engine.received.size(), 1u);
  EXPECT_NE(engine.debug.front().find("Handling new data of size"), std::string::npos);

  // 0xC0 adds the enciphered bit 0x40 to the binary bit. Its length of 1 matches the one byte that
  // follows, so the packet is whole and must be refused for the flag.
  const std::vector<uint8_t> enciphered = {0xC0, 0x00, 0x01, 0x00};
  EXPECT_THROW(handler.OnDataRead(std::span<const uint8_t>(enciphered)), CodecError);
  // 0x88 announces a four-byte length, but only one byte follows.
  const std::vector<uint8_t> headerOnly = {0x88, 0x00};
  EXPECT_THROW(handler.OnDataRead(std::span<const uint8_t>(headerOnly)), CodecError);
}

TEST(Datagrams, ChannelStartsCarriesRequestsAndStops) {
  TestGameServer server({.datagrams = true});
  ASSERT_TRUE(server.started()) << server.error();
  Client client(false, SteppedSettings());
  EventRecorder events(client);
  EXPECT_FALSE(client.DatagramAvailable());
  client.Connect("127.0.0.1", server.Port());
  ASSERT_TRUE(events.Next(Type::Connection));
  // Available and started are separate states: being connected gives the first, while the second
  // needs StartDatagram and a login.
  EXPECT_TRUE(client.DatagramAvailable());
  EXPECT_FALSE(client.DatagramStarted());
  EXPECT_EQ(client.Engine().Datagram(), nullptr);

  // Started before the login, so that the init, which waits for the login's datagram
  // key, cannot pass before the filter below is in place.
  client.StartDatagram("127.0.0.1", server.DatagramPort());
  auto manager = client.Engine().Datagram();
  ASSERT_NE(manager, nullptr);
  // A filter in front of the library's receiver, as a session installs one.
  std::atomic<int> filtered{0};
  DatagramReceiver original = manager->Receiver();
  // Takes the place of the receiver, so it must pass each datagram on to the original, or neither
  // the init reply nor the response would reach the client.
  manager->SetReceiver([&filtered, original](std::vector<uint8_t>& datagram) {
    ++filtered;
    original(datagram);
  });
  client.Login("zone", "ann", "secret", nullptr);
  ASSERT_TRUE(events.Next(Type::Login));
  ASSERT_TRUE(events.Next(Type::DatagramStarted));
  EXPECT_TRUE(client.DatagramStarted());

  auto p = DataObject::Make();
  p->PutInt("x", 5);
  // The last argument asks for the datagram channel.
  client.SendExtension("echo", p, true);
  const ClientEvent* reply = events.Next(Type::ExtensionResponse);
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->datagram);
  EXPECT_EQ(*reply->params, *p);
  // Exactly one entry, so the request did not travel over the connection as well.
  EXPECT_EQ(server.Commands(), std::vector<std::string>{"udp:echo"});
  EXPECT_GE(filtered, 2);  // the init reply and the response

  // Afterwards the engine gives up its manager, though the local pointer still holds the old one.
  client.DisconnectDatagram();
  EXPECT_FALSE(client.DatagramStarted());
  EXPECT_EQ(client.Engine().Datagram(), nullptr);
  client.SendExtension("echo", p, true);  // goes over the connection now
  reply = events.Next(Type::ExtensionResponse);
  ASSERT_TRUE(reply);
  EXPECT_FALSE(reply->datagram);
}

TEST(Datagrams, AChannelStartedBeforeLoginOpensOnceLoggedIn) {
  TestGameServer server({.datagrams = true});
  Client client(false, SteppedSettings());
  EventRecorder events(client);
  client.Connect("127.0.0.1", server.Port());
  ASSERT_TRUE(events.Next(Type::Connection));
  client.StartDatagram("127.0.0.1", server.DatagramPort());
  // The server ignores datagrams without a key it has issued, and it issues keys only at login, so
  // the channel cannot open before then.
  EXPECT_FALSE(events.Arrives(Type::DatagramStarted, 0.2));  // no datagram key yet
  client.Login("zone", "ann", "secret", nullptr);
  ASSERT_TRUE(events.Next(Type::Login));
  ASSERT_TRUE(events.Next(Type::DatagramStarted));
  EXPECT_TRUE(client.DatagramStarted());
}

TEST(Datagrams, BadDatagramsAreDroppedWithAReason) {
  engine::LogCapture log;
  TestGameServer server({.datagrams = true});
  Client client(false, SteppedSettings());
  EventRecorder events(client);
  ASSERT_TRUE(ConnectAndLogin(client, events, server.Port()));
  client.StartDatagram("127.0.0.1", server.DatagramPort());
  ASSERT_TRUE(events.Next(Type::DatagramStarted));

  // Into the client's own receiver: too short, length disagreeing, not a data object.
  DatagramReceiver receiver = client.Engine().Datagram()->Receiver();
  // The first ends after its header and a length of 0, the second claims nine bytes and has one,
  // and the third has the right length but unreadable content.
  std::vector<std::vector<uint8_t>> junk = {{0x80, 0, 0}, {0x80, 0, 9, 1}, {0x80, 0, 2, 0xff, 0xff}};
  for (auto& datagram : junk) receiver(datagram);
  // Needs no waiting, because the receiver was called on this thread. Each datagram must log
  // exactly one warning.
  EXPECT_EQ(log.Count(engine::LogType::Warning), 3);

  // Into the server: the sender is ignored, the channel still works.
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(server.DatagramPort());
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The first byte, 0x13, lacks the binary bit 0x80, and the socket it comes from is not the
  // client's.
  const uint8_t garbage[] = {0x13, 0x37, 0x00, 0x01, 0x02};
  ::sendto(fd, garbage, sizeof garbage, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  ::close(fd);
  EXPECT_TRUE(WaitFor([&] { return log.Contains(engine::LogType::Warning, "datagram dropped"); }));
  // Sent after the server has logged the drop, so the reply shows that the channel outlived the
  // garbage. The missing parameters are allowed.
  client.SendExtension("echo", nullptr, true);
  const ClientEvent* reply = events.Next(Type::ExtensionResponse);
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->datagram);
}

}  // namespace
}  // namespace net
