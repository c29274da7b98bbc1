/*
 * Checks the Lua side of the server in two layers. The LuaState tests push data objects into a
 * bare interpreter and read them back, fixing which types survive, how tables split into arrays
 * and objects, and what is refused. The HandlersTest tests write script files to a temporary
 * folder, load them into LuaHandlers and call the commands they register, while recording
 * callbacks stand in for the real push, kick and user list. In both layers failures are expected
 * as text in a result, not as exceptions.
 */
#include "apps/devserver/lua_handlers.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace orlith::devserver {
namespace {

using net::TypedValue;

// Runs a chunk that leaves one value on the stack.
void Eval(lua_State* L, const char* chunk) {
  // A failed ASSERT leaves just this function, so the calling test runs on; the message is read
  // from the stack top, where Lua puts its error.
  ASSERT_EQ(luaL_loadstring(L, chunk), 0) << lua_tostring(L, -1);
  // Asking for exactly one result pads a chunk that returns nothing with nil, so the caller's
  // single lua_pop balances the stack.
  ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
}

class LuaState : public ::testing::Test {
 protected:
  void SetUp() override {
    L = luaL_newstate();
    luaL_openlibs(L);
  }
  void TearDown() override { lua_close(L); }

  // Pushes the object as a table, converts the table back and pops it, so the stack ends as it
  // began. EXPECT is used because ASSERT cannot return from a function with a value; callers test
  // the pointer themselves.
  net::DataObjectPtr RoundTrip(const net::DataObject& in) {
    PushDataObject(L, in);
    LuaConversion back = TableToDataObject(L, -1);
    lua_pop(L, 1);
    EXPECT_TRUE(back.object) << back.error;
    return back.object;
  }

  lua_State* L = nullptr;
};

// Lua has fewer types than the wire, so the width of a number is lost: Byte 200 returns as Int
// 200. 2^40 does not fit 32 bits and returns as Long, and Float 2.0 is whole and returns as Int 2.
TEST_F(LuaState, ValuesReachLuaAndComeBackAsTheNearestLuaType) {
  auto nested = net::DataObject::Make();
  nested->PutUtfString("k", "v");
  auto klass = net::ClassObject::Make("Hero");
  klass->fields->PutInt("hp", 3);
  auto array = net::DataArray::Make();
  array->AddInt(1);
  array->AddNull();
  array->AddUtfString("x");
  struct Case {
    const char* name;
    TypedValue in;
    TypedValue out;
  };
  // Long enough to stay Text on the way back, while the one-letter Text returns as UtfString: the
  // length, not the original type, decides.
  std::string longText(40000, 'a');
  const Case cases[] = {
      {"bool", TypedValue::Bool(true), TypedValue::Bool(true)},
      {"byte", TypedValue::Byte(200), TypedValue::Int(200)},
      {"short", TypedValue::Short(-5), TypedValue::Int(-5)},
      {"int", TypedValue::Int(INT32_MIN), TypedValue::Int(INT32_MIN)},
      {"long", TypedValue::Long(int64_t{1} << 40), TypedValue::Long(int64_t{1} << 40)},
      // Past 2^53 a double would change the number, so it travels as text.
      {"huge long", TypedValue::Long(int64_t{1} << 60), TypedValue::UtfString("1152921504606846976")},
      {"whole float", TypedValue::Float(2.0f), TypedValue::Int(2)},
      {"float", TypedValue::Float(0.5f), TypedValue::Double(0.5)},
      {"double", TypedValue::Double(-1.25), TypedValue::Double(-1.25)},
      {"utf", TypedValue::UtfString("héllo"), TypedValue::UtfString("héllo")},
      {"short text", TypedValue::Text("t"), TypedValue::UtfString("t")},
      {"long text", TypedValue::Text(longText), TypedValue::Text(longText)},
      {"int array", TypedValue::IntArray({4, 5}), [] {
         // The expected value is a general array, because a Lua table does not remember that its
         // elements came from a typed int array.
         auto a = net::DataArray::Make();
         a->AddInt(4);
         a->AddInt(5);
         return TypedValue::Array(a);
       }()},
      {"string array", TypedValue::UtfStringArray({"a"}), [] {
         auto a = net::DataArray::Make();
         a->AddUtfString("a");
         return TypedValue::Array(a);
       }()},
      {"data array with a hole", TypedValue::Array(array), TypedValue::Array(array)},
      {"object", TypedValue::Object(nested), TypedValue::Object(nested)},
      {"class", TypedValue::Class(klass), TypedValue::Class(klass)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    net::DataObject in;
    in.Put("v", c.in);
    net::DataObjectPtr out = RoundTrip(in);
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->Get("v"));
    EXPECT_EQ(*out->Get("v"), c.out) << out->Dump();
  }
}

// Storing nil in a Lua table leaves no entry, so "gone" has nothing to come back from. Lua's
// traversal order is unspecified; sorting gives a, b although b was put first.
TEST_F(LuaState, NullsAreLeftOutAndKeysComeBackSorted) {
  net::DataObject in;
  in.PutInt("b", 1);
  in.PutNull("gone");
  in.PutInt("a", 2);
  net::DataObjectPtr out = RoundTrip(in);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->GetKeys(), (std::vector<std::string>{"a", "b"}));
}

