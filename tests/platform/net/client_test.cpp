#include <gtest/gtest.h>

#include <sys/socket.h>

#include <algorithm>
#include <optional>

#include "platform/engine/log.h"
#include "platform/net/client.h"
#include "tests/platform/net/client_harness.h"
#include "tests/platform/net/test_server.h"
#include "tests/support/ports.h"

namespace net {
namespace {

using Type = ClientEventType;

int FailedAttempts(const EventRecorder& events) {
  int n = 0;
  for (const auto& e : events.events) {
    n += e.type == Type::DebugLog && e.message.find("reconnection failed") != std::string::npos;
  }
  return n;
}

TEST(Client, ConnectLoginRequestLogout) {
  TestGameServer server;
  ASSERT_TRUE(server.started()) << server.error();
  Client client(false, SteppedSettings());
  EventRecorder events(client);
  EXPECT_FALSE(client.IsConnected());

  client.Connect("127.0.0.1", server.Port());
  EXPECT_TRUE(client.IsConnecting());
  // Events wait in the queue until ProcessEvents: nothing reaches a listener on its own.
  ASSERT_TRUE(WaitFor([&] { return client.IsConnected(); }));
  EXPECT_TRUE(events.events.empty());
  const ClientEvent* connected = events.Next(Type::Connection);
  ASSERT_TRUE(connected);
  EXPECT_TRUE(connected->success);
  EXPECT_FALSE(client.IsConnecting());
  EXPECT_FALSE(client.InZone());

  auto loginData = DataObject::Make();
  loginData->PutInt("ver", 10203);
  client.Login("zone", "ann", "secret", loginData);
  const ClientEvent* login = events.Next(Type::Login);
  ASSERT_TRUE(login);
  EXPECT_EQ(login->zone, "zone");
  EXPECT_EQ(login->user, "ann");
  ASSERT_TRUE(login->params);
  EXPECT_EQ(*login->params->GetUtfString("welcome"), "ann");
  EXPECT_TRUE(client.InZone());
  EXPECT_EQ(server.LastPassword(), "secret");

  auto params = DataObject::Make();
  params->PutInt("tid", 7);
  params->PutUtfStringArray("names", {"a", "b"});
  client.SendExtension("echo", params);
  const ClientEvent* reply = events.Next(Type::ExtensionResponse);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->command, "echo");
  EXPECT_EQ(*reply->params, *params);
  EXPECT_FALSE(reply->datagram);

  // Many requests in flight come back complete and in order.
  for (int i = 0; i < 200; ++i) {
    auto p = DataObject::Make();
    p->PutInt("i", i);
    client.SendExtension("echo", p);
  }
  ASSERT_TRUE(WaitFor([&] {
    client.ProcessEvents();
    return events.Count(Type::ExtensionResponse) == 201;
  }));
  int expected = 0;
  for (const auto& e : events.events) {
    if (e.type == Type::ExtensionResponse && e.params->ContainsKey("i")) {
      EXPECT_EQ(e.params->GetInt("i"), expected++);
    }
  }

