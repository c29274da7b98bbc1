// Server against the real devserver: login, replies and pushes, the order of queued
// requests, heartbeats and silence, paced connects, login failures, reason codes,
// clears, the background sleep, and a server killed and restarted mid-session.
// Session time is the frame clock (the wall clock is held still); real I/O is
// awaited by bounded polls.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <map>
#include <set>

#include "host/localization.h"
#include "platform/engine/application.h"
#include "tests/session/session_fixture.h"
#include "tests/support/poll.h"
#include "tests/support/ports.h"

namespace orlith::testing {
namespace {

using Status = Server::Status;

// A port with nothing listening: bound once, then freed.
uint16_t FreePort() { return orlith::test::ClosedLoopbackPort(); }

net::DataObjectPtr Params(std::initializer_list<std::pair<const char*, int>> ints) {
  auto p = net::DataObject::Make();
  for (auto [k, v] : ints) p->PutInt(k, v);
  return p;
}

TEST_F(SessionTest, LogsInAndCompletesTasksByTheirReplies) {
  StartServer();
  ASSERT_TRUE(LogIn());
  EXPECT_EQ(server->logins, 1);
  std::vector<int32_t> codes;
  auto task = server->Send("echo", Params({{"n", 1}}), SvrCallback([&](SvrTask& t) { codes.push_back(t.Code()); }));
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->Status(), SvrTask::kStarted);
  auto missing = server->Send("nosuch", nullptr, SvrCallback([&](SvrTask& t) { codes.push_back(t.Code()); }));
  ASSERT_TRUE(Pump([&] { return codes.size() == 2; }));
  EXPECT_EQ(codes, (std::vector<int32_t>{0, 404}));
  EXPECT_TRUE(task->Success());
  EXPECT_EQ(task->DataObj()->GetInt("n"), 1);
  ASSERT_EQ(server->events.size(), 2u);
  EXPECT_EQ(server->events[0].tsn, task->sn);
  EXPECT_EQ(server->events[0].func, "echo");
  EXPECT_TRUE(log.Contains(engine::LogType::Log, fmt::format(" <- taskSN={}  ret:0", task->sn)));

  // A request holding a "tid" of its own goes out under its task's serial instead.
  auto named = server->Send("echo", Params({{"tid", 99}, {"n", 2}}), SvrCallback([&](SvrTask& t) {
    codes.push_back(t.Code());
  }));
  ASSERT_NE(named, nullptr);
  ASSERT_TRUE(Pump([&] { return codes.size() == 3; }));
  EXPECT_EQ(codes.back(), 0);
  EXPECT_EQ(named->DataObj()->GetInt("tid"), named->sn);
  EXPECT_EQ(named->DataObj()->GetInt("n"), 2);
  server->events.clear();

  // A push carries no serial: an event with -1 that completes nothing.
  server->Send("notify", nullptr);
  ASSERT_TRUE(Pump([&] { return server->events.size() == 2; }));
  std::set<std::string> funcs = {server->events[0].func, server->events[1].func};
  EXPECT_EQ(funcs, (std::set<std::string>{"notify", "note"}));
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(server->events[i].tsn, -1);
  EXPECT_EQ(server->TaskCount(), 0);
}

// The mended order: requests made before login reach the server A, B, C.
TEST_F(SessionTest, RequestsQueuedBeforeLoginGoOutInTheOrderMade) {
  StartServer();
  server->loginData = nullptr;  // hold the session in Login
  Configure();
  server->Startup();
  ASSERT_TRUE(Pump([&] { return Is(Status::Login); }));
  for (const char* cmd : {"A", "B", "C"}) server->Send(cmd, nullptr);
  server->Send("echo", Params({{"n", 4}}), SvrCallback([](SvrTask&) {}));
  server->loginData = UserParams();
  ASSERT_TRUE(Pump([&] { return server->events.size() == 4; }));
  std::vector<std::string> order;
  for (const auto& e : server->events) order.push_back(e.func);
  EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "C", "echo"}));
}

