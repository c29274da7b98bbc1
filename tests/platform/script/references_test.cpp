// Function and table handles, holds, releases off the main thread, delegates.
#include <gtest/gtest.h>

#include <thread>

#include "platform/script/delegate.h"
#include "platform/script/reference.h"
#include "tests/platform/script/fixture.h"

namespace script::test {
namespace {

// Checks function and table handles: how holds keep a registry reference, when a release takes
// effect, how call frames nest, and how typed delegates call and compare. Tests get handles by
// global name from the fixture's state or compile an expression through Function, then look at
// IsAlive, the call count and the Lua stack top. The nesting test and Reenter share gCurrent, a
// borrowed pointer that must be set before a script calls reenter.
LuaFunction* gCurrent = nullptr;
// Calls the current function again from inside itself and returns its result.
int Reenter(lua_State* L) {
  // The outer PCall is still running when the script gets here, so at least one frame is open.
  EXPECT_GE(gCurrent->CallCount(), 1);
  gCurrent->BeginPCall();
  lua_pushvalue(L, 1);
  gCurrent->PCall();
  // Read before EndPCall, which takes the frame's values off the stack; the copy is then pushed as
  // this function's own result.
  double inner = lua_tonumber(L, gCurrent->FirstResult());
  gCurrent->EndPCall();
  lua_pushnumber(L, inner);
  return 1;
}

class ReferencesTest : public StateTest {
 protected:
  // The added return makes the chunk yield the expression's value. The handle is taken before the
  // pop, so the stack ends as it began.
  LuaFunctionPtr Function(const char* expr) {
    std::string code = std::string("return ") + expr;
    luaL_loadstring(L, code.c_str());
    ProtectedCall(L, 0, 1);
    LuaFunctionPtr f = ToLuaFunction(L, -1);
    lua_pop(L, 1);
    return f;
  }
};

TEST_F(ReferencesTest, SameFunctionGivesSameHandleWithHolds) {
  Run("function f() end");
  LuaFunctionPtr a = state->GetFunction("f");
  LuaFunctionPtr b = state->GetFunction("f");
  EXPECT_EQ(a, b);
  // Each lookup adds a hold to the one handle, so releasing it takes two Dispose calls.
  EXPECT_EQ(a->Holds(), 2);
  a->Dispose();
  EXPECT_TRUE(a->IsAlive());
  a->Dispose();
  EXPECT_FALSE(a->IsAlive());
  EXPECT_EQ(a->Ref(), 0);
  LuaFunctionPtr c = state->GetFunction("f");  // a fresh handle after release
  EXPECT_NE(c, a);
  EXPECT_TRUE(c->IsAlive());
}

TEST_F(ReferencesTest, GenerationKeepsTheReferenceWhileMoreHoldsRemain) {
  Run("function f() end");
  LuaFunctionPtr f = state->GetFunction("f");
  f->AddHold();
  f->AddHold();      // three holds
  f->Dispose(1);     // two left, more than 1: kept
  EXPECT_TRUE(f->IsAlive());
  f->Dispose(1);     // one left, not more than 1: released
  EXPECT_FALSE(f->IsAlive());
}

TEST_F(ReferencesTest, ReleaseOffTheMainThreadIsQueued) {
  LuaFunctionPtr f = Function("function() end");
  int ref = f->Ref();
  // The handle is gone when this runs, so the registry slot is read by its saved number.
  auto held = [&] {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    bool isFunction = lua_isfunction(L, -1);
    lua_pop(L, 1);
    return isFunction;
  };
  // The move hands the test's pointer to the thread, so the drop happens there; join ensures it is
  // done before the slot is checked.
  std::thread([g = std::move(f)]() mutable { g.reset(); }).join();
  EXPECT_TRUE(held());  // queued, not released off the main thread
  state->ReleaseQueuedRefs();
  EXPECT_FALSE(held());
}

TEST_F(ReferencesTest, DeferredReleaseHappensInTheLateStep) {
  LuaFunctionPtr f = Function("function() end");
  state->DeferRelease(f);
  EXPECT_TRUE(f->IsAlive());
  state->StepCollect();
  EXPECT_FALSE(f->IsAlive());
}

TEST_F(ReferencesTest, HandlesReadDeadAfterDispose) {
  LuaFunctionPtr f = Function("function() end");
  LuaTablePtr t;
  {
    lua_newtable(L);
    t = ToLuaTable(L, -1);
    lua_pop(L, 1);
  }
  state->Dispose();
  EXPECT_FALSE(f->IsAlive());
  EXPECT_FALSE(t->IsAlive());
  EXPECT_THROW(f->Call(), ScriptError);
  f.reset();  // releasing after the close does nothing
  t.reset();
}

TEST_F(ReferencesTest, CallFramesNestAndRestoreTheStack) {
  Run(R"(
    depth = 0
    function again(n)
      depth = depth + 1
      if n > 0 then return reenter(n - 1) + 1 end
      if fail then error("deepest") end
      return 0
    end
  )");
  LuaFunctionPtr f = state->GetFunction("again");
  gCurrent = f.get();
  // In the failing pass the inner PCall throws out of Reenter while Lua is calling it; the outer
  // PCall must still report that as a ScriptError.
  lua_register(L, "reenter", Guarded<Reenter>);
  // Shallow nesting and nesting deeper than the frames kept inline.
  for (int n : {3, 12}) {
    SCOPED_TRACE(n);
    Run("depth = 0; fail = false");
    int top = lua_gettop(L);
    f->BeginPCall();
    lua_pushnumber(L, n);
    f->PCall();
    EXPECT_EQ(f->CallCount(), 1);
    // For n = 3 the levels run with 3, 2, 1 and 0: the deepest returns 0, three levels add 1 each,
    // and depth ends at 4.
    EXPECT_EQ(lua_tonumber(L, f->FirstResult()), n);  // every level read its own result
    f->EndPCall();
    EXPECT_EQ(f->CallCount(), 0);
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_EQ(Eval("depth"), std::to_string(n + 1));

    // A failure at the deepest level closes every frame on its way out.
    Run("fail = true");
    f->BeginPCall();
    lua_pushnumber(L, n);
    // No EndPCall follows a throw: the failing PCall has already closed its frame and restored the
    // stack.
    EXPECT_THROW(f->PCall(), ScriptError);
    EXPECT_EQ(f->CallCount(), 0);
    EXPECT_EQ(lua_gettop(L), top);
  }
}

TEST_F(ReferencesTest, DelegatesCallConvertAndCompare) {
  Run(R"(
    function add(a, b) return a + b end
    function named(self, x) return self.prefix .. x end
    function nothing() end
    function fails() error('delegate failed') end
    holder = { prefix = '#' }
  )");
  int top = lua_gettop(L);
  Delegate<int(int, int)> add(state->GetFunction("add"));
  EXPECT_EQ(add(2, 3), 5);
  Delegate<int(double, double)> truncates(state->GetFunction("add"));
  EXPECT_EQ(truncates(1.5, 1.4), 2);
  // The sum -2.9 becomes -2, so conversion to int drops the fraction and does not round down to
  // -3.
  EXPECT_EQ(truncates(-1.5, -1.4), -2);
  Delegate<std::string(std::string)> named(state->GetFunction("named"), state->GetTable("holder"));
  EXPECT_EQ(named("7"), "#7");
  Delegate<bool()> nothing(state->GetFunction("nothing"));
  try {
    nothing();
    FAIL();
  } catch (const ScriptError& e) {
    EXPECT_EQ(std::string(e.Message()), "boolean expected, got nil");
  }
  Delegate<std::optional<std::string>()> none(state->GetFunction("nothing"));
  EXPECT_EQ(none(), std::nullopt);
  Delegate<void()> fails(state->GetFunction("fails"));
  EXPECT_THROW(fails(), ScriptError);
  EXPECT_EQ(lua_gettop(L), top);

  // Equality: same function (and self), whatever the delegate object.
  Delegate<int(int, int)> again(state->GetFunction("add"));
  EXPECT_TRUE(add == again);
  EXPECT_FALSE(add == Delegate<int(int, int)>(state->GetFunction("named")));
  Delegate<std::string(std::string)> unbound(state->GetFunction("named"));
  // Same function, but one delegate carries holder as self and the other carries none, so they
  // differ.
  EXPECT_FALSE(named == Delegate<std::string(std::string)>(state->GetFunction("named"), nullptr));
  EXPECT_TRUE(Delegate<void()>() == Delegate<void()>());
  // Both delegates share this handle, so releasing it through one ends the reference for both.
  add.Function()->Release();
  EXPECT_FALSE(add == again);  // a released reference matches nothing
  EXPECT_THROW(add(1, 2), ScriptError);
}

}  // namespace
}  // namespace script::test
