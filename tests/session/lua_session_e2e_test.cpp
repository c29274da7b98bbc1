// A script session against the devserver: the session table logs in, sends
// requests and function calls, receives replies and pushed events, and logs out.

#include <gtest/gtest.h>

#include "tests/session/lua_session_fixture.h"

namespace orlith::testing {
namespace {

constexpr const char* kHandlers = R"(
  devserver.on('notify', function(cmd, p, user)
    devserver.push(user.name, 'note', {text = 'pushed to ' .. user.name})
    return {ok = true}
  end)
  devserver.on('buy', function(cmd, p, user)
    return {ret = 0, item = p.item, count = p.count, dat = 'bought'}
  end)
  devserver.on('fail', function(cmd, p, user) return {ret = 7} end)
  devserver.on('badret', function(cmd, p, user) return {ret = 'oops'} end)
)";

class LuaSessionE2e : public LuaSessionTest {
 protected:
  void LogIn() {
    StartServer(kHandlers);
    Run(kSessionTable);
    Run(fmt::format("server.luaTable = session; server:Configure('127.0.0.1', {}, 'game'); server:Startup()", Port()));
    ASSERT_TRUE(PumpLua("server.isLogined and session.logins == 1"));
  }
};

TEST_F(LuaSessionE2e, LogsInSendsReceivesRepliesAndPushesAndLogsOut) {
  LogIn();
  EXPECT_EQ(Global("server.status"), "5");
  Run(R"(
    replies = {}
    serialA = server:Send('echo', {n = 1, s = 'a"b'}, function(e) replies[#replies + 1] = e end)
    serialB = server:Send('buy', {item = 'sword', count = 2}, function(e) replies[#replies + 1] = e end)
    none = select('#', server:Send('echo', {n = 3}))
    server:Send('notify', {})
  )");
  EXPECT_EQ(Global("serialA"), "1");
  EXPECT_EQ(Global("serialB"), "2");
  EXPECT_EQ(Global("none"), "0");
  // Replies without a serial (the plain echo, the notify reply, the push) come as -1.
  ASSERT_TRUE(PumpLua("#replies == 2 and #session.pushes == 3 and session.byCmd.note ~= nil"));
  // Replies in the order sent, each with its own serial and payload.
  Run(R"(
    a, b = replies[1], replies[2]
    aJson, bDat, bRet, bCmd = a.json, b.dat, b.ret, b.cmd
    push = session.byCmd.note
    pushTsn, pushCmd, pushJson = push.tsn, push.cmd, push.json
    starts = table.concat(session.starts, ',')
  )");
  EXPECT_NE(Global("aJson").find(R"("s":"a\"b")"), std::string::npos) << Global("aJson");
  EXPECT_NE(Global("aJson").find(R"("tid":1)"), std::string::npos) << Global("aJson");
  EXPECT_EQ(Global("bDat"), "bought");
  EXPECT_EQ(Global("bRet"), "0");
  EXPECT_EQ(Global("bCmd"), "buy");
  EXPECT_EQ(Global("pushTsn"), "-1");
  EXPECT_EQ(Global("pushCmd"), "note");
  EXPECT_NE(Global("pushJson").find("pushed to alice"), std::string::npos);
  EXPECT_EQ(Global("starts"), "1,2");

  Run("clearsBefore = session.clears; server:Logout(); cleared = session.clears - clearsBefore");
  EXPECT_EQ(Global("server.status"), "6");
  EXPECT_EQ(Global("cleared"), "1");
  Run("server:Stop(true)");
  EXPECT_EQ(Global("server.isStop"), "true");
}

TEST_F(LuaSessionE2e, FunctionCallsCarryTheirCallTexts) {
  LogIn();
  Run("server.ver = 10203; server.cmdCom = 'echo'; texts = {}");
  struct Case {
    std::string call;  // arguments after the session
    std::string func;
    std::string dat;
    bool serial;
  };
  const Case cases[] = {
      {"'ping'", "ping", "(10203,@out);", false},
      {"'buy', '12,3'", "buy", "(12,3,10203,@out);", false},
      {"'buy', '12,3', nil", "buy", "(12,3,10203,@out);", false},
      {"'buy', '12,3', function(e) got = e end", "buy", "(12,3,10203,@out);", true},
      {"'echo', 'sell', '4'", "sell", "(4,10203,@out);", false},
      {"'echo', 'sell', '', function(e) got = e end", "sell", "(10203,@out);", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    Run("before = #session.events; got = nil; serial = server:SendCom(" + c.call + ")");
    ASSERT_TRUE(PumpLua("#session.events > before"));
    Run("last = session.events[#session.events]");
    std::string json = Global("last.json");
    EXPECT_NE(json.find("\"func\":\"" + c.func + "\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"dat\":\"" + c.dat + "\""), std::string::npos) << json;
    EXPECT_EQ(Global("last.dat"), c.dat);
    EXPECT_EQ(json.find("\"tid\"") != std::string::npos, c.serial) << json;
    EXPECT_EQ(Global("serial") != "nil", c.serial);
    if (c.serial) {
      EXPECT_EQ(Global("got.tsn"), Global("serial"));
    }
  }
}

// Both used to reach the scripts only through their own time-outs.
TEST_F(LuaSessionE2e, UnreadableRepliesAndRefusedRequestsReachTheirCallbacksAtOnce) {
  server->clientSettings.maxMessageSize = 1024;
  LogIn();
  Run(R"(
    rets = {}
    server:Send('badret', {}, function(e) rets.bad = e.ret end)
    server:Send('echo', {text = string.rep('q', 5000)}, function(e) rets.big = e.ret; bigDat = tostring(e.dat) end)
    refusedInTheCall = rets.big
  )");
  EXPECT_EQ(Global("refusedInTheCall"), "258");
  EXPECT_EQ(Global("bigDat"), "nil");
  ASSERT_TRUE(PumpLua("rets.bad ~= nil"));
  EXPECT_EQ(Global("rets.bad"), "257");
  Run("starts = table.concat(session.starts, ',')");
  EXPECT_EQ(Global("starts"), "1");  // the refused request never went out
}

// A request the server may have taken before it died, when no resume can say whether
// it did: its callback gets 259 once the connection is given up, and it is never sent
// again (it used to wait for the scripts' own time-out).
TEST_F(LuaSessionE2e, ARequestWhoseDeliveryIsUnknownReachesItsCallbackWith259) {
  server->clientSettings.reconnectGraceSeconds = 0.3;
  server->clientSettings.reconnectRetrySeconds = 0.05;
  LogIn();
  Run(R"(
    rets = {}
    server:Send('echo', {}, function(e) rets.echo = e.ret end)
  )");
  ASSERT_TRUE(PumpLua("rets.echo ~= nil"));
  Run("server:Send('silence', {}, function(e) rets.silence = e.ret; silenceDat = tostring(e.dat) end)");
  ASSERT_EQ(devserver_.Stop(SIGKILL), -SIGKILL);
  ASSERT_TRUE(PumpLua("rets.silence ~= nil"));
  EXPECT_EQ(Global("rets.silence"), "259");
  EXPECT_EQ(Global("silenceDat"), "nil");
  Run("count = 0; for _, e in ipairs(session.events) do if e.cmd == 'echo' then count = count + 1 end end");
  EXPECT_EQ(Global("count"), "1");  // the answered request gets no 259 of its own
}

TEST_F(LuaSessionE2e, ACallbackWithoutOnTaskAddSendsNothing) {
  LogIn();
  Run(R"(
    session.OnTaskAdd = nil
    n = select('#', server:Send('echo', {first = true}, function() end))
    session.OnTaskAdd = function(self) return 99 end
    server:Send('echo', {second = true}, function() end)
  )");
  EXPECT_EQ(Global("n"), "0");
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "LuaServer.OnTaskAdd can not call"));
  ASSERT_TRUE(PumpLua("#session.events >= 1"));
  Run("first = session.events[1].tsn");
  EXPECT_EQ(Global("first"), "99");
}

TEST_F(LuaSessionE2e, AFailingHookThrowsIntoTheUpdateAndLaterEventsComeNextFrame) {
  LogIn();
  Run(R"(
    local original = session.OnGameEvent
    failed = 0
    session.OnGameEvent = function(self, ...)
      if failed == 0 then failed = 1; error('script fault') end
      return original(self, ...)
    end
    server:Send('echo', {i = 1}); server:Send('echo', {i = 2}); server:Send('echo', {i = 3})
  )");
  ASSERT_TRUE(PumpLua("#session.events == 2"));
  EXPECT_TRUE(log.Contains(engine::LogType::Exception, "script fault"));
  Run("second = session.events[1].json");
  EXPECT_NE(Global("second").find("\"i\":2"), std::string::npos) << Global("second");
  EXPECT_EQ(Global("server.isLogined"), "true");
}

TEST_F(LuaSessionE2e, WithoutATableLoginWaitsAndWarns) {
  StartServer(kHandlers);
  Run(fmt::format("server:Configure('127.0.0.1', {}, 'game'); server:Startup()", Port()));
  ASSERT_TRUE(Pump([&] { return server->Stat() == Server::Status::Login; }));
  for (int i = 0; i < 5; ++i) player.Step(0);
  EXPECT_EQ(server->Stat(), Server::Status::Login);
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "LuaServer.luaTable not set"));
}

TEST_F(LuaSessionE2e, RepliesTheScriptsCannotReadAreDropped) {
  StartServer(kHandlers);
  Run(kSessionTable);
  Run(fmt::format("server.luaTable = session; server:Configure('127.0.0.1', {}, 'game'); server:Startup()", Port()));
  ASSERT_TRUE(PumpLua("server.isLogined"));
  // Only bytes under "dat" are unpacked and the devserver's handlers reply with
  // texts, so the packed reply is handed to the hook here.
  auto bad = net::DataObject::Make();
  bad->PutByteArray("dat", {1, 2, 3});
  bad->PutInt("p", 1);
  server->OnGameEvent(5, 0, "packed", bad);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "reply dropped"));
  EXPECT_TRUE(Eval("#session.events == 0"));
  Run("server:Send('echo', {after = true})");
  ASSERT_TRUE(PumpLua("#session.events == 1"));
}

}  // namespace
}  // namespace orlith::testing