TEST_F(SessionTest, ASilentServerGetsBeatsAt20And3sStepsThenAReconnect) {
  StartServer();
  ASSERT_TRUE(LogIn());
  const float login = Server::RunTime();
  ASSERT_EQ(devserver_.Control("silent on").substr(0, 2), "ok");
  // Beats are real requests: give each a moment to reach the (silent) server.
  for (int i = 0; i < 140 && !Is(Status::Connecting) && !Is(Status::ReadyToConnect); ++i) Advance(0.25);
  ASSERT_EQ(server->beats.size(), 3u);
  EXPECT_NEAR(server->beats[0] - login, 20.25, 0.3);
  EXPECT_NEAR(server->beats[1] - server->beats[0], 3.25, 0.3);
  EXPECT_NEAR(server->beats[2] - server->beats[1], 3.25, 0.3);
  EXPECT_LE(Server::RunTime() - server->beats[2], 0.3);  // the update after the third beat
  EXPECT_TRUE(server->disconnects.empty());

  // Back on the air: the session logs in again on a new connection.
  ASSERT_EQ(devserver_.Control("silent off").substr(0, 2), "ok");
  ASSERT_TRUE(PumpWithTime([&] { return Is(Status::Logined); }));
  EXPECT_EQ(server->logins, 2);
}

TEST_F(SessionTest, AnAnsweredBeatResetsTheCount) {
  StartServer();
  ASSERT_TRUE(LogIn());
  Advance(20.5);
  ASSERT_EQ(server->beats.size(), 1u);
  ASSERT_TRUE(Pump([&] { return !server->events.empty(); }));  // the beat's reply
  Advance(19.5);
  EXPECT_EQ(server->beats.size(), 1u);
  Advance(1.0);
  EXPECT_EQ(server->beats.size(), 2u);
  EXPECT_TRUE(Is(Status::Logined));
}

struct PacingCase {
  const char* name;
  bool silent;      // a listener that accepts but never shakes hands
  double spacing;   // seconds between attempts
};

class ConnectPacing : public SessionTest, public ::testing::WithParamInterface<PacingCase> {};

TEST_P(ConnectPacing, AttemptsArePacedAndCountedThenError1001) {
  const PacingCase& c = GetParam();
  if (c.silent) {
    StartServer();
    ASSERT_EQ(devserver_.Control("silent on").substr(0, 2), "ok");
    Configure();
  } else {
    server->Configure("127.0.0.1", FreePort(), "game", 0, false, false);
  }
  server->Startup();
  std::vector<float> attempts;
  size_t seen = 0;
  auto count = [&] {
    int n = 0;
    for (const auto& e : log.Entries()) n += e.message.find(": try connect to svr") != std::string::npos;
    return static_cast<size_t>(n);
  };
  for (int i = 0; i < 200 && server->errors.empty(); ++i) {
    player.Step(0);
    if (count() > seen) {
      seen = count();
      attempts.push_back(Server::RunTime());
      // A refused connect reports at once; wait for it before time moves.
      if (!c.silent) {
        ASSERT_TRUE(Pump([&] { return !Is(Status::Connecting); }));
      }
    }
    Advance(0.25);
  }
  ASSERT_EQ(attempts.size(), 3u);
  EXPECT_NEAR(attempts[1] - attempts[0], c.spacing, 0.3);
  EXPECT_NEAR(attempts[2] - attempts[1], c.spacing, 0.3);
  ASSERT_EQ(server->errors.size(), 1u);
  EXPECT_EQ(server->errors[0].first, 1001);
  EXPECT_EQ(server->errors[0].second, L::Get("操作超时"));
  EXPECT_TRUE(Is(Status::ConnectFailed));
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, ": [Connect] count[3] was overrun!!!"));
  EXPECT_EQ(server->Send("x", nullptr, SvrCallback([](SvrTask&) {})), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Session, ConnectPacing,
                         ::testing::Values(PacingCase{"refused", false, 3.0}, PacingCase{"silent", true, 10.0}),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(SessionTest, LoginRefusedOrUnansweredGivesError1002) {
  StartServer();
  {
    SCOPED_TRACE("refused");
    server->loginData = Params({{"ver", 0}});
    ASSERT_FALSE(LogIn());
    ASSERT_TRUE(Pump([&] { return !server->errors.empty(); }));
    EXPECT_EQ(server->errors[0], (std::pair<int32_t, std::string>{1002, "update the client"}));
    EXPECT_TRUE(Is(Status::LoginFailed));
    EXPECT_EQ(server->Send("x", nullptr, SvrCallback([](SvrTask&) {})), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, " want send data, but status is [LoginFailed]!"));
  }
  {
    SCOPED_TRACE("unanswered");
    server->Stop(true);
    server->errors.clear();
    server->loginData = nullptr;
    server->Startup();
    ASSERT_TRUE(PumpWithTime([&] { return Is(Status::Login); }));
    ASSERT_EQ(devserver_.Control("silent on").substr(0, 2), "ok");
    server->loginData = UserParams();
    player.Step(0);  // the login request goes out; its deadline starts
    Advance(9.75);
    EXPECT_TRUE(Is(Status::Login));
    Advance(0.5);
    EXPECT_TRUE(Is(Status::LoginFailed));
    ASSERT_EQ(server->errors.size(), 1u);
    EXPECT_EQ(server->errors[0], (std::pair<int32_t, std::string>{1002, L::Get("操作超时")}));
  }
}

