// LuaServer without a server: the table conversion, the script class's checks and
// properties, and the binding of the session table.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "session/lua/data_object_lua.h"
#include "session/data_object_util.h"
#include "platform/script/guard.h"
#include "tests/session/lua_session_fixture.h"
#include "tests/support/ports.h"

namespace orlith::testing {
namespace {

using net::TypedValue;

TEST(LuaNumber, WholeNumbersTakeTheNarrowestIntegerElseDouble) {
  struct Case {
    double d;
    TypedValue expected;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {7, TypedValue::Int(7)},
      {7.25, TypedValue::Double(7.25)},
      {4294967296.0, TypedValue::Long(4294967296LL)},
      {-2147483648.0, TypedValue::Int(INT32_MIN)},
      {2147483648.0, TypedValue::Long(2147483648LL)},
      {-9223372036854775808.0, TypedValue::Long(INT64_MIN)},
      {9223372036854775808.0, TypedValue::Double(9223372036854775808.0)},
      {inf, TypedValue::Double(inf)},
      {-inf, TypedValue::Double(-inf)},
      {-0.0, TypedValue::Int(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    EXPECT_EQ(LuaServer::LuaNumber(c.d), c.expected);
  }
  EXPECT_EQ(LuaServer::LuaNumber(std::nan("")).type(), net::DataType::Double);
}

TEST(Object2DataValue, DynamicValuesKeepTheirWidthClass) {
  struct Case {
    engine::Value value;
    TypedValue expected;
  };
  const Case cases[] = {
      {engine::Value(), TypedValue::Null()},
      {engine::Value(true), TypedValue::Bool(true)},
      {engine::Value(static_cast<int8_t>(-1)), TypedValue::Byte(255)},
      {engine::Value(static_cast<uint16_t>(65535)), TypedValue::Short(-1)},
      {engine::Value(static_cast<uint32_t>(7)), TypedValue::Int(7)},
      {engine::Value(static_cast<uint64_t>(UINT64_MAX)), TypedValue::Long(-1)},
      {engine::Value(1.5f), TypedValue::Float(1.5f)},
      {engine::Value(2.5), TypedValue::Double(2.5)},
      {engine::Value("abc"), TypedValue::UtfString("abc")},
      {engine::Value(engine::Vector2{1, 2}), TypedValue::Null()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.ToString());
    EXPECT_EQ(LuaServer::Object2DataValue(c.value), c.expected);
  }
}

// ---- the table conversion, on real Lua tables

class TableToObject : public LuaSessionTest {
 protected:
  // Runs a chunk that returns one table and converts it where it lies, below an
  // unrelated value that must survive.
  net::DataObjectPtr Convert(const std::string& chunk) {
    const int top = lua_gettop(L);
    EXPECT_EQ(luaL_loadstring(L, chunk.c_str()), 0) << chunk;
    lua_call(L, 0, 1);
    lua_pushliteral(L, "keep");
    auto object = LuaServer::LuaTableToDataObject(L, -2);
    EXPECT_EQ(lua_gettop(L), top + 2);
    EXPECT_STREQ(lua_tostring(L, -1), "keep");
    lua_settop(L, top);
    return object;
  }
  std::string Json(const std::string& chunk) {
    auto object = Convert(chunk);
    return object ? *DataObjectUtil::DataObjectToJson(object.get()) : "none";
  }
};

TEST_F(TableToObject, SequencesGoUnderDatAndMapsBecomeKeys) {
  struct Case {
    std::string chunk;
    std::string json;
    int warnings;
  };
  const Case cases[] = {
      {"return {}", "{}", 0},
      {"return {1, 2, 3}", R"({"dat":[1,2,3]})", 0},
      {"return {1, 2, x = 1}", R"({"dat":[1,2]})", 1},  // x dropped, and named
      {"return {x = {2, 3}}", R"({"x":[2,3]})", 0},
      {"return {1, {x = 1}}", R"({"dat":[1,{"x":1}]})", 0},
      {"return {[1.5] = 'a'}", R"({"1.5":"a"})", 0},
      {"return {b = true, s = 'q\"', f = function() end}", "", 0},
      {"local t = {} t.me = t return t", "{}", 1},
      {"local t = {a = {}} t.a.up = t return t", R"({"a":{}})", 1},
      {"local t = {1, 2, 3} t[2] = t return t", R"({"dat":[1,3]})", 1},
      {"return {{{{'deep'}}}}", R"({"dat":[[[["deep"]]]]})", 0},
      {"return {o = LuaServer.Json2So('{\"n\":1}')}", R"({"o":{"n":1}})", 0},
      {"return {1, print}", R"({"dat":[1,null]})", 0},
      // `#` stops at a hole: the elements run to the largest positive whole key.
      {"return {1, nil, 3}", R"({"dat":[1,null,3]})", 0},
      {"return {x = {1, nil, 3}}", R"({"x":[1,null,3]})", 0},
      {"return {{1, nil, nil, 4}, nil, 'z'}", R"({"dat":[[1,null,null,4],null,"z"]})", 0},
      {"local t = {1} t[5] = 5 return t", R"({"dat":[1,null,null,null,5]})", 0},
      {"local t = {1, 2, 3} t[2] = nil return t", R"({"dat":[1,null,3]})", 0},
      {"return {1, [2.5] = 'x', [0] = 'y', [-1] = 'z'}", R"({"dat":[1]})", 1},
      // Past what one message can carry: dropped and named, not a million nulls.
      {"local t = {1} t[2^21] = 'far' return t", R"({"dat":[1]})", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chunk);
    log.Clear();
    std::string json = Json(c.chunk);
    if (!c.json.empty()) {
      EXPECT_EQ(json, c.json);
    }
    EXPECT_EQ(log.Count(engine::LogType::Warning), c.warnings) << json;
  }
  // Maps list keys in Lua's order: check the typed values of a map directly.
  auto object = Convert("return {b = true, s = 'q\"', n = 2.5, f = function() end}");
  ASSERT_TRUE(object);
  EXPECT_EQ(object->Size(), 3u);
  EXPECT_EQ(object->GetBool("b"), true);
  EXPECT_EQ(*object->GetUtfString("s"), "q\"");
  EXPECT_EQ(object->GetDouble("n"), 2.5);
  // A number key and a string key of the same text make one key, whichever Lua lists last.
  auto same = Convert("return {[1.5] = 'n', ['1.5'] = 's', x = true}");
  ASSERT_TRUE(same);
  EXPECT_EQ(same->Size(), 2u);
  ASSERT_TRUE(same->GetUtfString("1.5"));
  EXPECT_TRUE(*same->GetUtfString("1.5") == "n" || *same->GetUtfString("1.5") == "s");
}

TEST_F(TableToObject, WarningsNameTheProblem) {
  Json("return {1, 2, x = 1, y = 2}");
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "x"));
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "y"));
  log.Clear();
  Json("local t = {} t.me = t return t");
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "LuaTable to DataObject, table can not Nested"));
  log.Clear();
  Json("local t = {1, nil, 3} t[2^21] = 'far' return t");
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "a table with 3 elements in sequence drops its other keys: 2097152"));
}

