// States: start-up, disposal, beats, protected calls and calls by name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/engine/log.h"
#include "tests/platform/script/fixture.h"

namespace script::test {
namespace {

using StateLifeTest = StateTest;

// Follows a Lua state from start-up to disposal, and checks that script failures come back as
// ScriptError with the stack restored. Most tests use the fixture's started state; the memory and
// separation tests create their own. A beat returns a status and leaves values behind: one after
// success, which the caller pops, or a message over one value after failure, which ThrowBeatError
// clears. Once disposed, a state reads as none through its handles.
TEST_F(StateLifeTest, StartGivesLibrariesJitAndModules) {
  EXPECT_EQ(Eval("jit.status()"), "true");
  EXPECT_EQ(Eval("type(require('cjson').encode)"), "function");
  EXPECT_EQ(Eval("require('cjson').encode({1, 2})"), "[1,2]");
  EXPECT_EQ(Eval("require('cjson.safe').decode('{bad')"), "nil");
  // lpeg returns the position after the match: 'ab' fills positions 1 and 2, so the answer is 3.
  EXPECT_EQ(Eval("require('lpeg').match(require('lpeg').P('ab'), 'abc')"), "3");
  EXPECT_EQ(Eval("package.path"), "");
  EXPECT_EQ(Eval("Vector3.New(1, 2, 3).y"), "2");
}

// The built-in modules keep their file names, lines and local names: a fault inside
// one reads as it would from the source file.
TEST_F(StateLifeTest, BuiltInModulesNameTheirSourceLines) {
  // The line number is part of the expectation, so moving Dot within its module means changing
  // both this text and the linedefined check below.
  EXPECT_EQ(ErrorOf("Vector3.Dot(1, 2)"), "vector3.lua:14: attempt to index local 'a' (a number value)");
  EXPECT_EQ(Eval("debug.getinfo(Vector3.Dot, 'S').source"), "@vector3.lua");
  EXPECT_EQ(Eval("debug.getinfo(Vector3.Dot, 'S').linedefined"), "14");
  EXPECT_EQ(Eval("debug.getinfo(Update, 'S').source"), "@beat.lua");
}

TEST_F(StateLifeTest, DisposeRaisesRemovableEventAndReadsAsNone) {
  StateHandle handle = state->Handle();
  EXPECT_EQ(handle.L(), state->L());
  EXPECT_FALSE(StateHandle());
  EXPECT_EQ(StateHandle().L(), nullptr);
  int raised = 0, removed = 0;
  state->OnDestroyed().Add([&] {
    // The count proves that the second Dispose below raises nothing.
    ++raised;
    EXPECT_TRUE(state->IsOpen());  // handlers still see the open state
  });
  int id = state->OnDestroyed().Add([&] { ++removed; });
  state->OnDestroyed().Remove(id);
  state->Dispose();
  state->Dispose();
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(removed, 0);
  EXPECT_FALSE(state->IsOpen());
  EXPECT_EQ(state->L(), nullptr);
  EXPECT_TRUE(handle);  // still held, but it reads the closed state as none
  EXPECT_EQ(handle.L(), nullptr);
  // After closing, running code throws, while looking up a function just gives null.
  EXPECT_THROW(state->DoString("x = 1"), ScriptError);
  EXPECT_EQ(state->GetFunction("print"), nullptr);
}

TEST_F(StateLifeTest, DisposeFromItsOwnHandlerClosesOnce) {
  int raised = 0;
  state->OnDestroyed().Add([&] {
    ++raised;
    // The nested call arrives while the first is still raising the event; it must neither raise it
    // again nor close twice.
    state->Dispose();
  });
  state->Dispose();
  EXPECT_EQ(raised, 1);
  EXPECT_FALSE(state->IsOpen());
}

TEST_F(StateLifeTest, StatesAreSeparateUniverses) {
  auto other = LuaState::Create();
  other->Start();
  Run("shared = 'first'");
  other->DoString("shared = 'second'");
  EXPECT_EQ(Eval("shared"), "first");
  EXPECT_EQ(LuaState::From(L), state.get());
  EXPECT_EQ(LuaState::From(other->L()), other.get());
}

// The second field of statm is the resident size in pages, hence the multiplication. If the file
// cannot be read both values stay 0, which the test's ASSERT_GT catches.
long ResidentBytes() {
  long pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * ::sysconf(_SC_PAGESIZE);
}

// A closed universe gives its heap back: after many have been opened, filled and
// closed, the process is no larger than after the first.
TEST(UniverseMemory, ClosedUniversesGiveTheirHeapBack) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer holds freed memory back on purpose";
#endif
  auto cycle = [] {
    auto state = LuaState::Create();
    state->Start();
    state->DoString("kept = {} for i = 1, 100000 do kept[i] = {i, tostring(i)} end", "fill");
    state->Dispose();
  };
  // The first cycle pays for one-time allocations, so the baseline is taken after it.
  cycle();
  const long before = ResidentBytes();
  ASSERT_GT(before, 0);
  for (int i = 0; i < 6; ++i) cycle();
  // The limit, 16 MiB, covers the growth of all six cycles together, not each one.
  EXPECT_LT(ResidentBytes() - before, 16l << 20);
}

TEST_F(StateLifeTest, BeatsFollowTheStackProtocol) {
  Run(R"(
    seen = {}
    UpdateBeat:Add(function(dt, unscaled) seen[#seen + 1] = dt .. '/' .. unscaled end)
    LateUpdateBeat:Add(function() seen[#seen + 1] = 'late' end)
    FixedUpdateBeat:Add(function(self, dt) seen[#seen + 1] = self.tag .. dt end, { tag = 'fixed' })
  )");
  int top = lua_gettop(L);
  // These steps are exact binary fractions, so their text form in the joined result is exact too.
  ASSERT_EQ(state->Update(0.5f, 0.25f), 0);
  EXPECT_EQ(lua_gettop(L), top + 1);  // the one value a successful beat leaves
  lua_pop(L, 1);
  ASSERT_EQ(state->LateUpdate(), 0);
  lua_pop(L, 1);
  ASSERT_EQ(state->FixedUpdate(0.125f), 0);
  lua_pop(L, 1);
  EXPECT_EQ(Eval("table.concat(seen, ',')"), "0.5/0.25,late,fixed0.125");

  Run("UpdateBeat:Add(function() error('beat failed') end)");
  ASSERT_NE(state->Update(0.1f, 0.1f), 0);
  EXPECT_EQ(lua_gettop(L), top + 2);  // the message over one value
  try {
    // Takes the message and the value under it off the stack and throws the message, so the top
    // returns to where it was before the beats.
    state->ThrowBeatError();
    FAIL();
  } catch (const ScriptError& e) {
    EXPECT_NE(std::string(e.Message()).find("beat failed"), std::string::npos);
  }
  EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(StateLifeTest, BeatHandlerRemovedDuringBeatIsNotCalled) {
  Run(R"(
    calls = 0
    local second = function() calls = calls + 100 end
    UpdateBeat:Add(function() calls = calls + 1; UpdateBeat:Remove(second) end)
    UpdateBeat:Add(second)
  )");
  ASSERT_EQ(state->Update(0, 0), 0);
  lua_pop(L, 1);
  // The first handler adds 1 and removes the second before its turn; had the removal waited for
  // the next beat, the result would be 101.
  EXPECT_EQ(Eval("calls"), "1");
}

TEST_F(StateLifeTest, FailedCallsRestoreTheStack) {
  int top = lua_gettop(L);
  // Covers a raised string, a runtime fault, code that does not compile, and an error value that
  // is not a string.
  const char* bad[] = {"error('x')", "local t = nil; t.field = 1", "syntax error here", "error({})"};
  for (const char* code : bad) {
    SCOPED_TRACE(code);
    EXPECT_THROW(state->DoString(code), ScriptError);
    EXPECT_EQ(lua_gettop(L), top);
  }
  EXPECT_EQ(ErrorOf("error({})"), "(error object is a table value)");
  EXPECT_NE(ErrorOf("local t = nil; t.field = 1").find("attempt to index"), std::string::npos);
}

TEST_F(StateLifeTest, GetFunctionByDottedNameLogsAMiss) {
  Run("Rect = { New = function(x) return x * 2 end }");
  LuaFunctionPtr f = state->GetFunction("Rect.New");
  ASSERT_TRUE(f);
  std::vector<std::string> errors;
  int id = engine::Log::AddThreadedHandler([&](std::string_view m, std::string_view, engine::LogType t) {
    if (t == engine::LogType::Error) errors.emplace_back(m);
  });
  EXPECT_EQ(state->GetFunction("Rect.Missing"), nullptr);
  // The very first part is missing here, and the lookup still gives null instead of raising an
  // index error.
  EXPECT_EQ(state->GetFunction("Nothing.At.All"), nullptr);
  // The handler captures the local vector by reference, so it is removed before the test goes on.
  engine::Log::RemoveHandler(id);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("Rect.Missing"), std::string::npos);

  int top = lua_gettop(L);
  // The argument is pushed after the frame opens, and the result, 21 doubled, is read before the
  // frame closes.
  f->BeginPCall();
  lua_pushnumber(L, 21);
  f->PCall();
  EXPECT_EQ(lua_tonumber(L, f->FirstResult()), 42);
  f->EndPCall();
  EXPECT_EQ(lua_gettop(L), top);
}

}  // namespace
}  // namespace script::test
