// Errors crossing between C++ and the installed LuaJIT, in both directions.
#include <gtest/gtest.h>
#include <unwind.h>

#include <cstring>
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
// An exception of another runtime, as LuaJIT's own error is to C++: its class is not
// C++'s, and the bytes before it, where a C++ exception keeps its header, are not
// zero. Code that reads such a header sees garbage there.
struct Foreign {
  alignas(16) unsigned char before[128];
  _Unwind_Exception header;
};
Foreign gForeign;
int gForeignCleanups = 0;
int RaisesForeign(lua_State*) {
  Sentinel s;
  std::memset(gForeign.before, 0xa5, sizeof gForeign.before);
  std::memset(&gForeign.header, 0, sizeof gForeign.header);
  gForeign.header.exception_class = 0x4f74686572000000;  // "Other"
  gForeign.header.exception_cleanup = [](_Unwind_Reason_Code, _Unwind_Exception*) { ++gForeignCleanups; };
  _Unwind_RaiseException(&gForeign.header);
  return 0;  // not reached: the Lua call below has a handler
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
    lua_register(L, "raisesForeign", Guarded<RaisesForeign>);
    PushGuarded(L, RaisesForeign);
    lua_setglobal(L, "raisesForeignClosure");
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
      // Passed on untouched through both guard forms; the VM's pcall takes it.
      {"return pcall(raisesForeign)", "C++ exception", 1},
      {"return pcall(raisesForeignClosure)", "C++ exception", 1},
      {"return pcall(callsBack, raisesForeign)", "C++ exception", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    gDestroyed = 0;
    gForeignCleanups = 0;
    int top = lua_gettop(L);
    ASSERT_EQ(luaL_loadstring(L, c.code), 0);
    ASSERT_EQ(lua_pcall(L, 0, 2, 0), 0);
    EXPECT_FALSE(lua_toboolean(L, -2));
    EXPECT_STREQ(lua_tostring(L, -1), c.message);
    EXPECT_EQ(gDestroyed, c.destroyed);
    EXPECT_EQ(gForeignCleanups, std::string_view(c.code).find("Foreign") != std::string_view::npos ? 1 : 0);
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