TEST_F(TableToObject, NumbersAreTyped) {
  auto object = Convert("return {i = 7, d = 7.25, l = 4294967296, m = -2147483648}");
  ASSERT_TRUE(object);
  EXPECT_EQ(*object->Get("i"), TypedValue::Int(7));
  EXPECT_EQ(*object->Get("d"), TypedValue::Double(7.25));
  EXPECT_EQ(*object->Get("l"), TypedValue::Long(4294967296LL));
  EXPECT_EQ(*object->Get("m"), TypedValue::Int(INT32_MIN));
}

TEST_F(TableToObject, DepthIsNotBoundByTheCallStackAndTooDeepFailsCleanly) {
  auto deep = Convert("local t = {} local c = t for i = 1, 2000 do c.n = {} c = c.n end c.v = 1 return t");
  ASSERT_TRUE(deep);
  int depth = 0;
  for (auto o = deep; o; o = o->GetDataObject("n")) ++depth;
  EXPECT_EQ(depth, 2001);
  // Past what the Lua stack holds: an error, the stack as it was.
  const int top = lua_gettop(L);
  Run("deep = {} local c = deep for i = 1, 200000 do c.n = {} c = c.n end");
  lua_getglobal(L, "deep");
  EXPECT_THROW(LuaServer::LuaTableToDataObject(L, -1), std::exception);
  EXPECT_EQ(lua_gettop(L), top + 1);
  lua_settop(L, top);
}