// A small hole keeps {1, nil, 3} an array, but a lone key 1000 does not make one of a thousand
// elements. One text key turns the whole table into an object, and so does having no keys.
TEST_F(LuaState, TablesBecomeArraysOnlyForKeysOneToN) {
  struct Case {
    const char* chunk;
    net::DataType type;
  };
  const Case cases[] = {
      {"return {v = {1, 2, 3}}", net::DataType::DataArray},
      {"return {v = {1, nil, 3}}", net::DataType::DataArray},
      {"return {v = {[1000] = 1}}", net::DataType::DataObject},
      {"return {v = {1, x = 2}}", net::DataType::DataObject},
      {"return {v = {}}", net::DataType::DataObject},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chunk);
    Eval(L, c.chunk);
    LuaConversion r = TableToDataObject(L, -1);
    lua_pop(L, 1);
    ASSERT_TRUE(r.object) << r.error;
    EXPECT_EQ(r.object->Get("v")->type(), c.type);
  }
  Eval(L, "return {v = {1, nil, 3}}");
  LuaConversion r = TableToDataObject(L, -1);
  lua_pop(L, 1);
  net::DataArrayPtr a = r.object->GetDataArray("v");
  ASSERT_EQ(a->Size(), 3u);
  // Elements count from 0 here, so index 1 is Lua's key 2, the hole, kept as an explicit null that
  // holds the 3 in its place.
  EXPECT_TRUE(a->GetElementAt(1)->IsNull());
}