TEST_F(SessionTest, KickReasonCodesEndTheSessionOrReconnect) {
  struct Case {
    int code;
    const char* reason;  // nullptr: unknown, the session reconnects by itself
  };
  const Case cases[] = {{0, "idle"},       {1, "kick"},   {2, "ban"}, {10, "logout"},
                        {11, "conflict"},  {12, "verify"}, {5, nullptr}, {15, nullptr}};
  StartServer();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    server->Stop(true);
    server->disconnects.clear();
    server->logins = 0;
    ASSERT_TRUE(LogIn());
    ASSERT_EQ(devserver_.Control(fmt::format("kick alice {}", c.code)).substr(0, 2), "ok");
    if (c.reason) {
      ASSERT_TRUE(Pump([&] { return !server->disconnects.empty(); }));
      EXPECT_EQ(server->disconnects[0], c.reason);
      EXPECT_TRUE(Is(Status::ConnectFailed));
    } else {
      ASSERT_TRUE(PumpWithTime([&] { return server->logins == 2; }));
      EXPECT_TRUE(server->disconnects.empty());
    }
  }
}

TEST_F(SessionTest, ClearingGivesStartedAndQueuedNativeTasks256) {
  StartServer();
  ASSERT_TRUE(LogIn());
  std::map<int32_t, std::vector<int32_t>> outcomes;
  auto record = SvrCallback([&](SvrTask& t) { outcomes[t.sn].push_back(t.Code()); });
  std::vector<SvrTaskPtr> tasks;
  for (int i = 0; i < 2; ++i) tasks.push_back(server->Send("silence", nullptr, record));
  // An unknown reason reconnects with the tasks kept; hold the new login.
  server->loginData = nullptr;
  ASSERT_EQ(devserver_.Control("kick alice 5").substr(0, 2), "ok");
  ASSERT_TRUE(PumpWithTime([&] { return Is(Status::Login); }));
  for (int i = 0; i < 2; ++i) tasks.push_back(server->Send("echo", nullptr, record));
  EXPECT_EQ(tasks[0]->Status(), SvrTask::kStarted);
  EXPECT_EQ(tasks[3]->Status(), SvrTask::kCreated);
  server->Stop(true);
  ASSERT_EQ(outcomes.size(), 4u);
  for (auto& [sn, codes] : outcomes) EXPECT_EQ(codes, (std::vector<int32_t>{256})) << sn;
  for (const auto& t : tasks) {
    EXPECT_TRUE(t->isDone());
    EXPECT_FALSE(t->Success());
  }
}