  client.Logout();
  const ClientEvent* logout = events.Next(Type::Logout);
  ASSERT_TRUE(logout);
  EXPECT_EQ(logout->zone, "zone");
  EXPECT_FALSE(client.InZone());
  EXPECT_TRUE(client.IsConnected());
}

TEST(Client, BurstsSentWhileRepliesArriveLeaveWholeAndInOrder) {
  // Bursts of requests meet the replies to the bursts before them: some go straight
  // out, the rest are gathered by the I/O thread while it also reads; every one is
  // answered once, in the order sent.
  TestGameServer server;
  Client client(false, SteppedSettings());
  EventRecorder events(client);
  ASSERT_TRUE(ConnectAndLogin(client, events, server.Port()));
  int sent = 0;
  for (int burst = 1; burst <= 40; ++burst) {
    for (int i = 0; i < burst * 5; ++i) {
      auto p = DataObject::Make();
      p->PutInt("i", sent++);
      if (i % 7 == 0) p->PutByteArray("b", std::vector<uint8_t>(3000, 1));
      client.SendExtension("echo", p);
    }
    client.ProcessEvents();
  }
  ASSERT_TRUE(WaitFor([&] {
    client.ProcessEvents();
    return events.Count(Type::ExtensionResponse) >= sent;
  }));
  int expected = 0;
  for (const auto& e : events.events) {
    if (e.type != Type::ExtensionResponse) continue;
    EXPECT_EQ(e.params->GetInt("i"), expected++);
  }
  EXPECT_EQ(expected, sent);
  EXPECT_EQ(events.Count(Type::ConnectionLost), 0);
}

TEST(Client, LargeRequestsAndTheClientsOwnPongsNeverInterleave) {
  // Requests are written by the calling thread while the socket is idle; big ones fill
  // the socket and leave a rest for the I/O thread, which also writes pongs meanwhile.
  TestGameServer server;
  Client client(false, SteppedSettings());
  EventRecorder events(client);
  ASSERT_TRUE(ConnectAndLogin(client, events, server.Port()));
  const int kRounds = 12;
  for (int i = 0; i < kRounds; ++i) {
    auto p = DataObject::Make();
    p->PutInt("i", i);
    p->PutByteArray("b", std::vector<uint8_t>(i % 3 == 0 ? 900000 : 100, static_cast<uint8_t>(i)));
    client.SendExtension("echo", p);
    client.SendExtension("ping", nullptr);
  }
  ASSERT_TRUE(WaitFor(
      [&] {
        client.ProcessEvents();
        return events.Count(Type::ExtensionResponse) == kRounds;
      },
      20));
  int expected = 0;
  for (const auto& e : events.events) {
    if (e.type != Type::ExtensionResponse) continue;
    EXPECT_EQ(e.params->GetInt("i"), expected);
    EXPECT_EQ(e.params->GetByteArray("b")->size(), expected % 3 == 0 ? 900000u : 100u);
    ++expected;
  }
  EXPECT_TRUE(WaitFor([&] { return server.pongs() == kRounds; }));
  EXPECT_EQ(events.Count(Type::ConnectionRetry), 0);
  EXPECT_EQ(events.Count(Type::ConnectionLost), 0);
}

TEST(Client, ASocketThatTakesWritesInPartGetsWholePackets) {
  // A peer that answers the handshake, pings, and then reads nothing for a while: the
  // requests fill the socket, so writes go out in part and the rest waits, while the
  // I/O thread answers the pings in between.
  uint16_t listenPort = 0;
  int listener = orlith::test::ListenOnLoopback(1, listenPort);
  ASSERT_GE(listener, 0);
  constexpr int kRequests = 10;
  constexpr int kPings = 50;
  std::atomic<bool> sent{false};
  int extensions = 0, pongs = 0;
  std::string failure;
  std::thread peer([&] {
    int c = ::accept(listener, nullptr, nullptr);
    FrameReader reader;
    auto next = [&]() -> std::optional<Message> {
      for (;;) {
        if (auto frame = reader.Next()) {
          std::string reason;
          auto m = OpenMessage(frame->header, frame->payload, nullptr, {}, &reason);
          if (!m) failure = reason;
          return m;
        }
        if (reader.error() != PacketError::None) {
          failure = std::string(ToString(reader.error()));
          return std::nullopt;
        }
        uint8_t buffer[65536];
        ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
        if (n <= 0) return std::nullopt;
        reader.Append(std::span<const uint8_t>(buffer, static_cast<size_t>(n)));
      }
    };
    if (next()) {
      std::vector<uint8_t> out;
      (void)FrameMessage(MakeHandshakeReply({.maxMessageSize = 1 << 20}), {}, out);
      for (int i = 0; i < kPings; ++i) (void)FrameMessage(MakePing(), {}, out);
      ::send(c, out.data(), out.size(), MSG_NOSIGNAL);
      while (!sent) std::this_thread::yield();
      while (extensions < kRequests || pongs < kPings) {
        auto m = next();
        if (!m) break;
        if (m->kind == MessageKind::Extension) {
          auto ext = ReadExtension(*m, nullptr);
          if (!ext || ext->params->GetInt("i") != extensions) failure = "request out of order";
          ++extensions;
        } else if (m->kind == MessageKind::Pong) {
          ++pongs;
        }
      }
    }
    ::close(c);
  });
  Client client(false, SteppedSettings());
  EventRecorder events(client);
  client.Connect("127.0.0.1", listenPort);
  ASSERT_TRUE(events.Next(Type::Connection));
  for (int i = 0; i < kRequests; ++i) {
    auto p = DataObject::Make();
    p->PutInt("i", i);
    p->PutByteArray("b", std::vector<uint8_t>(900000, static_cast<uint8_t>(i)));
    client.SendExtension("bulk", p);
  }
  sent = true;
  peer.join();
  ::close(listener);
  EXPECT_EQ(failure, "");
  EXPECT_EQ(extensions, kRequests);
  EXPECT_EQ(pongs, kPings);
}

// One accepted connection, read and answered frame by frame.
struct RawPeer {
  explicit RawPeer(int listener) : fd(::accept(listener, nullptr, nullptr)) {}
  ~RawPeer() {
    if (fd >= 0) ::close(fd);
  }
  // The next message; none once the client has closed.
  std::optional<Message> Next() {
    for (;;) {
      if (auto frame = reader.Next()) return OpenMessage(frame->header, frame->payload, nullptr, {}, nullptr);
      ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return std::nullopt;
      reader.Append(std::span<const uint8_t>(buffer, static_cast<size_t>(n)));
    }
  }
  void Send(const Message& m) {
    std::vector<uint8_t> out;
    (void)FrameMessage(m, {}, out);
    ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
  }
  // Answers the handshake, and the login or resume that follows when `then` is given.
  bool Greet(std::optional<MessageKind> then = std::nullopt) {
    auto hello = Next();
    if (!hello || hello->kind != MessageKind::Handshake) return false;
    Send(MakeHandshakeReply({.maxMessageSize = 1 << 20}));
    if (!then) return true;
    auto next = Next();
    if (!next || next->kind != *then) return false;
    if (*then == MessageKind::Login) {
      Send(MakeLoginReply({.accepted = true, .zone = "zone", .user = "user", .resumeToken = "token"}));
    } else {
      Send(MakeResumeReply({.accepted = true}));
    }
    return true;
  }
  // Reads the requests of "bulk" into `into` up to the client's close or a "last" request.
  void ReadBulk(std::vector<int>& into) {
    while (auto m = Next()) {
      auto ext = ReadExtension(*m, nullptr);
      if (!ext) continue;
      if (ext->command == "last") return;
      into.push_back(*ext->params->GetInt("i"));
    }
  }