// Errors name the path to the offending value, as in a.b.c. The table that contains itself ends at
// a depth limit instead of recursing forever. In the duplicate case x rules out an array, so the
// number 1 becomes the text key "1" and meets the one already there.
TEST_F(LuaState, RefusesWhatHasNoDataForm) {
  struct Case {
    const char* chunk;
    const char* error;
  };
  const Case cases[] = {
      {"return {f = print}", "f: a function cannot be sent"},
      {"return {a = {b = {c = coroutine.create(print)}}}", "a.b.c: a thread cannot be sent"},
      {"return {[{}] = 1}", "a table key cannot be sent"},
      {"local t = {} t.self = t return t", "nested too deep"},
      {"return {[1] = 'a', ['1'] = 'b', x = 0}", "key \"1\" given twice"},
      {"return 5", "expected a table, got a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chunk);
    Eval(L, c.chunk);
    // Taken with the value already pushed, so the comparison shows that a refused conversion
    // leaves neither half-walked keys nor values behind.
    int top = lua_gettop(L);
    LuaConversion r = TableToDataObject(L, -1);
    EXPECT_EQ(lua_gettop(L), top) << "the stack is left as it was";
    lua_pop(L, 1);
    EXPECT_FALSE(r.object);
    EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
  }
}

class HandlersTest : public ::testing::Test {
 protected:
  void Write(const char* name, const char* text) { temp_.Write(name, text); }

  // The callbacks write into the fixture, which outlives the LuaHandlers each test holds as a
  // local.
  ScriptActions Recording() {
    ScriptActions a;
    a.push = [this](const UserRef& user, const std::string& command, net::DataObjectPtr params) {
      pushes_.push_back({user, command, params});
      // True for a user given by name and false for one given by id, so a script's two pushes
      // return different results and the test can see each one arrive.
      return std::holds_alternative<std::string>(user);
    };
    a.kick = [this](const UserRef& user, int code) {
      kicks_.push_back({user, code});
      return true;
    };
    a.users = [] { return std::vector<UserInfo>{{1, "ann", "game"}, {2, "ben", "game"}}; };
    return a;
  }

  struct Push {
    UserRef user;
    std::string command;
    net::DataObjectPtr params;
  };
  test::TempDir temp_{"devserver_lua"};
  // Initialised from temp_, so it must stay declared after it.
  const std::filesystem::path dir_ = temp_.root();
  std::vector<Push> pushes_;
  std::vector<std::pair<UserRef, int>> kicks_;
};

// b.lua is written first, yet a.lua loads first, so b's 'who' replaces a's while 'only_a' stays.
// Loading notes.txt would fail as Lua, which shows that it is passed over.
TEST_F(HandlersTest, ScriptsLoadInNameOrderAndLaterOnesWin) {
  Write("b.lua", "devserver.on('who', function() return {file = 'b'} end)");
  Write("a.lua", "devserver.on('who', function() return {file = 'a'} end) devserver.on('only_a', function() end)");
  Write("notes.txt", "this is not a script");
  LuaHandlers h(Recording());
  std::string error;
  ASSERT_TRUE(h.Load(dir_, error)) << error;
  EXPECT_EQ(h.Commands(), (std::vector<std::string>{"only_a", "who"}));
  EXPECT_TRUE(h.Has("who"));
  EXPECT_FALSE(h.Has("other"));
  LuaHandlers::Outcome o = h.Call("who", net::DataObject(), {1, "ann", "game"});
  ASSERT_TRUE(o.reply) << o.error;
  EXPECT_EQ(*o.reply->GetUtfString("file"), "b");
}

// The cases fail at different stages: one while parsing, one while running, two in the argument
// checks of devserver.on. Each round overwrites the same file and starts with new handlers.
TEST_F(HandlersTest, LoadFailuresNameTheFile) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"devserver.on('x', function() end", "broken.lua"},
      {"error('boom')", "boom"},
      {"devserver.on('', function() end)", "must not be empty"},
      {"devserver.on('x', 5)", "function expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Write("broken.lua", c.text);
    LuaHandlers h(Recording());
    std::string error;
    EXPECT_FALSE(h.Load(dir_, error));
    EXPECT_NE(error.find("broken.lua"), std::string::npos) << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

// The sum 2 + 0.5 has a fraction and is read as a double, while id 9 is whole and is read as an
// int.
TEST_F(HandlersTest, AHandlerSeesCommandParamsAndUserAndMayStaySilent) {
  Write("h.lua", R"(
    devserver.on('add', function(cmd, p, user)
      return {cmd = cmd, sum = p.a + p.b, who = user.name, id = user.id, zone = user.zone}
    end)
    devserver.on('quiet', function() end)
  )");
  LuaHandlers h(Recording());
  std::string error;
  ASSERT_TRUE(h.Load(dir_, error)) << error;
  net::DataObject params;
  params.PutInt("a", 2);
  params.PutDouble("b", 0.5);
  LuaHandlers::Outcome o = h.Call("add", params, {9, "ann", "game"});
  ASSERT_TRUE(o.reply) << o.error;
  EXPECT_EQ(*o.reply->GetUtfString("cmd"), "add");
  EXPECT_EQ(o.reply->GetDouble("sum"), 2.5);
  EXPECT_EQ(*o.reply->GetUtfString("who"), "ann");
  EXPECT_EQ(o.reply->GetInt("id"), 9);
  EXPECT_EQ(*o.reply->GetUtfString("zone"), "game");
  LuaHandlers::Outcome quiet = h.Call("quiet", params, {9, "ann", "game"});
  // Silence is no reply and no error together; a fault also has no reply, so callers must look at
  // both.
  EXPECT_FALSE(quiet.reply);
  EXPECT_TRUE(quiet.error.empty());
}

// Covers a script error, a reply of the wrong type, a reply that cannot be converted, a bad
// argument inside devserver.push, and a command nobody registered.
TEST_F(HandlersTest, HandlerFaultsComeBackAsErrors) {
  Write("h.lua", R"(
    devserver.on('throws', function() error('bad move') end)
    devserver.on('number', function() return 5 end)
    devserver.on('unsendable', function() return {f = print} end)
    devserver.on('badpush', function() devserver.push('ann', 'x', {f = print}) end)
  )");
  LuaHandlers h(Recording());
  std::string error;
  ASSERT_TRUE(h.Load(dir_, error)) << error;
  struct Case {
    const char* command;
    const char* error;
  };
  const Case cases[] = {
      {"throws", "bad move"},
      {"number", "returned a number"},
      {"unsendable", "f: a function cannot be sent"},
      {"badpush", "devserver.push: f: a function cannot be sent"},
      {"missing", "no handler for \"missing\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    LuaHandlers::Outcome o = h.Call(c.command, net::DataObject(), {1, "ann", "game"});
    EXPECT_FALSE(o.reply);
    EXPECT_NE(o.error.find(c.error), std::string::npos) << o.error;
  }
  // The state is still usable after the faults.
  EXPECT_TRUE(h.Has("throws"));
}

TEST_F(HandlersTest, ScriptsPushKickAndListUsers) {
  Write("h.lua", R"(
    devserver.on('go', function(cmd, p, user)
      local names = {}
      for _, u in ipairs(devserver.users()) do names[#names + 1] = u.name .. '@' .. u.zone end
      local delivered = devserver.push('ben', 'news', {text = 'hi'})
      local byId = devserver.push(2, 'news')
      devserver.kick('ben', 11)
      return {users = table.concat(names, ','), delivered = delivered, byId = byId}
    end)
    devserver.on('badkick', function() devserver.kick('ben', 300) end)
  )");
  LuaHandlers h(Recording());
  std::string error;
  ASSERT_TRUE(h.Load(dir_, error)) << error;
  LuaHandlers::Outcome o = h.Call("go", net::DataObject(), {1, "ann", "game"});
  ASSERT_TRUE(o.reply) << o.error;
  EXPECT_EQ(*o.reply->GetUtfString("users"), "ann@game,ben@game");
  EXPECT_EQ(o.reply->GetBool("delivered"), true);
  EXPECT_EQ(o.reply->GetBool("byId"), false);
  ASSERT_EQ(pushes_.size(), 2u);
  EXPECT_EQ(pushes_[0].user, UserRef(std::string("ben")));
  EXPECT_EQ(pushes_[0].command, "news");
  EXPECT_EQ(*pushes_[0].params->GetUtfString("text"), "hi");
  EXPECT_EQ(pushes_[1].user, UserRef(int64_t{2}));
  // The second push gave no parameters; the callback still receives an object, an empty one, not
  // null.
  EXPECT_EQ(pushes_[1].params->Size(), 0u);
  ASSERT_EQ(kicks_.size(), 1u);
  EXPECT_EQ(kicks_[0].second, 11);
  LuaHandlers::Outcome bad = h.Call("badkick", net::DataObject(), {1, "ann", "game"});
  EXPECT_NE(bad.error.find("code from 0 to 255"), std::string::npos) << bad.error;
}

}  // namespace
}  // namespace orlith::devserver