TEST_F(SessionTest, UnansweredTasksTimeOutAndLateRepliesOnlyReachTheHook) {
  StartServer();
  ASSERT_TRUE(LogIn());
  int calls = 0;
  auto task = server->Send("delay", Params({{"ms", 300}}), SvrCallback([&](SvrTask&) { ++calls; }));
  Advance(9.5);
  EXPECT_EQ(calls, 0);
  Advance(1.75);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(task->isTimeOut());
  EXPECT_EQ(task->Code(), 0);
  EXPECT_EQ(server->TaskCount(), 0);
  ASSERT_TRUE(Pump([&] { return !server->events.empty(); }));
  EXPECT_EQ(server->events.back().tsn, task->sn);
  EXPECT_EQ(calls, 1);
}

// Such a reply used to be dropped: its task timed out 10 s later with code 0.
TEST_F(SessionTest, UnreadableRepliesEndTheirTasksAtOnceWith257) {
  StartServer();
  ASSERT_TRUE(LogIn());
  for (const char* cmd : {"badret_text", "badret_long", "badret_double", "badtid_text"}) {
    SCOPED_TRACE(cmd);
    std::vector<int32_t> codes;
    auto task = server->Send(cmd, nullptr, SvrCallback([&](SvrTask& t) { codes.push_back(t.Code()); }));
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(Pump([&] { return !codes.empty(); }));  // session time stands still: no time-out
    EXPECT_EQ(codes, std::vector<int32_t>{SvrTask::kBadReplyCode});
    EXPECT_FALSE(task->isTimeOut());
    EXPECT_EQ(server->events.back().tsn, task->sn);
    EXPECT_EQ(server->events.back().ret, SvrTask::kBadReplyCode);
    EXPECT_EQ(server->events.back().func, cmd);
  }
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "\"tid\" and \"ret\" must be 32-bit integers"));

  // A "tid" that names no serial can end no task: logged and dropped.
  const size_t events = server->events.size();
  int calls = 0;
  auto lost = server->Send("badtid_fraction", nullptr, SvrCallback([&](SvrTask&) { ++calls; }));
  ASSERT_TRUE(Pump([&] { return log.Contains(engine::LogType::Error, "names no task"); }));
  EXPECT_EQ(server->events.size(), events);
  EXPECT_EQ(lost->Status(), SvrTask::kStarted);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(server->TaskCount(), 1);
  // Ended here, while what its callback counts in still lives.
  server->OnClearTask();
  EXPECT_EQ(calls, 1);
}

// A request over the server's size limit used to be dropped with its task left to
// time out.
TEST_F(SessionTest, RefusedRequestsEndTheirTasksAtOnceWith258) {
  StartServer();
  server->clientSettings.maxMessageSize = 1024;
  auto big = net::DataObject::Make();
  big->PutUtfString("text", std::string(5000, 'q'));
  std::vector<int32_t> codes;
  auto record = [&] { return SvrCallback([&](SvrTask& t) { codes.push_back(t.Code()); }); };
  Configure();
  server->Startup();
  // Made before login: queued, then refused by the flush after login.
  auto queued = server->Send("echo", big, record());
  ASSERT_NE(queued, nullptr);
  EXPECT_EQ(queued->Status(), SvrTask::kCreated);
  ASSERT_TRUE(PumpWithTime([&] { return Is(Status::Logined) && !codes.empty(); }));
  EXPECT_EQ(codes, std::vector<int32_t>{SvrTask::kRefusedCode});
  EXPECT_FALSE(queued->isTimeOut());
  // Made while logged in: ended inside the call.
  auto direct = server->Send("echo", big, record());
  ASSERT_NE(direct, nullptr);
  EXPECT_EQ(codes, (std::vector<int32_t>{SvrTask::kRefusedCode, SvrTask::kRefusedCode}));
  EXPECT_EQ(direct->Code(), SvrTask::kRefusedCode);
  EXPECT_TRUE(direct->isDone());
  EXPECT_EQ(server->TaskCount(), 0);
  ASSERT_EQ(server->events.size(), 2u);
  for (const auto& e : server->events) {
    EXPECT_EQ(e.ret, SvrTask::kRefusedCode);
    EXPECT_EQ(e.func, "echo");
    EXPECT_EQ(e.obj, nullptr);
  }
  EXPECT_EQ(server->events[0].tsn, queued->sn);
  EXPECT_EQ(server->events[1].tsn, direct->sn);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "refused, the task ends with 258"));
  // The session goes on: a request that fits is answered.
  server->Send("echo", Params({{"n", 1}}), record());
  ASSERT_TRUE(Pump([&] { return codes.size() == 3; }));
  EXPECT_EQ(codes.back(), 0);
}