TEST_F(TableToObject, NoTableGivesNone) {
  lua_pushinteger(L, 3);
  EXPECT_FALSE(LuaServer::LuaTableToDataObject(L, -1));
  lua_settop(L, -2);
}

// ---- the script class

TEST_F(LuaSessionTest, ArgumentAndReceiverFaultsRaiseTheClassMessages) {
  struct Case {
    std::string code;
    std::string message;
  };
  const Case cases[] = {
      {"server:Configure('h', 1)", "LuaServer.Configure arg count [3] not match"},
      {"server:Configure('h', 300, 'z', 0, false, false, 1)", "LuaServer.Configure arg count [8] not match"},
      {"LuaServer.Configure(nil, 'h', 300, 'z')", "LuaServer.Configure first arg must be LuaServer"},
      {"LuaServer.Startup(nil)", "LuaServer.Startup first arg must be LuaServer"},
      {"LuaServer.Stop()", "LuaServer.Stop arg count [0] not match"},
      {"LuaServer.HeartBeat(nil)", "LuaServer.HeartBeat first arg must LuaServer"},
      {"LuaServer.Logout(nil)", "LuaServer.Logout first arg must LuaServer"},
      {"server:Send()", "LuaServer.Send arg count [1] not match"},
      {"LuaServer.Send(nil, 'x')", "LuaServer.Send first arg must be LuaServer"},
      {"server:SendCom()", "LuaServer.Function arg count [1] not match"},
      {"LuaServer.SendCom(nil, 'f')", "LuaServer.Function first arg must be LuaServer"},
      {"server:SendCom('c', 'f', 'a', nil, 5)", "LuaServer.Function arg count [6] not match"},
      {"LuaServer.SoGetDat()", "LuaServer.GetJsonDat(DataObject) arg not match"},
      {"LuaServer.SoPutDat(nil)", "LuaServer.SoPutDat(DataObject, string) arg not match"},
      {"LuaServer.Json2So()", "LuaServer.Json2So(string) arg not match"},
      {"LuaServer.So2Json(1, 2)", "LuaServer.So2Json(DataObject) arg not match"},
      {"LuaServer.Table2So('x')", "LuaServer.Table2So(table) arg not match"},
      {"LuaServer.So2Json({})", "DataObject expected, got table"},
      {"server.luaTable = 5", "LuaServer.set_luaTable(LuaTable table = null), the arg 2 must be LuaTable or nil"},
      {"local c = server.compress", "not configured"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_NE(ErrorOf(c.code).find(c.message), std::string::npos) << ErrorOf(c.code);
  }
}

TEST_F(LuaSessionTest, DestroyedReceiverGivesTheAccessorMessage) {
  Run("keep = server");
  server->DestroyImmediate();
  EXPECT_EQ(ErrorOf("return keep.ver"), "LuaServer.get_version first arg must LuaServer");
  EXPECT_EQ(ErrorOf("keep.heartBeatInterval = 3"), "LuaServer.set_heartBeatInterval first arg must LuaServer");
  EXPECT_EQ(ErrorOf("return keep.luaTable"), "LuaServer.get_luaTable first arg must be LuaServer");
  EXPECT_EQ(ErrorOf("keep:Startup()"), "LuaServer.Startup first arg must be LuaServer");
}

TEST_F(LuaSessionTest, PropertiesReadBackThroughTheirSetters) {
  struct Case {
    std::string assign;
    std::string read;
    std::string expected;
  };
  const Case cases[] = {
      {"server.reconnectCount = 0", "server.reconnectCount", "1"},
      {"server.connectDeltaTime = 1", "server.connectDeltaTime", "1"},
      {"server.requestTimeout = 2", "server.requestTimeout", "3"},
      {"server.requestTimeout = 12", "server.requestTimeout", "12"},
      {"server.emergencyInterval = 0", "server.emergencyInterval", "3"},
      {"server.emergencyCount = 0", "server.emergencyCount", "2"},
      {"server.cmdHeartBeat = 'ping'; server.cmdHeartBeat = ''", "server.cmdHeartBeat", "ping"},
      {"server.cmdCom = 'call'", "server.cmdCom", "call"},
      {"server.ver = 10203", "server.ver", "10203"},
      {"server.debugTag = '[s]'", "server.debugTag", "[s]"},
      {"server.offlineSleepTime = 30", "server.offlineSleepTime", "30"},
      {"server.hasTask = true", "server.hasTask", "true"},
      {"", "server.status", "0"},
      {"", "server.isStop", "true"},
      {"", "server.isLogined", "false"},
      {"server:Configure('127.0.0.1', 300, 'game', 5, true, true)", "server.compress", "5"},
      {"server:Configure('127.0.0.1', 300, 'game')", "server.encrypt", "false"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.assign);
    Run(c.assign + "\n value = tostring(" + c.read + ")");
    EXPECT_EQ(Global("value"), c.expected);
  }
  EXPECT_NE(ErrorOf("server.status = 1").find("read-only"), std::string::npos);
  EXPECT_TRUE(server->HasTask());
}

TEST_F(LuaSessionTest, SendingWhileStoppedIsRefusedWithoutAResult) {
  Run(kSessionTable);
  Run("server.luaTable = session; n = select('#', server:Send('echo', {a = 1}, function() end))");
  EXPECT_EQ(Global("n"), "0");
  EXPECT_EQ(Global("session.serial"), "0");
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "want send data, but not started!"));
}

