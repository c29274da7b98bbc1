// Server without a network: settings, versions, payload texts, log masking, the
// task table and its clear, the progress hub.
#include "session/server.h"

#include <gtest/gtest.h>

#include "util/security/scramble_step.h"
#include "session/progress_hub.h"
#include "platform/engine/transform.h"
#include "tests/session/session_fixture.h"
#include "util/security/encryption.h"

namespace orlith {
namespace {

using testing::RecordingServer;
using Status = Server::Status;

// Each test gets its own Player and RecordingServer. The server is added in SetUp, when the
// members are already built, so the Player that components need exists by then. It starts
// unconfigured, and a test that wants a session calls Configure itself.
class ServerOffline : public ::testing::Test {
 protected:
  void SetUp() override { server = engine::GameObject::Create("s")->AddComponent<RecordingServer>(); }
  // Declared first so that it is destroyed last, after the log capture and the server reference.
  engine::Player player;
  engine::LogCapture log;
  engine::Ref<RecordingServer> server;
};

// A value below the floor is raised to it rather than refused, and one at or above it is kept. For
// RequestTimeout the floor is 3, so 2 gives 3, 3 stays 3 and 4 stays 4.
TEST_F(ServerOffline, SettersClampToTheirFloors) {
  struct Case {
    void (Server::*set)(int32_t);
    int32_t (Server::*get)() const;
    int32_t in, out;
  };
  // Pairing each setter with its getter as member pointers lets one loop check them all; a new
  // clamped setting needs only new rows.
  const Case cases[] = {
      {&Server::set_ReconnectCount, &Server::ReconnectCount, 0, 1},
      {&Server::set_ReconnectCount, &Server::ReconnectCount, 1, 1},
      {&Server::set_ReconnectCount, &Server::ReconnectCount, 2, 2},
      {&Server::set_ConnectDeltaTime, &Server::ConnectDeltaTime, -5, 1},
      {&Server::set_RequestTimeout, &Server::RequestTimeout, 2, 3},
      {&Server::set_RequestTimeout, &Server::RequestTimeout, 3, 3},
      {&Server::set_RequestTimeout, &Server::RequestTimeout, 4, 4},
      {&Server::set_EmergencyInterval, &Server::EmergencyInterval, 0, 3},
      {&Server::set_EmergencyCount, &Server::EmergencyCount, 0, 2},
      {&Server::set_EmergencyCount, &Server::EmergencyCount, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    ((*server).*c.set)(c.in);
    EXPECT_EQ(((*server).*c.get)(), c.out);
  }
  // An empty heartbeat command falls back to "hb" instead of being stored.
  server->set_CmdHeartBeat("");
  EXPECT_EQ(server->CmdHeartBeat(), "hb");
  server->set_CmdHeartBeat("beat");
  EXPECT_EQ(server->CmdHeartBeat(), "beat");
}

TEST_F(ServerOffline, ParsesVersions) {
  // Three parts pack as major * 10000 + minor * 100 + patch, so "1.2.3" is 10203. A part stops at
  // 99 ("1.100.0" is 19900), a missing or non-numeric part counts as 0, a fourth is ignored, and a
  // total of 0 is raised to 1, as for "".
  const std::pair<const char*, int32_t> cases[] = {
      {"1.2.3", 10203}, {"1.100.0", 19900}, {"", 1}, {"0.0.1", 1}, {"2", 20000},
      {"1.x.3", 10003}, {"3.4", 30400},    {"0.0.2", 2}, {"1.2.3.4", 10203},
  };
  for (auto [text, version] : cases) EXPECT_EQ(Server::ParseVer(text), version) << text;
}

TEST_F(ServerOffline, ConfigValidityAndComparison) {
  // 254 is the highest port still refused and 255 the lowest accepted; an empty host or zone is
  // invalid whatever the port.
  Server::Config a{"h", 254, "z"};
  EXPECT_TRUE(a.Invalid());
  a.port = 255;
  EXPECT_FALSE(a.Invalid());
  EXPECT_TRUE((Server::Config{"", 9000, "z"}.Invalid()));
  EXPECT_TRUE((Server::Config{"h", 9000, ""}.Invalid()));
  // Differs from a only in the three trailing settings, and still compares equal: host, port and
  // zone decide. A null side compares as different.
  Server::Config b{"h", 255, "z", 5, true, true};
  EXPECT_TRUE(Server::Config::Compare(&a, &b));
  EXPECT_FALSE(Server::Config::Compare(&a, nullptr));
  b.zone = "y";
  EXPECT_FALSE(Server::Config::Compare(&a, &b));
}

// Session time is the Player's real-time clock, as for timers: frames move it, the
// wall clock alone does not, so a client stepping fixed deltas keeps its time-outs.
TEST_F(ServerOffline, SessionTimeIsTheFrameClock) {
  engine::ManualTicks ticks;
  engine::ScopedTickSource wall(ticks);
  const float start = Server::RunTime();
  ticks.Advance(100 * engine::kTicksPerSecond);
  EXPECT_EQ(Server::RunTime(), start);
  // 50 frames of 0.02 s make 1 s; the tolerance below absorbs the rounding of the summed floats.
  for (int i = 0; i < 50; ++i) player.Step(0.02f);
  EXPECT_NEAR(Server::RunTime() - start, 1.0, 1e-4);

  SvrTask task(1, SvrCallback([](SvrTask&) {}));
  task.Start(3);
  // 149 frames of 0.02 s reach 2.98 s, just short of the 3 s limit. The last step of 0.05 s goes
  // to 3.03 s, clear of rounding at the boundary.
  for (int i = 0; i < 149; ++i) player.Step(0.02f);
  EXPECT_FALSE(task.CheckTimeOut());
  player.Step(0.05f);
  EXPECT_TRUE(task.CheckTimeOut());
}

// The client application's TLS choice reaches every session made after it.
TEST_F(ServerOffline, NewSessionsStartWithTheDefaultClientSettings) {
  const net::ClientSettings saved = Server::DefaultClientSettings();
  net::ClientSettings tls = saved;
  tls.tls = true;
  tls.caFile = "ca.pem";
  Server::SetDefaultClientSettings(tls);
  auto later = engine::GameObject::Create("later")->AddComponent<RecordingServer>();
  // The default is static, so it is put back at once to keep it from reaching other tests. This
  // also shows that the later server keeps the settings it was made with.
  Server::SetDefaultClientSettings(saved);
  EXPECT_TRUE(later->clientSettings.tls);
  EXPECT_EQ(later->clientSettings.caFile, "ca.pem");
  EXPECT_FALSE(server->clientSettings.tls);  // made before
}

TEST_F(ServerOffline, StartupNeedsAValidConfigurationAndSettingsNeedOne) {
  server->Startup();
  EXPECT_TRUE(log.Contains(engine::LogType::Error, ": you must Configure LuaServer before startup"));
  EXPECT_EQ(server->Stat(), Status::Stop);
  // Without a configuration there is nothing to read or change, so both the getter and the setter
  // throw.
  EXPECT_THROW(server->Compress(), std::logic_error);
  EXPECT_THROW(server->set_Encrypt(true), std::logic_error);
  // Having called Configure is not enough: port 254 is invalid, so Startup leaves the session
  // stopped.
  server->Configure("127.0.0.1", 254, "game", 0, false, false);
  server->Startup();
  EXPECT_EQ(server->Stat(), Status::Stop);
  server->Configure("127.0.0.1", 9000, "game", 300, true, false);
  EXPECT_EQ(server->Compress(), 300);
  EXPECT_TRUE(server->Encrypt());
}

TEST_F(ServerOffline, RequestsAreRefusedUnlessStartedOrStarting) {
  auto cb = SvrCallback([](SvrTask&) {});
  EXPECT_EQ(server->Send("a", nullptr, cb), nullptr);
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, " want send data, but not started!"));
  server->Configure("127.0.0.1", 9000, "game", 0, false, false);
  server->Startup();
  EXPECT_NE(server->Send("a", nullptr, cb), nullptr);  // queued until login
  // An empty command is refused even while the session is starting.
  EXPECT_EQ(server->Send("", nullptr, cb), nullptr);
  // The session counts as stopped straight away, so the next Send is refused although the stop is
  // still pending.
  server->Stop(false);
  EXPECT_TRUE(server->IsStop());
  EXPECT_EQ(server->Send("b", nullptr, cb), nullptr);
  server->Startup();  // cancels the pending stop
  EXPECT_FALSE(server->IsStop());
}

// The mended fault: a native task whose request never left the queue still hears 256.
TEST_F(ServerOffline, ClearingTasksCallsEveryNativeCallbackWith256) {
  // No frame is stepped in this test, so the login makes no progress and the requests stay queued
  // until Close.
  server->Configure("127.0.0.1", 9000, "game", 0, false, false);
  server->Startup();
  // Counts calls by serial: the size shows that no task was missed, each count that none was
  // called twice.
  std::map<int32_t, int> calls;
  std::vector<SvrTaskPtr> tasks;
  // More than the first bucket count, so the table grows on the way.
  for (int i = 0; i < 100; ++i) {
    auto task = server->Send("cmd" + std::to_string(i), nullptr, SvrCallback([&](SvrTask& t) {
                               ++calls[t.sn];
                               EXPECT_EQ(t.Code(), SvrTask::kClearedCode);
                             }));
    ASSERT_NE(task, nullptr);
    // Serials start at 1 and rise by one, which is why serial 57 is found at index 56 below.
    EXPECT_EQ(task->sn, i + 1);
    tasks.push_back(task);
  }
  EXPECT_EQ(server->TaskCount(), 100);
  EXPECT_EQ(server->GetTask(57), tasks[56]);
  server->Close(true);
  EXPECT_EQ(server->TaskCount(), 0);
  EXPECT_EQ(calls.size(), 100u);
  for (auto [sn, n] : calls) EXPECT_EQ(n, 1) << sn;
  // A cleared task is finished but is neither a success nor a time-out, so callers must tell it by
  // its code.
  for (const auto& t : tasks) {
    EXPECT_TRUE(t->isDone());
    EXPECT_FALSE(t->Success());
    EXPECT_FALSE(t->isTimeOut());
  }
  server->Close(true);  // nothing left to call twice
  for (auto [sn, n] : calls) EXPECT_EQ(n, 1) << sn;
  EXPECT_EQ(server->CurTaskSn(), 100);  // serials are never reused
}

TEST_F(ServerOffline, ACallbackThatSendsDuringTheClearGetsAFreshTask) {
  server->Configure("127.0.0.1", 9000, "game", 0, false, false);
  server->Startup();
  SvrTaskPtr second;
  // The callback runs inside the clear that Logout starts. The task it sends must survive that
  // clear, neither completed nor dropped with the old ones, so exactly one task remains.
  server->Send("a", nullptr, SvrCallback([&](SvrTask&) { second = server->Send("b", nullptr, SvrCallback([](SvrTask&) {})); }));
  server->Logout();
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(second->isDone());
  EXPECT_EQ(server->TaskCount(), 1);
}

TEST(SvrTaskTest, CompletesOnceAndGuardsItsCallback) {
  engine::Player player;
  engine::LogCapture log;
  // 0 is not a valid serial.
  EXPECT_THROW(SvrTask(0, {}), std::invalid_argument);
  int calls = 0;
  SvrTask task(3, SvrCallback([&](SvrTask&) { ++calls; }));
  task.Complete(0, {}, nullptr);  // not started: not completed
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(task.isDone());
  task.Start(10);
  // The first completion wins: code 7 stays, and neither the later Complete nor Clear calls the
  // callback again.
  task.Complete(7, {}, nullptr);
  task.Complete(0, {}, nullptr);
  task.Clear();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(task.Code(), 7);
  EXPECT_FALSE(task.Success());

  SvrTask throwing(4, SvrCallback([](SvrTask&) { throw std::runtime_error("boom"); }));
  // Clear reaches the callback of a task that was never started, unlike Complete above. The
  // exception is caught and logged with the serial, so it does not escape to the caller.
  throwing.Clear();
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "任务[4]执行失败,错误信息如下:\nboom"));
  SvrTask none(5, {});
  none.Clear();
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "任务[5]执行失败,任务回调不可用"));
}

