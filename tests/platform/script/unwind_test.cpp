// Errors crossing between C++ and the installed LuaJIT, in both directions.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/script/guard.h"
#include "tests/platform/script/fixture.h"

namespace script::test {
namespace {

int gDestroyed = 0;
struct Sentinel {
  ~Sentinel() { ++gDestroyed; }
};

int RaisesLuaError(lua_State* L) {
  Sentinel s;
  return luaL_error(L, "lua failure");
}
int ThrowsStd(lua_State* L) {
  Sentinel s;
  throw std::runtime_error("native failure");
}
int ThrowsOther(lua_State* L) {
  Sentinel s;
  throw 42;
}
// Calls its argument: errors from Lua unwind through this C++ frame.
int CallsBack(lua_State* L) {
  Sentinel s;
  lua_pushvalue(L, 1);
  lua_call(L, 0, 0);
  return 0;
}

class UnwindTest : public StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    lua_register(L, "raisesLua", Guarded<RaisesLuaError>);
    lua_register(L, "throwsStd", Guarded<ThrowsStd>);
    lua_register(L, "throwsOther", Guarded<ThrowsOther>);
    lua_register(L, "callsBack", Guarded<CallsBack>);
    gDestroyed = 0;
  }
};

TEST_F(UnwindTest, ErrorsBecomeLuaErrorsAndRunDestructors) {
  struct Case {
    const char* code;
    const char* message;  // the pcall's second result
    int destroyed;
  };
  const Case cases[] = {
      {"return pcall(raisesLua)", "lua failure", 1},
      {"return pcall(throwsStd)", "native failure", 1},
      {"return pcall(throwsOther)", "unknown native exception", 1},
      {"return pcall(callsBack, function() error('inner', 0) end)", "inner", 1},
      {"return pcall(callsBack, throwsStd)", "native failure", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    gDestroyed = 0;
    int top = lua_gettop(L);
    ASSERT_EQ(luaL_loadstring(L, c.code), 0);
    ASSERT_EQ(lua_pcall(L, 0, 2, 0), 0);
    EXPECT_FALSE(lua_toboolean(L, -2));
    EXPECT_STREQ(lua_tostring(L, -1), c.message);
    EXPECT_EQ(gDestroyed, c.destroyed);
    lua_settop(L, top);
  }
}

TEST_F(UnwindTest, NativeExceptionIsTheCauseOfTheScriptError) {
  try {
    Run("throwsStd()");
    FAIL() << "no error";
  } catch (const ScriptError& e) {
    EXPECT_NE(std::string(e.what()).find("native failure"), std::string::npos);
    EXPECT_NE(e.Traceback().find("throwsStd"), std::string_view::npos) << e.what();
    ASSERT_TRUE(e.Cause());
    EXPECT_THROW(std::rethrow_exception(e.Cause()), std::runtime_error);
  }
  EXPECT_EQ(gDestroyed, 1);
}

TEST_F(UnwindTest, LuaErrorFromCppCallIsCaughtWithoutPanic) {
  int top = lua_gettop(L);
  lua_pushcfunction(L, Guarded<RaisesLuaError>);
  EXPECT_THROW(ProtectedCall(L, 0, 0), ScriptError);
  EXPECT_EQ(lua_gettop(L), top);
  EXPECT_EQ(gDestroyed, 1);
}

}  // namespace
}  // namespace script::test