TEST_F(SessionTest, BackgroundSleepBeatsOrReconnects) {
  StartServer();
  const std::pair<double, bool> cases[] = {{5, false}, {10.5, true}};
  for (auto [slept, reconnects] : cases) {
    SCOPED_TRACE(slept);
    server->Stop(true);
    ASSERT_TRUE(LogIn());
    server->beats.clear();
    engine::Application::SetPaused(true);
    EXPECT_TRUE(server->IsBackground());
    Advance(slept);
    EXPECT_TRUE(server->beats.empty());  // nothing runs in the background
    engine::Application::SetPaused(false);
    if (reconnects) {
      EXPECT_TRUE(Is(Status::ReadyToConnect));
      EXPECT_TRUE(server->beats.empty());
    } else {
      EXPECT_EQ(server->beats.size(), 1u);
      EXPECT_TRUE(Is(Status::Logined));
    }
    EXPECT_TRUE(log.Contains(engine::LogType::Log, " sleep time : "));
  }
}

TEST_F(SessionTest, ReconfiguringTheSameEndpointKeepsTheSession) {
  StartServer();
  ASSERT_TRUE(LogIn());
  net::Client* client = server->client();
  Configure("tcp", 500, true, false);
  EXPECT_TRUE(Is(Status::Logined));
  EXPECT_EQ(server->client(), client);
  EXPECT_EQ(client->CompressionThreshold(), 500u);
  EXPECT_TRUE(client->HasCryptoKey());
  server->Configure("127.0.0.1", devserver_.Port("tcp"), "other", 0, false, false);
  EXPECT_TRUE(Is(Status::Stop));
  EXPECT_EQ(server->client(), nullptr);
}

struct TransportCase {
  const char* name;
  net::Transport transport;
  bool binary;
  bool encrypt;
  int32_t compress;
};

class SessionTransport : public SessionTest, public ::testing::WithParamInterface<TransportCase> {};

TEST_P(SessionTransport, EchoesThroughThePacketHooks) {
  const TransportCase& c = GetParam();
  StartServer();
  server->clientSettings.transport = c.transport;
  server->clientSettings.wsBinaryProtocol = c.binary;
  ASSERT_TRUE(LogIn(c.transport == net::Transport::Stream ? "tcp" : "ws", c.compress, c.encrypt));
  auto big = net::DataObject::Make();
  big->PutUtfString("text", std::string(5000, 'q'));
  int32_t code = -1;
  auto task = server->Send("echo", big, SvrCallback([&](SvrTask& t) { code = t.Code(); }));
  ASSERT_TRUE(Pump([&] { return code != -1; }));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(*task->DataObj()->GetUtfString("text"), std::string(5000, 'q'));
}