// The argument text went into "(text,ver,@out);" unchanged: one of these changed the
// call the server saw.
TEST_F(LuaSessionTest, SendComRefusesArgumentTextsThatWouldChangeTheCall) {
  Run(kSessionTable);
  Run("server.luaTable = session");
  // Started towards nothing: requests queue, so the texts are read and checked.
  server->Configure("127.0.0.1", test::ClosedLoopbackPort(), "game", 0, false, false);
  server->Startup();
  for (const char* c : {"(", ")", ";", "@"}) {
    SCOPED_TRACE(c);
    for (const std::string& call : {fmt::format("server:SendCom('buy', '1{}2', function() end)", c),
                                    fmt::format("server:SendCom('x', 'buy', '{}')", c)}) {
      EXPECT_NE(ErrorOf(call).find(fmt::format("LuaServer.Function argument text can not hold '{}'", c)),
                std::string::npos)
          << ErrorOf(call);
    }
  }
  EXPECT_EQ(Global("session.serial"), "0");  // refused before a task was asked for
  Run("n = server:SendCom('buy', '12,3', function() end)");
  EXPECT_EQ(Global("n"), "1");
}

// Each request with a callback asks the bound table's "OnTaskAdd" (cmd, func, callback),
// the table looked up at that moment, with the command as text.
TEST_F(LuaSessionTest, TasksAskTheBoundTableWithTheCommandAsText) {
  Run(R"(
    asked = {}
    function Table(name)
      return {
        OnTaskAdd = function(self, cmd, func, callback)
          asked[#asked + 1] = name .. ':' .. type(cmd) .. ':' .. cmd .. ':' .. tostring(func)
          return #asked
        end,
      }
    end
    -- A session made as an instance: its functions come through the metatable.
    function Instance(name) return setmetatable({}, {__index = Table(name)}) end
    server.luaTable = Table('first')
  )");
  // Started towards nothing: requests queue, and their tasks are asked for.
  server->Configure("127.0.0.1", test::ClosedLoopbackPort(), "game", 0, false, false);
  server->Startup();
  struct Case {
    std::string code;
    std::string asked;
  };
  const Case cases[] = {
      {"server:Send('echo', {a = 1}, function() end)", "first:string:echo:nil"},
      {"server:Send(42, function() end)", "first:string:42:nil"},
      {"server:SendCom('buy', '1', function() end)", "first:string:com:buy"},
      {"server:SendCom('x', 'sell', '2', function() end)", "first:string:x:sell"},
      {"server.luaTable = Table('second') server:Send('echo', {}, function() end)", "second:string:echo:nil"},
      {"server.luaTable = Instance('third') server:Send('echo', {}, function() end)", "third:string:echo:nil"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Run(c.code + " last = asked[#asked]");
    EXPECT_EQ(Global("last"), c.asked);
  }
}

TEST_F(LuaSessionTest, ConversionsFromScripts) {
  Run(R"(
    local o = LuaServer.Json2So('{"a":1,"b":"x"}')
    json = LuaServer.So2Json(o)
    none = tostring(LuaServer.Json2So('{}'))
    LuaServer.SoPutDat(o, 'hello')
    payload = LuaServer.SoGetDat(o)
    LuaServer.SoPutDat(o, '')
    empty = LuaServer.SoGetDat(o)
    nodat = tostring(LuaServer.SoGetDat(LuaServer.Json2So('{"a":1}')))
    table = LuaServer.So2Json(LuaServer.Table2So({ok = true}))
    holes = LuaServer.So2Json(LuaServer.Table2So({1, nil, 3}))
  )");
  EXPECT_EQ(Global("holes"), R"({"dat":[1,null,3]})");
  EXPECT_EQ(Global("json"), R"({"a":1,"b":"x"})");
  EXPECT_EQ(Global("none"), "nil");
  EXPECT_EQ(Global("payload"), "hello");
  EXPECT_EQ(Global("empty"), ";");
  EXPECT_EQ(Global("nodat"), "nil");
  EXPECT_EQ(Global("table"), R"({"ok":true})");
}

// ---- binding the session table

TEST_F(LuaSessionTest, BindingANewTableDisposesTheOldOneFirst) {
  Run(R"(
    order = ''
    first = { Dispose = function(self) order = order .. ((self == first) and 'first' or '?') end }
    second = {}
    server.luaTable = first
    server.luaTable = second
    same = server.luaTable == second
  )");
  EXPECT_EQ(Global("order"), "first");
  EXPECT_EQ(Global("same"), "true");
}

// Rebinding used to overwrite the reference of a table without "Dispose", pinning
// it for the life of the state.
TEST_F(LuaSessionTest, ReplacedAndDestroyedBindingsReleaseTheirTables) {
  Run(R"(
    seen = setmetatable({}, {__mode = 'k'})
    local old = {}
    seen[old] = true
    server.luaTable = old
    server.luaTable = {}
  )");
  Run("collectgarbage('collect') left = next(seen) ~= nil");
  EXPECT_EQ(Global("left"), "false");
  // A Dispose that binds a table of its own while another is being bound: the one
  // being bound wins, and the other is not pinned either.
  Run(R"(
    local inner = {}
    seen[inner] = true
    server.luaTable = { Dispose = function() server.luaTable = inner end }
    winner = {}
    server.luaTable = winner
    bound = server.luaTable == winner
  )");
  EXPECT_EQ(Global("bound"), "true");
  Run("collectgarbage('collect') left = next(seen) ~= nil");
  EXPECT_EQ(Global("left"), "false");
  Run(R"(
    local last = {}
    seen[last] = true
    server.luaTable = last
  )");
  server->gameObject()->DestroyImmediate();
  Run("collectgarbage('collect') left = next(seen) ~= nil");
  EXPECT_EQ(Global("left"), "false");
}

int DestroySession(lua_State*) {
  engine::DestroyImmediate(engine::GameObject::Find("session").Get());
  return 0;
}

// A Lua error raised while the component goes (here by a failing field lookup of
// the table) used to vanish there: taken for no failure, as C++ holds no copy of it.
TEST_F(LuaSessionTest, ALuaErrorWhileDestroyedPassesOn) {
  lua_register(L, "destroyServer", script::Guarded<DestroySession>);
  Run(R"(
    seen = setmetatable({}, {__mode = 'k'})
    local t = setmetatable({}, {__index = function(_, k) error('lookup of ' .. k .. ' failed', 0) end})
    seen[t] = true
    server.luaTable = t
    destroyServer()
  )");
  EXPECT_FALSE(server.Live());
  // The engine's hook guard is where it stops, logged.
  EXPECT_TRUE(log.Contains(engine::LogType::Exception, "unknown exception"));
  Run("collectgarbage('collect') left = next(seen) ~= nil");
  EXPECT_EQ(Global("left"), "false");
}

// Setting nil used to leave a table without "Dispose" bound, and the hooks kept
// calling it.
TEST_F(LuaSessionTest, UnbindingATableWithoutDisposeStillUnbindsWithAWarning) {
  Run(R"(
    errors = 0
    seen = setmetatable({}, {__mode = 'k'})
    local t = { OnError = function() errors = errors + 1 end }
    seen[t] = true
    server.luaTable = t
    server.luaTable = nil
    gone = server.luaTable
  )");
  EXPECT_EQ(Global("gone"), "nil");
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "LuaServer.Dispose can not call"));
  log.Clear();
  server->OnError(1001, "x");
  EXPECT_EQ(Global("errors"), "0");
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "LuaServer.luaTable not set"));
  Run("collectgarbage('collect') left = next(seen) ~= nil");
  EXPECT_EQ(Global("left"), "false");

  Run(R"(
    t = {}
    t.Dispose = function(self) disposedWith = self end
    server.luaTable = t
    server.luaTable = nil
    check = disposedWith == t and server.luaTable == nil
  )");
  EXPECT_EQ(Global("check"), "true");
  log.Clear();
  Run("server.luaTable = nil");  // nothing bound: nothing happens
  EXPECT_EQ(log.Count(engine::LogType::Warning), 0);
}