  int fd;
  FrameReader reader{1 << 20};
  uint8_t buffer[65536];
};

// Far more than the loopback socket's buffers take, in bursts the I/O thread gathers,
// while the link is up: the number sent.
int SendBulk(Client& client) {
  int i = 0;
  for (; i < 4000 && client.IsConnected() && !client.IsReconnecting(); ++i) {
    auto p = DataObject::Make();
    p->PutInt("i", i);
    p->PutByteArray("b", std::vector<uint8_t>(8000, 1));
    client.SendExtension("bulk", p);
  }
  return i;
}

// A peer that answers the handshake and then reads nothing until the client has given
// up on the link; then the peer reads all it was sent.
struct NonReadingPeerRun {
  std::optional<ClientEvent> lost;
  std::vector<int> received;  // the "i" of each request the peer got, in order
};

NonReadingPeerRun SendToAPeerThatReadsNothing(size_t maxPendingBytes) {
  NonReadingPeerRun run;
  uint16_t listenPort = 0;
  int listener = orlith::test::ListenOnLoopback(1, listenPort);
  if (listener < 0) return run;
  std::atomic<bool> lostSeen{false};
  std::thread peer([&] {
    RawPeer c(listener);
    bool greeted = c.Greet();
    // Reads nothing more until the client has given up on the link.
    while (!lostSeen) std::this_thread::yield();
    if (greeted) c.ReadBulk(run.received);
  });
  ClientSettings settings = SteppedSettings();
  settings.maxPendingBytes = maxPendingBytes;
  Client client(false, settings);
  EventRecorder events(client);
  client.Connect("127.0.0.1", listenPort);
  const ClientEvent* connected = events.Next(Type::Connection);
  if (connected && connected->success) {
    SendBulk(client);
    if (const ClientEvent* lost = events.Next(Type::ConnectionLost)) run.lost = *lost;
  }
  lostSeen = true;
  peer.join();
  ::close(listener);
  return run;
}

TEST(Client, ABurstLargerThanTheOutputLimitReachesAPeerThatReads) {
  // Gathered into batches far over the limit, the requests are written as the socket
  // takes them, and the limit only counts what it could not take.
  TestGameServer server;
  ClientSettings settings = SteppedSettings();
  settings.maxPendingBytes = 64 << 10;
  Client client(false, settings);
  EventRecorder events(client);
  ASSERT_TRUE(ConnectAndLogin(client, events, server.Port()));
  constexpr int kRequests = 200;
  for (int i = 0; i < kRequests; ++i) {
    auto p = DataObject::Make();
    p->PutInt("i", i);
    p->PutByteArray("b", std::vector<uint8_t>(8000, 1));
    client.SendExtension("echo", p);
  }
  for (int i = 0; i < kRequests; ++i) {
    const ClientEvent* echoed = events.Next(Type::ExtensionResponse);
    ASSERT_TRUE(echoed) << "after " << i;
    EXPECT_EQ(echoed->params->GetInt("i"), i);
  }
  EXPECT_EQ(events.Count(Type::ConnectionLost), 0);
  EXPECT_EQ(events.Count(Type::ConnectionRetry), 0);
}

TEST(Client, APeerThatReadsNothingEndsTheLinkAtTheOutputLimit) {
  // Requests gathered into one write still count, packet by packet, against the output
  // limit: the link closes instead of growing our memory, and what the peer got is the
  // first requests, once each and in order.
  NonReadingPeerRun run = SendToAPeerThatReadsNothing(256 << 10);
  ASSERT_TRUE(run.lost);
  EXPECT_NE(run.lost->detail.find("output queue over 262144 bytes"), std::string::npos) << run.lost->detail;
  for (size_t k = 0; k < run.received.size(); ++k) ASSERT_EQ(run.received[k], static_cast<int>(k));
}

TEST(Client, ALinkEndedAtTheOutputLimitListsEveryUnwrittenRequestOnce) {
  // Every request is either one the peer read whole or one handed back, never both:
  // those still in the link's queue, or cut off in the middle, come back too.
  NonReadingPeerRun run = SendToAPeerThatReadsNothing(256 << 10);
  ASSERT_TRUE(run.lost);
  std::vector<int> all = run.received;
  for (const UndeliveredRequest& r : run.lost->undelivered) all.push_back(*r.params->GetInt("i"));
  std::sort(all.begin(), all.end());
  for (size_t k = 0; k < all.size(); ++k) ASSERT_EQ(all[k], static_cast<int>(k)) << "lost or doubled";
}

TEST(Client, RequestsTheLinkNeverWroteGoOutOnceAfterTheResume) {
  // The link ends at its output limit inside a session: what it had not written yet
  // (queued, or cut off in the middle) is sent again after the resume, before what was
  // sent meanwhile, and nothing the peer got whole comes twice. Only what was sent
  // while reconnecting past the held limit may be dropped, newest first and logged.
  engine::LogCapture log;
  uint16_t listenPort = 0;
  int listener = orlith::test::ListenOnLoopback(2, listenPort);
  ASSERT_GE(listener, 0);
  std::atomic<bool> retrySeen{false};
  std::vector<int> first, second;
  std::string failure;
  std::thread peer([&] {
    {
      RawPeer c(listener);
      if (!c.Greet(MessageKind::Login)) failure = "no login";
      while (!retrySeen) std::this_thread::yield();
      c.ReadBulk(first);
    }
    RawPeer again(listener);
    if (!again.Greet(MessageKind::Resume)) failure = "no resume";
    again.ReadBulk(second);
  });
  ClientSettings settings = SteppedSettings();
  settings.maxPendingBytes = 256 << 10;
  Client client(false, settings);
  EventRecorder events(client);
  client.Connect("127.0.0.1", listenPort);
  ASSERT_TRUE(events.Next(Type::Connection));
  client.Login("zone", "user", "", nullptr);
  ASSERT_TRUE(events.Next(Type::Login));
  const int sent = SendBulk(client);
  const ClientEvent* retry = events.Next(Type::ConnectionRetry);
  retrySeen = true;
  ASSERT_TRUE(retry);
  EXPECT_NE(retry->detail.find("output queue over 262144 bytes"), std::string::npos) << retry->detail;
  EXPECT_TRUE(events.Next(Type::ConnectionResume));
  client.SendExtension("last", DataObject::Make());
  peer.join();
  ::close(listener);
  EXPECT_EQ(failure, "");
  EXPECT_EQ(events.Count(Type::ConnectionLost), 0);
  // Each connection got its requests in order; together, every one once.
  EXPECT_TRUE(std::is_sorted(first.begin(), first.end()));
  EXPECT_TRUE(std::is_sorted(second.begin(), second.end()));
  std::vector<int> all = first;
  all.insert(all.end(), second.begin(), second.end());
  int dropped = 0;
  for (const auto& e : log.Entries()) dropped += e.message.find("a request was dropped") != std::string::npos;
  ASSERT_EQ(all.size() + static_cast<size_t>(dropped), static_cast<size_t>(sent));
  for (size_t k = 0; k < all.size(); ++k) ASSERT_EQ(all[k], static_cast<int>(k)) << "lost, doubled or out of order";
}

TEST(Client, LoginRefusedCarriesCodeAndMessage) {
  TestGameServer server;
  Client client(false, SteppedSettings());
  EventRecorder events(client);
  client.Connect("127.0.0.1", server.Port());
  ASSERT_TRUE(events.Next(Type::Connection));
  client.Login("zone", "refuse", "", nullptr);
  const ClientEvent* error = events.Next(Type::LoginError);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->errorCode, 3);
  EXPECT_EQ(error->errorMessage, "bad user");
  EXPECT_FALSE(client.InZone());
}

