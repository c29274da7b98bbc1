// tests/session/session_fixture.h
#pragma once
// A Server with recording hooks, on a Player with the wall clock held still, against
// the devserver binary started as a child process on free loopback ports. Session
// time is the frame clock and moves only through Advance; real I/O is awaited by
// Pump, a bounded poll.

#include <fmt/core.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "session/server.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/ticks.h"
#include "tests/support/test_certificate.h"
#include "tests/support/devserver_process.h"
#include "tests/support/poll.h"
#include "tests/support/temp_dir.h"

namespace orlith::testing {

class RecordingServer : public Server {
  ENGINE_SCRIPT(RecordingServer, Server)

 public:
  struct Event {
    int32_t tsn;
    int32_t ret;
    std::string func;
    net::DataObjectPtr obj;
  };

  // Login parameters; none holds the session in Login.
  net::DataObjectPtr loginData;
  std::vector<std::string> disconnects;
  std::vector<std::pair<int32_t, std::string>> errors;
  int logins = 0;
  std::vector<Event> events;
  std::vector<float> beats;  // RunTime of each heartbeat
  std::function<void(const Event&)> onEvent;

  void OnDisconnect(const std::string& reason) override { disconnects.push_back(reason); }
  void OnError(int32_t code, const std::string& msg) override { errors.emplace_back(code, msg); }
  net::DataObjectPtr GetLoginData() override { return loginData; }
  void OnLoginSuccess(const net::DataObjectPtr&) override { ++logins; }
  net::DataObjectPtr GetHeartBeatData() override {
    beats.push_back(RunTime());
    return nullptr;
  }
  engine::Value OnGameEvent(int32_t tsn, int32_t ret, const std::string& func,
                            const net::DataObjectPtr& obj) override {
    events.push_back({tsn, ret, func, obj});
    if (onEvent) onEvent(events.back());
    return {};
  }
};

// Login parameters naming the devserver user.
inline net::DataObjectPtr UserParams(const std::string& uid = "alice") {
  auto p = net::DataObject::Make();
  p->PutUtfString("uid", uid);
  return p;
}

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_.Write("lua/test.lua", R"(
      devserver.on('notify', function(cmd, p, user)
        devserver.push(user.name, 'note', {text = 'pushed'})
        return {ok = true}
      end)
      -- Replies whose "tid" or "ret" is no 32-bit integer.
      devserver.on('badret_text', function(cmd, p) return {ret = 'oops'} end)
      devserver.on('badret_long', function(cmd, p) return {ret = 2^40} end)
      devserver.on('badret_double', function(cmd, p) return {ret = 1.5} end)
      devserver.on('badtid_text', function(cmd, p) return {tid = tostring(p.tid)} end)
      devserver.on('badtid_fraction', function(cmd, p) return {tid = p.tid + 0.5} end)
    )");
    auto go = engine::GameObject::Create("session");
    server = go->AddComponent<RecordingServer>();
    server->loginData = UserParams();
  }
  void TearDown() override {
    if (server.Live()) server->Close(true);
    if (devserver_.Running()) devserver_.Stop(SIGTERM);
  }

  // Starts the devserver; `ports` fixes the ports of a restart. With a certificate
  // it also listens for the stream transport over TLS ("tls").
  void StartServer(const std::map<std::string, uint16_t>& ports = {}, const net::TestCertificate* tls = nullptr) {
    auto port = [&](const char* kind) {
      auto it = ports.find(kind);
      return it == ports.end() ? 0 : it->second;
    };
    std::string withTls;
    if (tls) {
      withTls = fmt::format(R"("tls": {{"certificate": "{}", "privateKey": "{}"}},)", tls->certificate, tls->key);
    }
    std::string config = fmt::format(
        R"({{"listen": {{"tcp": {}, "ws": {}, "udp": {}{}}}, {}
            "handlers": "lua",
            "sessions": {{"graceSeconds": 30, "file": "sessions.json"}},
            "zones": [{{"name": "game", "userKey": "uid",
                        "rules": [{{"params": {{"ver": 0}}, "refuse": 3, "message": "update the client"}}]}}]}})",
        port("tcp"), port("ws"), port("udp"), tls ? fmt::format(R"(, "tls": {})", port("tls")) : "", withTls);
    temp_.Write("devserver.json", config);
    std::string error;
    ASSERT_TRUE(devserver_.Start(dir_ / "devserver.json", tls ? 4 : 3, error)) << error;
  }
  std::map<std::string, uint16_t> Ports() const {
    return {{"tcp", devserver_.Port("tcp")}, {"ws", devserver_.Port("ws")}, {"udp", devserver_.Port("udp")}};
  }

  void Configure(const std::string& kind = "tcp", int32_t compress = 0, bool encrypt = false, bool debug = false) {
    server->Configure("127.0.0.1", devserver_.Port(kind), "game", compress, encrypt, debug);
  }

  // Frames with real I/O in between, session time standing still.
  bool Pump(const std::function<bool()>& done, double seconds = 5) {
    return test::PollUntil(done, [&] { player.Step(0); }, {.seconds = seconds});
  }
  // Moves session time in frames of `dt`: the session runs on the frame clock, and
  // the wall clock stands still.
  void Advance(double seconds, double dt = 0.25) {
    for (double t = 0; t < seconds - 1e-9; t += dt) player.Step(static_cast<float>(dt));
  }
  // Real I/O with session time moving too (`dt` per poll): reconnects wait out the
  // connect pacing.
  bool PumpWithTime(const std::function<bool()>& done, double seconds = 10, double dt = 0.25) {
    auto pumped = [&] { return Pump(done, 0.01); };
    return pumped() || test::PollUntil(pumped, [&] { Advance(dt, dt); }, {.seconds = seconds, .pause = {}});
  }
  bool Is(Server::Status s) const { return server->Stat() == s; }

  // Starts the session and waits for the login's answer: true once logged in, false
  // as soon as the login is refused (or after the time bound).
  bool LogIn(const std::string& kind = "tcp", int32_t compress = 0, bool encrypt = false, bool debug = false) {
    Configure(kind, compress, encrypt, debug);
    server->Startup();
    auto answered = [&] { return Is(Server::Status::Logined) || Is(Server::Status::LoginFailed); };
    // The login's deadline runs in session time: while the login is out, 0.25 s of it
    // per 50 ms of wall time leaves a loaded machine's devserver two seconds to answer.
    auto pumped = [&] { return Pump(answered, Is(Server::Status::Login) ? 0.05 : 0.01); };
    return (pumped() || test::PollUntil(pumped, [&] { Advance(0.25); }, {.seconds = 10, .pause = {}})) &&
           Is(Server::Status::Logined);
  }

  // A Player first: components need it. The wall clock is held still, so a session
  // time read from it would never move.
  engine::Player player;
  engine::ManualTicks ticks{engine::RealTicks().WallTicks(), engine::RealTicks().MonotonicTicks()};
  engine::ScopedTickSource tickScope{ticks};
  engine::LogCapture log;
  engine::Ref<RecordingServer> server;
  test::TempDir temp_{"session"};  // before devserver_, so removed after the server has stopped
  const std::filesystem::path dir_ = temp_.root();
  devserver::testing::DevserverProcess devserver_;
};

}  // namespace orlith::testing