TEST_F(LuaSessionTest, ShutdownEndsWithTheTableOrQuietlyWithoutOne) {
  Run(kSessionTable);
  Run("server.luaTable = session");
  server->Configure("127.0.0.1", test::ClosedLoopbackPort(), "game", 0, false, false);
  std::vector<int32_t> codes;
  auto record = [&] { return SvrCallback([&](SvrTask& t) { codes.push_back(t.Code()); }); };
  server->Startup();
  ASSERT_TRUE(server->Send("echo", nullptr, record()));
  Run("before = session.clears");
  server->Shutdown();
  EXPECT_EQ(codes, std::vector<int32_t>{SvrTask::kClearedCode});
  Run("n = (session.clears - before) .. ',' .. session.disposed .. ',' .. tostring(server.luaTable)");
  EXPECT_EQ(Global("n"), "1,1,nil");
  EXPECT_EQ(server->Stat(), Server::Status::Stop);
  ASSERT_TRUE(server.Live());  // scripts may bind and start again

  log.Clear();
  server->Startup();
  ASSERT_TRUE(server->Send("echo", nullptr, record()));
  server->Shutdown();
  EXPECT_EQ(codes, (std::vector<int32_t>{SvrTask::kClearedCode, SvrTask::kClearedCode}));
  EXPECT_FALSE(log.Contains(engine::LogType::Warning, "LuaServer.luaTable not set"));
  Run("n = session.clears - before");
  EXPECT_EQ(Global("n"), "1");
}