TEST(Client, ConnectFailuresAreReported) {
  // A port nobody listens on: bind one, learn it, close it.
  uint16_t port = 0;
  {
    TestGameServer gone;
    port = gone.Port();
  }
  Client client(false, SteppedSettings());
  EventRecorder events(client);
  client.Connect("127.0.0.1", port);
  const ClientEvent* failed = events.Next(Type::Connection);
  ASSERT_TRUE(failed);
  EXPECT_FALSE(failed->success);
  EXPECT_NE(failed->errorMessage.find("cannot connect"), std::string::npos) << failed->errorMessage;
  EXPECT_FALSE(client.IsConnected());
  EXPECT_FALSE(client.IsConnecting());
}

TEST(Client, AnAttemptNobodyAnswersTimesOutByTheClock) {
  // A listener whose backlog takes the connection and which never answers the handshake.
  uint16_t listenPort = 0;
  int listener = orlith::test::ListenOnLoopback(1, listenPort);
  ASSERT_GE(listener, 0);
  auto clock = std::make_shared<ManualClock>();
  ClientSettings settings = SteppedSettings(clock);
  settings.connectTimeoutSeconds = 3;
  Client client(false, settings);
  EventRecorder events(client);
  client.Connect("127.0.0.1", listenPort);
  // The socket is connected, so the attempt and its time-out have begun.
  pollfd pending{listener, POLLIN, 0};
  ASSERT_EQ(::poll(&pending, 1, 5000), 1);
  clock->Advance(std::chrono::milliseconds(2999));
  EXPECT_FALSE(events.Arrives(Type::Connection, 0.1));
  EXPECT_TRUE(client.IsConnecting());
  clock->Advance(std::chrono::milliseconds(1));
  const ClientEvent* failed = events.Next(Type::Connection);
  ASSERT_TRUE(failed);
  EXPECT_FALSE(failed->success);
  EXPECT_EQ(failed->errorMessage, "connection timed out");
  EXPECT_FALSE(client.IsConnecting());
  EXPECT_FALSE(client.IsConnected());
  ::close(listener);
}

