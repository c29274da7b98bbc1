// 10,000 requests with replies through the script session, against the same exchange
// through the socket client alone. Both talk to an in-process devserver's echo over
// loopback TCP with every request in flight at once.
//
// Ours: a Lua script calls server:Send('echo', {func, dat}, callback) 10,000 times;
// each call asks the session table for a serial, converts the table, sends; each
// reply reaches the table's OnGameEvent, which finds and calls the callback. Frames
// are stepped until every callback has run.
// Anchor: C++ builds the same data object (tid, func, dat) per request, sends it
// with net::Client::SendExtension and counts replies in its listener.
// Ours reports "ratio_to_socket_client", its requests/s over the anchor's run just before
// it. count_instructions.sh gives the steadier figure on a shared machine: main-thread
// instructions per request, sending and reply delivery, counted by callgrind.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

#include "apps/devserver/config.h"
#include "apps/devserver/server.h"
#include "session/lua/lua_server_lua.h"
#include "session/lua_server.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/net/client.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"
#include "platform/script/state.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRequests = 10000;
// Generous: count_instructions.sh runs the whole exchange under callgrind, many times slower.
constexpr auto kLoginLimit = std::chrono::seconds(60);
constexpr auto kRepliesLimit = std::chrono::seconds(300);

std::unique_ptr<orlith::devserver::GameServer> StartDevserver() {
  engine::Log::SetConsoleLevel(engine::Log::Level::Error);
  orlith::devserver::ConfigResult config = orlith::devserver::ParseConfig(
      R"({"listen": {"tcp": 0}, "zones": [{"name": "game"}], "limits": {"maxQueuedBytes": 67108864}})", ".");
  if (!config.config) throw std::runtime_error(config.error);
  auto server = std::make_unique<orlith::devserver::GameServer>(*config.config, [](const std::string&) {});
  std::string error;
  if (!server->Start(error)) throw std::runtime_error(error);
  return server;
}

constexpr const char* kScript = R"(
  session = { serial = 0, callbacks = {}, done = 0 }
  function session:GetLoginData() return LuaServer.Table2So({ uid = "bench" }) end
  function session:OnLogin() end
  function session:OnTaskAdd(cmd, func, callback)
    local serial = self.serial + 1
    self.serial = serial
    self.callbacks[serial] = callback
    return serial
  end
  function session:OnTaskStart(tsn) end
  function session:OnGameEvent(tsn, ret, cmd, dat, obj)
    local cb = self.callbacks[tsn]
    if cb then self.callbacks[tsn] = nil; cb(ret, dat) end
  end
  local function onReply(ret, dat) session.done = session.done + 1 end
  function Burst(n)
    for i = 1, n do
      server:Send('echo', { func = 'buy', dat = '(12,3,10203,@out);' }, onReply)
    end
  end
)";

class ScriptSession {
 public:
  ScriptSession() : devserver_(StartDevserver()) {
    state_ = script::LuaState::Create();
    L_ = state_->L();
    script::Registrar r(L_);
    r.BeginModule();
    orlith::LuaServerLua::Register(L_);
    r.EndModule();
    state_->Start();
    server_ = engine::GameObject::Create("session")->AddComponent<orlith::LuaServer>();
    server_->heartBeatInterval = 0;
    server_->set_RequestTimeout(600);
    script::PushObject(L_, server_.Get());
    lua_setglobal(L_, "server");
    state_->DoString(kScript, "bench");
    state_->DoString("server.luaTable = session", "bench");
    server_->Configure("127.0.0.1", devserver_->Listeners().front().port, "game", 0, false, false);
    server_->Startup();
    auto deadline = Clock::now() + kLoginLimit;
    while (server_->Stat() != orlith::Server::Status::Logined) {
      player_.Step(0);
      if (Clock::now() > deadline) throw std::runtime_error("no login");
    }
  }
  ~ScriptSession() {
    server_->gameObject()->DestroyImmediate();
    state_->Dispose();
  }
  void Exchange(int count) {
    const double want = Done() + count;
    Issue(count);
    auto deadline = Clock::now() + kRepliesLimit;
    while (Done() < want) {
      player_.Step(0);
      if (Clock::now() > deadline) throw std::runtime_error("replies missing");
    }
  }