TEST_F(LuaSessionTest, HookErrorsLeaveAsScriptErrorsWithTheStackRestored) {
  Run("server.luaTable = { OnError = function(self, code, msg) error('hook failed ' .. code) end }");
  const int top = lua_gettop(L);
  try {
    server->OnError(1001, "x");
    ADD_FAILURE() << "no error";
  } catch (const script::ScriptError& e) {
    EXPECT_NE(std::string(e.what()).find("hook failed 1001"), std::string::npos);
  }
  EXPECT_EQ(lua_gettop(L), top);
}

int RegistryEntries(lua_State* L) {
  int n = 0;
  lua_pushnil(L);
  while (lua_next(L, LUA_REGISTRYINDEX) != 0) {
    ++n;
    lua_settop(L, -2);
  }
  return n;
}

// Every reply reaches "OnGameEvent" with its own command and a data object the
// scripts can read, however many commands come and go, and across a rebinding: the
// session keeps Lua strings of the recent commands and the object's metatable.
TEST_F(LuaSessionTest, RepliesCarryTheirCommandsAndReadableObjectsAcrossRebindings) {
  Run(R"(
    function Table()
      seen = {}
      return {
        OnGameEvent = function(self, tsn, ret, cmd, dat, obj)
          seen[#seen + 1] = table.concat({tsn, ret, cmd, tostring(dat), LuaServer.So2Json(obj)}, ' ')
        end,
      }
    end
    server.luaTable = Table()
  )");
  auto reply = [](int i) {
    auto obj = net::DataObject::Make();
    obj->PutUtfString("dat", fmt::format("d{}", i));
    return obj;
  };
  // More commands than are kept, revisited out of order.
  const std::string commands[] = {"a", "bb", "a", "c", "d", "e", "bb", "f", "a", "a", "g", "c"};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::string> want;
    for (int i = 0; i < static_cast<int>(std::size(commands)); ++i) {
      server->OnGameEvent(i + 1, round, commands[i], reply(i));
      want.push_back(fmt::format(R"({} {} {} d{} {{"dat":"d{}"}})", i + 1, round, commands[i], i, i));
    }
    lua_getglobal(L, "seen");
    ASSERT_EQ(static_cast<size_t>(lua_objlen(L, -1)), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      lua_rawgeti(L, -1, static_cast<int>(i) + 1);
      EXPECT_EQ(std::string(lua_tostring(L, -1)), want[i]);
      lua_settop(L, -2);
    }
    lua_settop(L, -2);
    Run("server.luaTable = Table()");
  }
  // The kept strings are a bounded few: many new commands leave the registry as it was.
  auto many = [&](const char* prefix) {
    for (int i = 0; i < 100; ++i) server->OnGameEvent(i, 0, fmt::format("{}{}", prefix, i), reply(i));
  };
  many("first");
  const int before = RegistryEntries(L);
  many("then");
  EXPECT_EQ(RegistryEntries(L), before);
}

TEST_F(LuaSessionTest, HooksWithoutTableOrFunctionOnlyLog) {
  server->OnError(1, "x");
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "LuaServer.luaTable not set"));
  EXPECT_FALSE(server->GetLoginData());
  log.Clear();
  EXPECT_FALSE(server->GetHeartBeatData());
  EXPECT_EQ(log.Count(engine::LogType::Warning), 0);
  Run("server.luaTable = {}");
  server->OnDisconnect("kick");
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "LuaServer.OnDisconnect can not call"));
  EXPECT_FALSE(server->GetHeartBeatData());
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "LuaServer.mGetHeartBeatData can not call"));
  // Login data of the wrong type is the script's fault.
  Run("server.luaTable = { GetLoginData = function() return {} end }");
  EXPECT_THROW(server->GetLoginData(), script::ScriptError);
}

}  // namespace
}  // namespace orlith::testing
