// tests/session/lua_session_fixture.h
#pragma once
// A started Lua state with the LuaServer class, a LuaServer component reachable as
// the global "server", a Player with the wall clock held still, and (when a test
// asks) the devserver binary as a child process on free loopback ports. Session time
// is the frame clock and moves only through Advance; real I/O is awaited by Pump, a
// bounded poll loop.

#include <fmt/core.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <memory>
#include <string>

#include "session/lua/lua_server_lua.h"
#include "session/lua_server.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/ticks.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"
#include "platform/script/script_error.h"
#include "platform/script/stack.h"
#include "platform/script/state.h"
#include "tests/support/devserver_process.h"
#include "tests/support/lua_state.h"
#include "tests/support/poll.h"
#include "tests/support/temp_dir.h"

namespace orlith::testing {

class LuaSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ = script::LuaState::Create();
    L = state_->L();
    script::Registrar r(L);
    r.BeginModule();
    LuaServerLua::Register(L);
    r.EndModule();
    state_->Start();
    auto go = engine::GameObject::Create("session");
    server = go->AddComponent<LuaServer>();
    script::PushObject(L, server.Get());
    lua_setglobal(L, "server");
  }
  void TearDown() override {
    if (server.Live()) server->gameObject()->DestroyImmediate();
    state_->Dispose();
    if (devserver_.Running()) devserver_.Stop(SIGTERM);
  }

  void Run(const std::string& code) { state_->DoString(code, "test"); }
  // The message of code that must fail, without the chunk's position prefix.
  std::string ErrorOf(const std::string& code) {
    std::string message = test::ScriptErrorOf(*state_, code);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\t')) message.pop_back();
    return message;
  }
  // A global of the state as text (tostring), "nil" when unset.
  std::string Global(const std::string& name) {
    script::PushDotted(L, name);
    size_t n = 0;
    lua_getglobal(L, "tostring");
    lua_pushvalue(L, -2);
    lua_call(L, 1, 1);
    const char* s = lua_tolstring(L, -1, &n);
    std::string out(s, n);
    lua_settop(L, -3);
    return out;
  }
  double Number(const std::string& name) {
    lua_getglobal(L, name.c_str());
    double d = lua_tonumber(L, -1);
    lua_settop(L, -2);
    return d;
  }

  // The devserver with the test's handlers (Lua source), on free ports.
  void StartServer(const std::string& handlers) {
    temp_.Write("lua/handlers.lua", handlers);
    temp_.Write("devserver.json", R"({"listen": {"tcp": 0}, "handlers": "lua",
        "zones": [{"name": "game", "userKey": "uid"}]})");
    std::string error;
    ASSERT_TRUE(devserver_.Start(temp_.root() / "devserver.json", 1, error)) << error;
  }
  uint16_t Port() const { return devserver_.Port("tcp"); }

  // Frames with real I/O in between, session time standing still. Exceptions that
  // hooks throw into the frame are logged by the player, as in the client.
  bool Pump(const std::function<bool()>& done, double seconds = 5) {
    return test::PollUntil(done, [&] { player.Step(0); }, {.seconds = seconds});
  }
  bool PumpLua(const std::string& condition, double seconds = 5) {
    return Pump([&] { return Eval(condition); }, seconds);
  }
  bool Eval(const std::string& condition) {
    Run("__cond = (" + condition + ") and true or false");
    return Global("__cond") == "true";
  }
  // Session time is the frame clock; the wall clock stands still.
  void Advance(double seconds, double dt = 0.25) {
    for (double t = 0; t < seconds - 1e-9; t += dt) player.Step(static_cast<float>(dt));
  }

  engine::Player player;
  engine::ManualTicks ticks{engine::RealTicks().WallTicks(), engine::RealTicks().MonotonicTicks()};
  engine::ScopedTickSource tickScope{ticks};
  engine::LogCapture log;
  std::shared_ptr<script::LuaState> state_;
  lua_State* L = nullptr;
  engine::Ref<LuaServer> server;
  test::TempDir temp_{"luasession"};  // before devserver_, so removed after the server has stopped
  devserver::testing::DevserverProcess devserver_;
};

// A session table for the tests: login with uid, serials for callbacks, every event
// recorded in `events` ({tsn, ret, cmd, dat, json}) and the last of each command in
// `byCmd`; those without a serial also in `pushes`.
inline constexpr const char* kSessionTable = R"(
  session = { serial = 0, callbacks = {}, events = {}, pushes = {}, logins = 0, errors = {},
              starts = {}, clears = 0, disposed = 0, byCmd = {} }
  function session:GetLoginData() return LuaServer.Table2So({ uid = "alice" }) end
  function session:OnLogin(dat) self.logins = self.logins + 1; self.loginData = dat end
  function session:OnError(code, msg) self.errors[#self.errors + 1] = code .. ":" .. msg end
  function session:OnDisconnect(reason) self.disconnect = reason end
  function session:OnTaskAdd(cmd, func, callback)
    self.serial = self.serial + 1
    self.callbacks[self.serial] = callback
    return self.serial
  end
  function session:OnTaskStart(tsn) self.starts[#self.starts + 1] = tsn end
  function session:OnClearTask() self.clears = self.clears + 1 end
  function session:OnGameEvent(tsn, ret, cmd, dat, obj)
    local e = { tsn = tsn, ret = ret, cmd = cmd, dat = dat, json = LuaServer.So2Json(obj) }
    self.events[#self.events + 1] = e
    self.byCmd[cmd] = e
    if tsn < 0 then self.pushes[#self.pushes + 1] = e end
    local cb = self.callbacks[tsn]
    if cb then self.callbacks[tsn] = nil; cb(e) end
  end
  function session:Dispose() self.disposed = self.disposed + 1 end
)";

}  // namespace orlith::testing