  // Apart, by this name, so that count_instructions.sh counts the sending alone.
  [[gnu::noinline]] void Issue(int count) {
    lua_getglobal(L_, "Burst");
    lua_pushinteger(L_, count);
    lua_call(L_, 1, 0);
  }

 private:
  double Done() {
    lua_getglobal(L_, "session");
    lua_getfield(L_, -1, "done");
    double done = lua_tonumber(L_, -1);
    lua_settop(L_, -3);
    return done;
  }

  engine::Player player_;
  std::unique_ptr<orlith::devserver::GameServer> devserver_;
  std::shared_ptr<script::LuaState> state_;
  lua_State* L_ = nullptr;
  engine::Ref<orlith::LuaServer> server_;
};

class NativeSession {
 public:
  NativeSession() : devserver_(StartDevserver()) {
    client_ = std::make_unique<net::Client>(false);
    client_->AddEventListener(net::ClientEventType::ExtensionResponse, [this](const net::ClientEvent&) { ++replies_; });
    client_->AddEventListener(net::ClientEventType::Connection, [this](const net::ClientEvent& e) {
      if (e.success) client_->Login("game", "bench", "", net::DataObject::Make());
    });
    client_->AddEventListener(net::ClientEventType::Login, [this](const net::ClientEvent&) { loggedIn_ = true; });
    client_->Connect("127.0.0.1", devserver_->Listeners().front().port);
    auto deadline = Clock::now() + kLoginLimit;
    while (!loggedIn_) {
      client_->ProcessEvents();
      if (Clock::now() > deadline) throw std::runtime_error("no login");
    }
  }
  void Exchange(int count) {
    const long want = replies_ + count;
    Issue(count);
    auto deadline = Clock::now() + kRepliesLimit;
    while (replies_ < want) {
      client_->ProcessEvents();
      if (Clock::now() > deadline) throw std::runtime_error("replies missing");
    }
  }

  [[gnu::noinline]] void Issue(int count) {
    for (int i = 0; i < count; ++i) {
      auto p = net::DataObject::Make();
      p->PutUtfString("func", "buy");
      p->PutUtfString("dat", "(12,3,10203,@out);");
      p->PutInt("tid", ++serial_);
      client_->SendExtension("echo", std::move(p));
    }
  }

 private:
  std::unique_ptr<orlith::devserver::GameServer> devserver_;
  std::unique_ptr<net::Client> client_;
  bool loggedIn_ = false;
  long replies_ = 0;
  int serial_ = 0;
};

// Requests per second of the anchor's last run, for the ratio of the run after it.
double gAnchorRate = 0;

template <class Session>
double Run(benchmark::State& state) {
  Session session;
  const auto start = Clock::now();
  for (auto _ : state) session.Exchange(kRequests);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const double requests = static_cast<double>(state.iterations()) * kRequests;
  state.SetItemsProcessed(state.iterations() * kRequests);
  state.counters["requests/s"] = benchmark::Counter(requests, benchmark::Counter::kIsRate);
  return seconds > 0 ? requests / seconds : 0;
}

void BM_Exchange_SocketClientAlone(benchmark::State& state) { gAnchorRate = Run<NativeSession>(state); }

// ratio_to_socket_client: ours over the anchor that ran just before, in requests/s.
void BM_Exchange_LuaServer(benchmark::State& state) {
  const double rate = Run<ScriptSession>(state);
  if (gAnchorRate > 0) state.counters["ratio_to_socket_client"] = rate / gAnchorRate;
}

BENCHMARK(BM_Exchange_SocketClientAlone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Exchange_LuaServer)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