TEST(ServerPayload, PutCreateAndGet) {
  engine::LogCapture log;
  auto obj = net::DataObject::Make();
  // Empty text is stored as the plain string ";", even with the last two arguments set.
  Server::DataObjectPutData(*obj, "", 1, true);
  EXPECT_EQ(*obj->GetUtfString("dat"), ";");
  engine::Player player;
  auto server = engine::GameObject::Create("s")->AddComponent<RecordingServer>();
  auto made = server->CreateDataObject("A", "");
  EXPECT_EQ(*made->GetUtfString("func"), "A");
  EXPECT_EQ(*made->GetUtfString("dat"), "();");

  using zorv::security::Encryption;
  const std::string text = "hello(1,2);";
  // Builds a payload as the reader may meet it: 1 is compressed, 2 encrypted, 3 compressed with
  // EN_SKIP as the offset argument, and anything else plain bytes.
  auto packed = [&](int32_t p) {
    auto o = net::DataObject::Make();
    std::vector<uint8_t> bytes;
    if (p == 1) bytes = Encryption::Compress(text, 0, 1);
    else if (p == 3) bytes = Encryption::Compress(text, zorv::security::EN_SKIP, 1);
    else bytes.assign(text.begin(), text.end());
    if (p == 2) Encryption::Encrypt(bytes);
    o->PutByteArray("dat", bytes);
    // -1 leaves the key out, so a payload without "p" must read as plain.
    if (p >= 0) o->PutInt("p", p);
    return o;
  };
  for (int32_t p : {-1, 0, 1, 2, 3}) {
    SCOPED_TRACE(p);
    EXPECT_EQ(Server::DataObjectGetData(*packed(p)), text);
  }
  auto broken = net::DataObject::Make();
  // Four bytes marked as compressed that do not decompress: the result is nullopt plus a logged
  // error, not an exception.
  broken->PutByteArray("dat", {1, 2, 3, 4});
  broken->PutInt("p", 1);
  EXPECT_EQ(Server::DataObjectGetData(*broken), std::nullopt);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "does not unpack"));
  EXPECT_EQ(Server::DataObjectGetData(*net::DataObject::Make()), std::nullopt);
  auto number = net::DataObject::Make();
  // A numeric "dat" comes back as its decimal text.
  number->PutInt("dat", 42);
  EXPECT_EQ(Server::DataObjectGetData(*number), "42");
}