TEST(Client, KickReportsTheReasonTextOfItsCode) {
  const std::vector<std::string> saved = Client::DisconnectionReasons();
  // Widened the way the session widens it: 10..12 have texts, the rest "unknown".
  std::vector<std::string> widened(16, "unknown");
  widened[0] = "idle";
  widened[1] = "kick";
  widened[2] = "ban";
  widened[10] = "logout";
  widened[11] = "conflict";
  widened[12] = "verify";
  struct Case {
    int code;
    bool widen;
    const char* reason;
  };
  const Case cases[] = {
      {0, false, "idle"},    {1, false, "kick"},     {2, false, "ban"},   {5, false, "unknown"},
      {11, false, "unknown"}, {11, true, "conflict"}, {5, true, "unknown"}, {200, true, "unknown"},
  };
  TestGameServer server;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Client::SetDisconnectionReasons(c.widen ? widened : saved);
    Client client(false, SteppedSettings());
    EventRecorder events(client);
    ASSERT_TRUE(ConnectAndLogin(client, events, server.Port()));
    auto p = DataObject::Make();
    p->PutInt("code", c.code);
    client.SendExtension("kick", p);
    const ClientEvent* lost = events.Next(Type::ConnectionLost);
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->reason, c.reason);
    EXPECT_EQ(lost->reasonCode, c.code);
    EXPECT_EQ(events.Count(Type::ConnectionRetry), 0);  // a kick is never resumed
    EXPECT_FALSE(client.IsConnected());
    EXPECT_FALSE(client.InZone());
  }
  Client::SetDisconnectionReasons(saved);
  EXPECT_EQ(Client::ReasonText(2), "ban");
  EXPECT_EQ(Client::ReasonText(-1), "unknown");
}

TEST(Client, AKickTellsWhichRequestsTheServerRead) {
  // The server reads nothing after the request that kicks: with its count the client
  // knows the requests sent after it never arrived, and hands them back to be sent
  // again after a new login, not as maybe delivered; those before it are not.
  TestGameServer server;
  Client client(false, SteppedSettings());
  EventRecorder events(client);
  ASSERT_TRUE(ConnectAndLogin(client, events, server.Port()));
  auto send = [&](const char* command, int i) {
    auto p = DataObject::Make();
    p->PutInt("i", i);
    p->PutInt("code", 1);
    client.SendExtension(command, p);
  };
  // All on their way before the server reads any of them.
  client.SendExtension("hold", DataObject::Make());
  ASSERT_TRUE(WaitFor([&] { return server.Holding(); }));
  for (int i = 0; i < 3; ++i) send("sink", i);
  send("kick", 3);
  for (int i = 4; i < 8; ++i) send("sink", i);
  server.Release();
  const ClientEvent* lost = events.Next(Type::ConnectionLost);
  ASSERT_TRUE(lost);
  EXPECT_EQ(lost->reason, "kick");
  EXPECT_EQ(server.Numbered(), (std::vector<int>{0, 1, 2, 3}));
  std::vector<int> back;
  for (const UndeliveredRequest& r : lost->undelivered) {
    EXPECT_FALSE(r.maybeDelivered);
    back.push_back(*r.params->GetInt("i"));
  }
  EXPECT_EQ(back, (std::vector<int>{4, 5, 6, 7}));
}