INSTANTIATE_TEST_SUITE_P(
    Session, SessionTransport,
    ::testing::Values(TransportCase{"tcp_plain", net::Transport::Stream, false, false, 0},
                      TransportCase{"tcp_cipher", net::Transport::Stream, false, true, 0},
                      TransportCase{"tcp_cipher_compressed", net::Transport::Stream, false, true, 128},
                      TransportCase{"ws_text", net::Transport::WebSocket, false, true, 0},
                      TransportCase{"ws_binary_cipher_compressed", net::Transport::WebSocket, true, true, 128}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(SessionTest, DatagramChannelStartsBehindTheFilter) {
  // The channel uses the configured port: the server takes datagrams on the same number.
  const uint16_t port = FreePort();
  StartServer({{"tcp", port}, {"udp", port}});
  server->set_UseUdp(true);
  ASSERT_TRUE(LogIn("tcp", 0, true));
  ASSERT_TRUE(Pump([&] { return log.Contains(engine::LogType::Log, ": OnUdpInit"); }));
  EXPECT_TRUE(server->client()->DatagramStarted());
  server->set_UseUdp(false);
  EXPECT_FALSE(server->client()->DatagramStarted());
}

TEST_F(SessionTest, SecretsAreMaskedInEveryLogLineWithDebugOn) {
  StartServer();
  server->loginData = UserParams();
  server->loginData->PutUtfString("password", "hunter2-secret");
  server->loginData->PutUtfString("device", "phone-model-x");
  ASSERT_TRUE(LogIn("tcp", 0, false, true));
  auto dat = net::DataObject::Make();
  dat->PutUtfString("sign", "sig-secret");
  dat->PutUtfString("open", "visible-text");
  int32_t code = -1;
  server->Send("echo", dat, SvrCallback([&](SvrTask& t) { code = t.Code(); }));
  ASSERT_TRUE(Pump([&] { return code == 0; }));
  bool sawOpen = false;
  for (const auto& e : log.Entries()) {
    for (const char* secret : {"hunter2-secret", "phone-model-x", "sig-secret"})
      EXPECT_EQ(e.message.find(secret), std::string::npos) << e.message;
    sawOpen |= e.message.find("visible-text") != std::string::npos;
  }
  EXPECT_TRUE(sawOpen);  // other data is still logged with debug on
  EXPECT_TRUE(log.Contains(engine::LogType::Log, " login : "));
}

// Every request made around a server crash ends exactly once: its reply, its
// time-out, the cleared code, or, for one the dead server may have taken, 259; none
// is lost or answered twice.
TEST_F(SessionTest, ServerKilledAndRestartedEveryRequestEndsOnce) {
  StartServer();
  const auto ports = Ports();
  ASSERT_TRUE(LogIn());
  std::map<int32_t, std::vector<std::string>> outcomes;
  auto record = SvrCallback([&](SvrTask& t) {
    outcomes[t.sn].push_back(t.isTimeOut()                                     ? "timeout"
                             : t.Code() == SvrTask::kClearedCode               ? "cleared"
                             : t.Code() == SvrTask::kDeliveryUnknownCode ? "unknown"
                                                                               : "reply");
  });
  std::vector<SvrTaskPtr> tasks;
  auto send = [&](const char* cmd, net::DataObjectPtr p = nullptr) {
    auto t = server->Send(cmd, p, record);
    ASSERT_NE(t, nullptr);
    tasks.push_back(t);
  };
  send("echo");
  send("delay", Params({{"ms", 200}}));
  send("silence");
  ASSERT_TRUE(Pump([&] { return !outcomes.empty(); }));  // the echo has come back

  ASSERT_EQ(devserver_.Stop(SIGKILL), -SIGKILL);
  for (int i = 0; i < 3; ++i) {
    send("echo");
    Pump([] { return false; }, 0.05);
  }
  StartServer(ports);
  send("echo");
  send("delay", Params({{"ms", 100}}));

  // Real time for the reconnect, session time for the time-outs: slow enough that
  // the client's own resume (real seconds) beats the time-outs.
  EXPECT_TRUE(test::PollUntil([&] { return outcomes.size() >= tasks.size(); }, [&] { Advance(0.02, 0.02); },
                              {.seconds = 20, .pause = std::chrono::milliseconds(5)}));
  ASSERT_EQ(outcomes.size(), tasks.size());
  for (const auto& t : tasks) {
    ASSERT_EQ(outcomes[t->sn].size(), 1u) << t->sn;
    EXPECT_TRUE(t->isDone());
  }
  EXPECT_EQ(outcomes[tasks[0]->sn][0], "reply");
  // Silence is never answered, and the restarted server cannot tell whether the dead
  // one took it: it is not sent again.
  EXPECT_EQ(outcomes[tasks[2]->sn][0], "unknown");
  // No reply reached the hook twice either.
  std::map<int32_t, int> replies;
  for (const auto& e : server->events) {
    if (e.tsn > 0) {
      EXPECT_EQ(++replies[e.tsn], 1) << e.tsn;
    }
  }
  // The session is live again afterwards.
  int32_t code = -1;
  ASSERT_TRUE(PumpWithTime([&] { return Is(Status::Logined); }));
  server->Send("echo", nullptr, SvrCallback([&](SvrTask& t) { code = t.Code(); }));
  ASSERT_TRUE(Pump([&] { return code == 0; }));
}

// Ten thousand requests in flight when the server dies (some answered, some written
// and unanswered, some still queued) and more made while it is down: each ends exactly
// once, and no reply reaches the hook twice.
TEST_F(SessionTest, PipelinedRequestsAcrossARestartEachEndOnce) {
  constexpr int kBefore = 6'000, kAfter = 4'000;
  StartServer();
  const auto ports = Ports();
  ASSERT_TRUE(LogIn());
  std::map<int32_t, int> ends;
  int replies = 0;
  auto record = SvrCallback([&](SvrTask& t) {
    ++ends[t.sn];
    replies += !t.isTimeOut() && t.Success();
  });
  std::vector<SvrTaskPtr> tasks;
  auto send = [&](int n) {
    auto t = server->Send("echo", Params({{"n", n}}), record);
    ASSERT_NE(t, nullptr);
    tasks.push_back(t);
  };
  for (int n = 0; n < kBefore; ++n) send(n);
  ASSERT_TRUE(Pump([&] { return replies > 0; }));  // the pipeline is flowing
  ASSERT_EQ(devserver_.Stop(SIGKILL), -SIGKILL);
  for (int n = kBefore; n < kBefore + kAfter; ++n) send(n);
  StartServer(ports);

  EXPECT_TRUE(test::PollUntil([&] { return ends.size() >= tasks.size(); }, [&] { Advance(0.02, 0.02); },
                              {.seconds = 20, .pause = std::chrono::milliseconds(1)}));
  ASSERT_EQ(ends.size(), tasks.size());
  for (const auto& t : tasks) {
    ASSERT_EQ(ends[t->sn], 1) << t->sn;
    EXPECT_TRUE(t->isDone());
  }
  std::map<int32_t, int> seen;
  for (const auto& e : server->events) {
    if (e.tsn > 0) {
      ASSERT_EQ(++seen[e.tsn], 1) << e.tsn;
    }
  }
  EXPECT_GT(replies, 0);
  EXPECT_EQ(server->TaskCount(), 0);
}

// The devserver drops every connection while a stream of requests is on its way, much
// of it written and not yet read: the resume's count tells which it did not read, and
// only those go out again. No request is lost, none reaches its handler twice.
TEST_F(SessionTest, ADropMidStreamLosesAndDoublesNoRequest) {
  temp_.Write("lua/tally.lua", R"(
    local seen = {}
    devserver.on('tally', function(cmd, p) seen[p.k] = (seen[p.k] or 0) + 1 end)
    devserver.on('seen', function(cmd, p)
      local distinct, doubled = 0, 0
      for _, n in pairs(seen) do
        distinct = distinct + 1
        if n > 1 then doubled = doubled + 1 end
      end
      seen = {}
      return {distinct = distinct, doubled = doubled}
    end)
  )");
  StartServer();
  for (net::Transport transport : {net::Transport::Stream, net::Transport::WebSocket}) {
    const char* kind = transport == net::Transport::Stream ? "tcp" : "ws";
    SCOPED_TRACE(kind);
    server->Stop(true);
    server->clientSettings.transport = transport;
    ASSERT_TRUE(LogIn(kind));
    constexpr int kRequests = 2'000;
    const std::string pad(4'000, 'p');
    for (int k = 1; k <= kRequests; ++k) {
      auto p = Params({{"k", k}});
      p->PutUtfString("pad", pad);
      server->Send("tally", p);
    }
    auto resumes = [&] {
      int n = 0;
      for (const auto& e : log.Entries()) n += e.message.find(": connection resume!") != std::string::npos;
      return n;
    };
    const int before = resumes();
    ASSERT_EQ(devserver_.Control("drop").substr(0, 2), "ok");
    ASSERT_TRUE(Pump([&] { return resumes() > before; }));
    net::DataObjectPtr counts;
    server->Send("seen", nullptr, SvrCallback([&](SvrTask& t) { counts = t.DataObj(); }));
    ASSERT_TRUE(Pump([&] { return counts != nullptr; }));
    EXPECT_EQ(counts->GetInt("distinct"), kRequests) << "lost";
    EXPECT_EQ(counts->GetInt("doubled"), 0);
    EXPECT_EQ(server->logins, 1);  // resumed, never logged in again
    server->logins = 0;
  }
}

// Sessions set to TLS log in over it; a login without TLS says so once per session,
// also when the session logs in again.
TEST_F(SessionTest, OnlyALoginWithoutTlsWarnsAndOnlyOnce) {
  net::TestCertificate certificate;
  StartServer({}, &certificate);
  auto warnings = [&] {
    int n = 0;
    for (const auto& e : log.Entries())
      n += e.type == engine::LogType::Warning && e.message.find(": the login goes to the server without TLS") !=
                                                     std::string::npos;
    return n;
  };
  server->clientSettings.tls = true;
  server->clientSettings.caFile = certificate.certificate;
  ASSERT_TRUE(LogIn("tls"));
  int32_t code = -1;
  server->Send("echo", nullptr, SvrCallback([&](SvrTask& t) { code = t.Code(); }));
  ASSERT_TRUE(Pump([&] { return code == 0; }));
  EXPECT_EQ(warnings(), 0);

  server->Stop(true);
  server->clientSettings.tls = false;
  ASSERT_TRUE(LogIn());
  ASSERT_EQ(devserver_.Control("kick alice 5").substr(0, 2), "ok");  // unknown: logs in again
  ASSERT_TRUE(PumpWithTime([&] { return server->logins == 3; }));
  EXPECT_EQ(warnings(), 1);
}

// A server restarted without its sessions refuses the resume: the requests made while
// the socket client reconnected come back and go out after the new login, oldest
// first and ahead of one made after the loss, and their tasks end by their replies.
// The session learns of the loss from the socket client's event, or first from a
// send that finds the connection gone and reconnects at once.
TEST_F(SessionTest, RequestsHeldForARefusedResumeGoOutAfterTheNewLogin) {
  for (bool eventFirst : {true, false}) {
    SCOPED_TRACE(eventFirst ? "the loss event first" : "a send first");
    StartServer();
    const auto ports = Ports();
    server->Stop(true);
    server->logins = 0;
    server->clientSettings.reconnectRetrySeconds = 0.05;
    server->set_RequestTimeout(60);  // time-outs far off, so only a lost request fails here
    ASSERT_TRUE(LogIn());
    Advance(server->ConnectDeltaTime() + 0.5);  // the next connect is not held back
    std::vector<int> replies;
    int timeouts = 0;
    auto record = SvrCallback([&](SvrTask& t) {
      if (t.isTimeOut()) ++timeouts;
      else if (t.Success()) replies.push_back(t.DataObj()->GetInt("n").value_or(-1));
    });
    ASSERT_EQ(devserver_.Stop(SIGKILL), -SIGKILL);
    std::filesystem::remove(dir_ / "sessions.json");
    ASSERT_TRUE(Pump([&] { return server->client() && server->client()->IsReconnecting(); }));
    for (int n : {1, 2}) ASSERT_NE(server->Send("echo", Params({{"n", n}}), record), nullptr);
    StartServer(ports);
    if (eventFirst) {
      ASSERT_TRUE(Pump([&] { return Is(Status::ReadyToConnect); }));
    } else {
      net::Client* client = server->client();
      ASSERT_TRUE(test::PollUntil([&] { return !client->IsConnected(); }));
    }
    ASSERT_NE(server->Send("echo", Params({{"n", 3}}), record), nullptr);
    ASSERT_TRUE(PumpWithTime([&] { return replies.size() + timeouts == 3; }));
    EXPECT_EQ(replies, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(timeouts, 0);
    EXPECT_EQ(server->logins, 2);
    EXPECT_EQ(server->TaskCount(), 0);
    devserver_.Stop(SIGTERM);
  }
}

}  // namespace
}  // namespace orlith::testing