TEST(ServerMasking, SecretsNeverReachTheDump) {
  auto o = net::DataObject::Make();
  o->PutUtfString("uid", "alice");
  o->PutUtfString("Password", "hunter2");
  o->PutUtfString("authToken", "tok-1");
  o->PutUtfString("sessionId", "sess-1");
  o->PutUtfString("sign", "sig-1");
  // A number under a secret key must be masked as well as a string.
  o->PutLong("apiKey", 123456789);
  // Puts a secret two levels down, in an object within an array, so masking has to recurse.
  auto inner = net::DataObject::Make();
  inner->PutUtfString("token", "tok-2");
  auto arr = net::DataArray::Make();
  arr->AddDataObject(inner);
  o->PutDataArray("list", arr);
  const std::string dump = Server::MaskedDump(o.get());
  for (const char* secret : {"hunter2", "tok-1", "sess-1", "sig-1", "123456789", "tok-2"})
    EXPECT_EQ(dump.find(secret), std::string::npos) << secret;
  // Ordinary fields stay readable; without this check an empty dump would pass.
  EXPECT_NE(dump.find("alice"), std::string::npos);
  EXPECT_EQ(Server::MaskedDump(o.get(), true).find("alice"), std::string::npos);
  EXPECT_EQ(Server::MaskedDump(nullptr), "null");
}