TEST(Client, DropInsideTheGraceWindowResumesTheSession) {
  TestGameServer server;
  auto clock = std::make_shared<ManualClock>();
  Client client(true, SteppedSettings(clock));
  EventRecorder events(client);
  ASSERT_TRUE(ConnectAndLogin(client, events, server.Port()));

  // Not listening for a while, so the first attempts fail and are retried.
  server.server().StopListening();
  server.DropAll();
  ASSERT_TRUE(events.Next(Type::ConnectionRetry));
  ASSERT_TRUE(WaitFor([&] {
    clock->Advance(kStep);
    client.ProcessEvents();
    return FailedAttempts(events) >= 2;
  }));
  ASSERT_TRUE(client.IsReconnecting());
  EXPECT_TRUE(client.IsConnected());
  EXPECT_TRUE(client.InZone());
  // Requests made meanwhile wait for the resume and go out after it, in order.
  for (int i = 0; i < 3; ++i) {
    auto p = DataObject::Make();
    p->PutInt("n", i);
    client.SendExtension("echo", p);
  }
  ASSERT_TRUE(server.server().Listen(nullptr));
  ASSERT_TRUE(events.NextStepping(Type::ConnectionResume, *clock));
  EXPECT_EQ(server.resumes(), 1);
  EXPECT_TRUE(client.IsConnected());
  EXPECT_FALSE(client.IsReconnecting());
  EXPECT_TRUE(client.InZone());
  EXPECT_EQ(server.logins(), 1);

  auto p = DataObject::Make();
  p->PutInt("n", 99);
  client.SendExtension("echo", p);
  ASSERT_TRUE(WaitFor([&] {
    client.ProcessEvents();
    const ClientEvent* last = events.Last(Type::ExtensionResponse);
    return last && last->params->GetInt("n") == 99;
  }));
  std::vector<int> order;
  for (const auto& e : events.events) {
    if (e.type == Type::ExtensionResponse) order.push_back(*e.params->GetInt("n"));
  }
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 99}));
  EXPECT_EQ(events.Count(Type::ConnectionLost), 0);
}

TEST(Client, PastTheGraceWindowTheConnectionIsLost) {
  TestGameServer server;
  auto clock = std::make_shared<ManualClock>();
  ClientSettings settings = SteppedSettings(clock);
  settings.reconnectGraceSeconds = 0.3;
  Client client(false, settings);
  EventRecorder events(client);
  ASSERT_TRUE(ConnectAndLogin(client, events, server.Port()));

  server.server().StopListening();
  server.DropAll();
  ASSERT_TRUE(events.Next(Type::ConnectionRetry));
  EXPECT_TRUE(client.IsReconnecting());
  EXPECT_TRUE(client.IsConnected());
  const ClientEvent* lost = events.NextStepping(Type::ConnectionLost, *clock);
  ASSERT_TRUE(lost);
  EXPECT_EQ(lost->reason, "unknown");
  EXPECT_NE(lost->detail.find("could not be resumed in time"), std::string::npos) << lost->detail;
  EXPECT_FALSE(client.IsConnected());
  EXPECT_FALSE(client.IsReconnecting());
  EXPECT_EQ(events.Count(Type::ConnectionResume), 0);
}

TEST(Client, ResumeRefusedAndDropsOutsideASessionAreLost) {
  TestGameServer server;
  {
    Client client(false, SteppedSettings());
    EventRecorder events(client);
    ASSERT_TRUE(ConnectAndLogin(client, events, server.Port()));
    server.ForgetSessions();
    server.DropAll();
    const ClientEvent* lost = events.Next(Type::ConnectionLost);
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->reason, "unknown");
    EXPECT_EQ(events.Count(Type::ConnectionRetry), 1);
    EXPECT_EQ(events.Count(Type::ConnectionResume), 0);
  }
  {
    // Connected but never logged in: nothing to resume.
    Client client(false, SteppedSettings());
    EventRecorder events(client);
    client.Connect("127.0.0.1", server.Port());
    ASSERT_TRUE(events.Next(Type::Connection));
    server.DropAll();
    const ClientEvent* lost = events.Next(Type::ConnectionLost);
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->reason, "unknown");
    EXPECT_EQ(events.Count(Type::ConnectionRetry), 0);
  }
}

// Requests made while the client reconnects wait for the resume. When it does not
// come (a server that forgot the session refuses it, or the window ends) they come
// back with the loss, oldest first, never having reached the server.
TEST(Client, RequestsHeldForAResumeThatFailsComeBackWithTheLoss) {
  struct Case {
    const char* name;
    bool forget;  // listen again, without the session
    double grace;
    const char* detail;
  };
  const Case cases[] = {{"refused", true, 60, "the server refused to resume the session"},
                        {"too late", false, 0.3, "the session could not be resumed in time"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestGameServer server;
    auto clock = std::make_shared<ManualClock>();
    ClientSettings settings = SteppedSettings(clock);
    settings.reconnectGraceSeconds = c.grace;
    Client client(false, settings);
    EventRecorder events(client);
    ASSERT_TRUE(ConnectAndLogin(client, events, server.Port()));
    server.server().StopListening();
    server.DropAll();
    ASSERT_TRUE(events.Next(Type::ConnectionRetry));
    for (int i = 0; i < 3; ++i) {
      auto p = DataObject::Make();
      p->PutInt("n", i);
      client.SendExtension("echo", p);
    }
    if (c.forget) {
      server.ForgetSessions();
      ASSERT_TRUE(server.server().Listen(nullptr));
    }
    const ClientEvent* lost = events.NextStepping(Type::ConnectionLost, *clock);
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->reason, "unknown");
    EXPECT_NE(lost->detail.find(c.detail), std::string::npos) << lost->detail;
    std::vector<int> order;
    for (const UndeliveredRequest& r : lost->undelivered) {
      EXPECT_EQ(r.command, "echo");
      order.push_back(r.params->GetInt("n").value_or(-1));
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(server.Commands().empty());
    EXPECT_FALSE(client.IsConnected());
  }
}

TEST(Client, UnreadableBytesInASessionEndItWithoutAResume) {
  engine::LogCapture log;
  // Plain TCP in front of the test server: after login it starts sending junk.
  TestGameServer server;
  Client client(false, SteppedSettings());
  EventRecorder events(client);
  ASSERT_TRUE(ConnectAndLogin(client, events, server.Port()));
  auto p = DataObject::Make();
  p->PutUtfString("junk", "yes");
  client.SendExtension("garble", p);
  const ClientEvent* lost = events.Next(Type::ConnectionLost);
  ASSERT_TRUE(lost);
  EXPECT_EQ(lost->reason, "unknown");
  EXPECT_NE(lost->detail.find("bad extension response"), std::string::npos) << lost->detail;
  EXPECT_EQ(events.Count(Type::ConnectionRetry), 0);
  EXPECT_FALSE(client.IsConnected());
}

TEST(Client, ManualDisconnect) {
  TestGameServer server;
  auto clock = std::make_shared<ManualClock>();
  Client client(false, SteppedSettings(clock));
  EventRecorder events(client);
  ASSERT_TRUE(ConnectAndLogin(client, events, server.Port()));
  client.Disconnect();
  EXPECT_FALSE(client.IsConnected());
  EXPECT_FALSE(client.InZone());
  const ClientEvent* lost = events.Next(Type::ConnectionLost);
  ASSERT_TRUE(lost);
  EXPECT_EQ(lost->reason, "manual");
  // Nothing else follows, however long: no retry of a connection the client closed itself.
  clock->Advance(std::chrono::minutes(5));
  EXPECT_FALSE(events.Arrives(Type::ConnectionRetry, 0.2));
}

TEST(Client, AnswersServerPings) {
  TestGameServer server;
  Client client(false, SteppedSettings());
  EventRecorder events(client);
  ASSERT_TRUE(ConnectAndLogin(client, events, server.Port()));
  client.SendExtension("ping", nullptr);
  EXPECT_TRUE(WaitFor([&] { return server.pongs() == 1; }));
}

TEST(Client, DebugEventsNeverShowThePasswordOrTheToken) {
  engine::LogCapture log;
  TestGameServer server;
  Client client(true, SteppedSettings());
  EventRecorder events(client);
  client.Connect("127.0.0.1", server.Port());
  ASSERT_TRUE(events.Next(Type::Connection));
  client.Login("zone", "ann", "hunter2", nullptr);
  const ClientEvent* login = events.Next(Type::Login);
  ASSERT_TRUE(login);
  EXPECT_FALSE(login->params->ContainsKey("rt"));
  ASSERT_GT(events.Count(Type::DebugLog), 0);
  bool sawLogin = false;
  for (const auto& e : events.events) {
    if (e.type != Type::DebugLog) continue;
    EXPECT_EQ(e.message.find("hunter2"), std::string::npos) << e.message;
    EXPECT_EQ(e.message.find("token-"), std::string::npos) << e.message;
    sawLogin |= e.message.find("login") != std::string::npos;
  }
  EXPECT_TRUE(sawLogin);
  for (const auto& entry : log.Entries()) {
    EXPECT_EQ(entry.message.find("hunter2"), std::string::npos) << entry.message;
    EXPECT_EQ(entry.message.find("token-"), std::string::npos) << entry.message;
  }
}

TEST(Client, RequestsOverTheServersLimitThrowBeforeSending) {
  TestGameServer server({.maxMessageSize = 4096});
  Client client(false, SteppedSettings());
  EventRecorder events(client);
  ASSERT_TRUE(ConnectAndLogin(client, events, server.Port()));
  auto big = DataObject::Make();
  big->PutByteArray("b", std::vector<uint8_t>(5000, 1));
  try {
    client.SendExtension("echo", big);
    FAIL() << "no error";
  } catch (const CodecError& e) {
    EXPECT_NE(std::string(e.what()).find("Message size is too big: "), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(", the server limit is: 4096"), std::string::npos) << e.what();
  }
  // The connection is fine and the next request goes through.
  client.SendExtension("echo", nullptr);
  EXPECT_TRUE(events.Next(Type::ExtensionResponse));
}

TEST(Client, EnciphersWithTheInstalledCipherOnceAKeyIsSet) {
  auto serverCipher = std::make_shared<XorCipher>();
  auto clientCipher = std::make_shared<XorCipher>();
  TestGameServer server({.cipher = serverCipher});
  Client client(false, SteppedSettings());
  EventRecorder events(client);
  ASSERT_NE(client.Engine().StreamPacketHandler(), nullptr);
  EXPECT_EQ(client.Engine().IoHandler(), nullptr);
  client.Engine().StreamPacketHandler()->SetCipher(clientCipher);
  ASSERT_TRUE(ConnectAndLogin(client, events, server.Port()));
  EXPECT_EQ(clientCipher->encrypted, 0);  // no key yet: plain

  client.SetCryptoKey(CryptoKey{});
  client.SetCompressionThreshold(128);
  auto p = DataObject::Make();
  p->PutUtfString("text", std::string(1000, 'x'));
  client.SendExtension("echo", p);
  const ClientEvent* reply = events.Next(Type::ExtensionResponse);
  ASSERT_TRUE(reply);
  EXPECT_EQ(*reply->params, *p);
  EXPECT_EQ(clientCipher->encrypted, 1);
  EXPECT_TRUE(clientCipher->lastCompressed);
  EXPECT_GE(serverCipher->decrypted, 1);
  EXPECT_GE(clientCipher->decrypted, 1);  // the server answered in kind

  // While reconnecting the handshake and resume go plain; afterwards enciphering resumes.
  const int before = clientCipher->encrypted;
  server.DropAll();
  ASSERT_TRUE(events.Next(Type::ConnectionResume));
  EXPECT_EQ(clientCipher->encrypted, before);
  client.SendExtension("echo", p);
  ASSERT_TRUE(events.Next(Type::ExtensionResponse));
  EXPECT_EQ(clientCipher->encrypted, before + 1);

  client.SetCryptoKey(std::nullopt);
  client.SendExtension("echo", p);
  ASSERT_TRUE(events.Next(Type::ExtensionResponse));
  EXPECT_EQ(clientCipher->encrypted, before + 1);
}

TEST(Client, GarbageFromTheServerIsALostConnectionNotACrash) {
  // A raw listener that answers the handshake with junk.
  uint16_t listenPort = 0;
  int listener = orlith::test::ListenOnLoopback(4, listenPort);
  ASSERT_GE(listener, 0);
  std::thread peer([listener] {
    int c = ::accept(listener, nullptr, nullptr);
    const uint8_t junk[] = {0x80, 0x00, 0x04, 0x12, 0xff, 0xff, 0x01};
    ::send(c, junk, sizeof junk, MSG_NOSIGNAL);
    uint8_t sink[256];
    while (::recv(c, sink, sizeof sink, 0) > 0) {
    }
    ::close(c);
  });
  Client client(false, SteppedSettings());
  EventRecorder events(client);
  client.Connect("127.0.0.1", listenPort);
  const ClientEvent* failed = events.Next(Type::Connection);
  ASSERT_TRUE(failed);
  EXPECT_FALSE(failed->success);
  EXPECT_NE(failed->errorMessage.find("bad packet from the server"), std::string::npos) << failed->errorMessage;
  peer.join();
  ::close(listener);
}

TEST(Client, ListenersMayRemoveListenersOrDropTheClient) {
  TestGameServer server;
  auto client = std::make_unique<Client>(false, SteppedSettings());
  int calls = 0;
  client->AddEventListener(Type::Connection, [&](const ClientEvent&) {
    ++calls;
    client->RemoveAllEventListeners();
  });
  client->AddEventListener(Type::Connection, [&](const ClientEvent&) { ++calls; });
  client->Connect("127.0.0.1", server.Port());
  ASSERT_TRUE(WaitFor([&] {
    client->ProcessEvents();
    return calls > 0;
  }));
  EXPECT_EQ(calls, 1);

  bool destroyed = false;
  client->AddEventListener(Type::ExtensionResponse, [&](const ClientEvent&) {
    client.reset();  // the session forgets a client inside its handler
    destroyed = true;
  });
  client->SendExtension("echo", nullptr);
  client->SendExtension("echo", nullptr);
  Client* raw = client.get();
  ASSERT_TRUE(WaitFor([&] {
    if (!destroyed) raw->ProcessEvents();
    return destroyed;
  }));
}

TEST(Client, AThrowingListenerKeepsTheRestOfTheQueue) {
  // Two cancelled connects queue two events on this thread, so one batch holds both.
  Client client(false, SteppedSettings());
  EventRecorder events(client);
  bool thrown = false;
  client.AddEventListener(Type::Connection, [&](const ClientEvent&) {
    if (!thrown) {
      thrown = true;
      throw std::runtime_error("listener failed");
    }
  });
  client.Connect("127.0.0.1", 1);
  client.Disconnect();
  client.Connect("127.0.0.1", 1);
  client.Disconnect();
  EXPECT_THROW(client.ProcessEvents(), std::runtime_error);
  EXPECT_EQ(events.Count(Type::Connection), 1);
  client.ProcessEvents();
  ASSERT_EQ(events.Count(Type::Connection), 2);
  EXPECT_EQ(events.events.back().errorMessage, "connection cancelled");
}

}  // namespace
}  // namespace net