// --- progress hub ---------------------------------------------------------------------

class FakeProgress : public engine::ScriptBehaviour, public IProgress {
  ENGINE_SCRIPT(FakeProgress, engine::ScriptBehaviour)
 public:
  float value = 0;
  bool done = false;
  bool timedOut = false;
  std::string msg;
  float process() const override { return value; }
  bool isDone() const override { return done; }
  bool isTimeOut() const override { return timedOut; }
  std::string processMsg() const override { return msg; }
  void set_processMsg(std::string m) override { msg = std::move(m); }
};
ENGINE_DEFINE_TYPE(FakeProgress, "Test.Session.FakeProgress", "Test.Session")

TEST(ProgressHubTest, CountsMissingAndDoneSourcesAsDone) {
  engine::Player player;
  engine::LogCapture log;
  auto root = engine::GameObject::Create("hub");
  auto hub = root->AddComponent<ProgressHub>();
  float p = 0;
  // A hub with no sources is done, at progress 1.
  EXPECT_TRUE(hub->DoneAndProcess(p));
  EXPECT_EQ(p, 1);
  EXPECT_TRUE(hub->isDone());

  std::vector<engine::Ref<FakeProgress>> sources;
  for (int i = 0; i < 3; ++i) {
    auto child = engine::GameObject::Create("c" + std::to_string(i));
    // Parenting comes before joining, since the hub refuses a source that is not its child.
    child->transform()->SetParent(root->transform());
    sources.push_back(child->AddComponent<FakeProgress>());
    hub->OnProgressJoin(sources.back().Get());
  }
  hub->OnProgressJoin(sources[0].Get());  // listed once
  EXPECT_EQ(hub->mBehaviour.size(), 3u);
  sources[0]->done = true;
  sources[1]->value = 0.5f;
  sources[1]->msg = "loading";
  // Destroyed without leaving: its entry stays in the list and counts as done.
  sources[2]->gameObject()->DestroyImmediate();
  EXPECT_FALSE(hub->DoneAndProcess(p));
  // The done source counts as 1 although its value is 0, and so does the destroyed one: 2.5 / 3 is
  // about 0.83.
  EXPECT_FLOAT_EQ(p, (1 + 0.5f + 1) / 3);
  EXPECT_FALSE(hub->isDone());
  EXPECT_EQ(hub->processMsg(), "loading");
  // One timed-out source is enough to time out the hub.
  sources[1]->timedOut = true;
  EXPECT_TRUE(hub->isTimeOut());
  // Done outranks the value: this source still reports 0.5 but now counts as 1, and its message is
  // no longer shown.
  sources[1]->done = true;
  EXPECT_TRUE(hub->DoneAndProcess(p));
  EXPECT_EQ(p, 1);
  EXPECT_TRUE(hub->isDone());
  EXPECT_EQ(hub->processMsg(), "");

  auto stranger = engine::GameObject::Create("x")->AddComponent<FakeProgress>();
  hub->OnProgressJoin(stranger.Get());
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "OnProgressJoin, arg pro must be child of this"));
  EXPECT_FALSE(hub->ContainsProgress(stranger.Get()));
  EXPECT_TRUE(hub->ContainsProgress(sources[1].Get()));
  // Leaving removes the entry, so the list drops to two: the second source and the destroyed one.
  hub->OnProgressLeave(sources[0].Get());
  EXPECT_EQ(hub->mBehaviour.size(), 2u);
  EXPECT_FALSE(hub->ContainsProgress(sources[0].Get()));
  // A new source takes the slot of the destroyed one.
  auto late = engine::GameObject::Create("late");
  late->transform()->SetParent(root->transform());
  hub->OnProgressJoin(late->AddComponent<FakeProgress>().Get());
  EXPECT_EQ(hub->mBehaviour.size(), 2u);
}

}  // namespace
}  // namespace orlith
