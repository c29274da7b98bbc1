/*
 * Checks LuaStateThread, which runs script text in a Lua state of its own, usually on the shared
 * pool. A state is claimed (ready), runs, and is then done, after which it is reused by a later
 * run or closed once its deadline has passed. Scripts pass values back through the data slot and
 * reach the main state through RunOnMain, which needs the main thread to step frames, so the tests
 * wait with WaitDone before they read results. PoolGate freezes a run while it is queued, and a
 * manual clock drives the deadlines.
 */
#include "host/threads/lua_state_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/ticks.h"
#include "platform/script/script_error.h"
#include "tests/host/threads/host_run_fixture.h"

namespace orlith {
namespace {

using engine::LogType;

using WorkerState = test::HostRun;
using test::PoolGate;

TEST_F(WorkerState, QueuedRunReadsReadyUntilThePoolStartsIt) {
  PoolGate gate;
  Run("st = LuaStateThread.Run('SetData(GetData() == nil)')");
  EXPECT_EQ(Value("st.isReady"), "true");
  EXPECT_EQ(Value("st.isRuning"), "false");
  // isDone is true for a claimed state too, so a script cannot take it alone as proof that its run
  // has ended.
  EXPECT_EQ(Value("st.isDone"), "true");
  gate.Open();
  auto states = LuaStateThread::States();
  ASSERT_EQ(states.size(), 1u);
  ASSERT_TRUE(WaitDone(*states[0]));
  EXPECT_EQ(Value("st.isReady"), "false");
  // The slot of a new state starts empty, so GetData() == nil stores true.
  EXPECT_EQ(Value("st.data"), "true");
}

TEST_F(WorkerState, RunWithoutTextStartsNothing) {
  for (const char* arg : {"nil", "''"}) {
    SCOPED_TRACE(arg);
    // select('#') counts results: 0 means that nothing is returned, which a single nil would not
    // give.
    EXPECT_EQ(Value(std::string("select('#', LuaStateThread.Run(") + arg + "))"), "0");
  }
  EXPECT_TRUE(LuaStateThread::States().empty());
}

TEST_F(WorkerState, ArgumentErrorsNameTheMember) {
  struct Case {
    const char* code;
    const char* message;
  };
  // Run wants exactly one argument: none and two are errors, whereas the explicit nil and '' of
  // the test above are accepted and start nothing.
  const Case cases[] = {
      {"LuaStateThread.Run()", "invalid arguments to method: LuaStateThread.Run"},
      {"LuaStateThread.Run('a', 'b')", "invalid arguments to method: LuaStateThread.Run"},
      {"LuaStateThread.Start(1)", "invalid arguments to method: LuaStateThread.Start"},
      {"LuaStateThread.Start(1, 'x')", "invalid arguments to method: LuaStateThread.Start"},
      {"LuaStateThread.RunOnMain()", "invalid arguments to method: LuaStateThread.RunOnMain"},
      {"LuaStateThread.RunOnMainAsync({})", "invalid arguments to method: LuaStateThread.RunOnMainAsync"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_NE(ErrorOf(c.code).find(c.message), std::string::npos) << ErrorOf(c.code);
  }
}

TEST_F(WorkerState, RunOffTheMainThreadIsRefused) {
  std::string message;
  // The main thread waits in join meanwhile, so the main state is never entered by two threads at
  // once.
  std::thread other([&] { message = ErrorOf("LuaStateThread.Run('x = 1')"); });
  other.join();
  EXPECT_NE(message.find("LuaStateThread.Run must call on main thread"), std::string::npos) << message;
  EXPECT_TRUE(LuaStateThread::States().empty());
}

TEST_F(WorkerState, AFinishedStateIsReusedWithItsGlobals) {
  Run("first = LuaStateThread.Run('counter = (counter or 0) + 1; SetData(counter)')");
  ASSERT_TRUE(WaitDone(*LuaStateThread::States().at(0)));
  // Without the "or 0" this text works only if counter survived: it goes from 1 to 2, while a
  // fresh state would fail on arithmetic with nil.
  Run("second = LuaStateThread.Run('counter = counter + 1; SetData(counter)')");
  ASSERT_TRUE(WaitDone(*LuaStateThread::States().at(0)));
  EXPECT_EQ(Value("first == second"), "true");
  EXPECT_EQ(LuaStateThread::States().size(), 1u);
  EXPECT_EQ(Value("second.data"), "2");
}

TEST_F(WorkerState, TheDataSlotTakesPlainValuesOnly) {
  struct Case {
    const char* script;
    const char* data;   // the slot afterwards
    bool warned;        // "can not pass luadata to LuaStateThread"
  };
  // Where 'keep' is stored first, an empty slot afterwards shows that a refused value clears the
  // old one. SetData returns the value it is given, and nothing when called without one. A
  // coroutine has its own lua_State, which GetData does not find.
  const Case cases[] = {
      {"SetData('keep'); SetData(SetData(5) == 5 and 5)", "5", false},
      {"SetData('keep'); local n = select('#', SetData()); SetData('count ' .. n)", "count 0", false},
      {"SetData('keep'); SetData({})", "", true},
      {"SetData('keep'); SetData(print)", "", true},
      {"SetData(true)", "True", false},
      {"local ok, err = coroutine.resume(coroutine.create(function() return GetData() end)); SetData(err)",
       "LuaStateThread.GetData can not find L", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    log_.Clear();
    auto state = RunAndWait(c.script);
    EXPECT_NE(DataText(*state).find(c.data), std::string::npos) << DataText(*state);
    // Every text contains the empty string, so the find above proves nothing for the refused rows;
    // the slot itself is checked instead.
    if (!*c.data) {
      EXPECT_TRUE(state->data().IsNone());
    }
    EXPECT_EQ(log_.Contains(LogType::Warning, "can not pass luadata to LuaStateThread"), c.warned);
  }
  // The main side's property: the same conversion, and the same refusal.
  Run("st = LuaStateThread.Run('x = 1')");
  ASSERT_TRUE(WaitDone(*LuaStateThread::States().at(0)));
  Run("st.data = 'hello'");
  EXPECT_EQ(Value("st.data"), "hello");
  log_.Clear();
  Run("st.data = {}");
  EXPECT_EQ(Value("st.data"), "nil");
  EXPECT_TRUE(log_.Contains(LogType::Warning, "can not pass luadata to LuaStateThread"));
}

TEST_F(WorkerState, RunOnMainGivesTheFirstResultOfTheMainState) {
  struct Case {
    const char* script;
    const char* data;
    const char* logged;  // part of an error or warning, or empty
  };
  // Only the first result crosses over, so 42 arrives and 7 is dropped. An error, a table and an
  // empty text each give the worker no result at all; the first two are logged, not raised in its
  // script.
  const Case cases[] = {
      {"SetData(RunOnMain('return 40 + 2, 7'))", "42", ""},
      {"SetData(select('#', RunOnMain('error(\"boom\")')))", "0", "boom"},
      {"SetData(select('#', RunOnMain('return {}')))", "0", "can not pass luadata to LuaStateThread"},
      {"SetData(select('#', RunOnMain('')))", "0", ""},
      {"RunOnMainAsync('asyncMark = 9'); SetData(1)", "1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    log_.Clear();
    // The main state's stack height must be the same after every row, failures included, or each
    // hand-off would leave values behind.
    int top = lua_gettop(Main().L());
    auto state = RunAndWait(c.script);
    EXPECT_EQ(DataText(*state), c.data);
    EXPECT_EQ(lua_gettop(Main().L()), top);
    if (*c.logged) {
      EXPECT_TRUE(log_.Contains(LogType::Exception, c.logged) || log_.Contains(LogType::Error, c.logged) ||
                  log_.Contains(LogType::Warning, c.logged));
    }
  }
  // RunOnMainAsync does not wait, so the worker can end before its text has run; one more frame
  // lets the main thread get to it.
  Frame();
  EXPECT_EQ(Value("asyncMark"), "9");
}

TEST_F(WorkerState, RunOnMainWithoutDostringFails) {
  Run("dostring = nil");
  int top = lua_gettop(Main().L());
  // On the main thread the failure is thrown to the caller. From a worker, below, the same failure
  // is logged and gives no results.
  EXPECT_THROW(LuaStateThread::RunOnMain("return 1"), script::ScriptError);
  EXPECT_EQ(lua_gettop(Main().L()), top);
  auto state = RunAndWait("SetData(select('#', RunOnMain('return 1')))");
  EXPECT_EQ(DataText(*state), "0");
  EXPECT_TRUE(log_.Contains(LogType::Exception, "get dostring failed"));
}

TEST_F(WorkerState, AFailingRunLeavesTheStateDoneAndReusable) {
  // Acquire claims a state without queuing anything, so Start runs the text on this thread and its
  // error reaches the catch below.
  auto state = LuaStateThread::Acquire();
  try {
    state->Start("local x = nil; x.y = 1");
    FAIL() << "no error";
  } catch (const script::ScriptError& e) {
    EXPECT_NE(std::string(e.what()).find("attempt to index"), std::string::npos) << e.what();
  }
  EXPECT_EQ(state->status(), LuaStateThread::kDone);
  EXPECT_EQ(lua_gettop(state->L()), 0);
  // No text: an argument error after the claim, and done again.
  ASSERT_EQ(LuaStateThread::Acquire(), state);
  EXPECT_THROW(state->Start(engine::Value(3)), script::ScriptError);
  EXPECT_EQ(state->status(), LuaStateThread::kDone);
  ASSERT_EQ(LuaStateThread::Acquire(), state);
  state->Start("SetData('fine')");
  EXPECT_EQ(DataText(*state), "fine");
}

TEST_F(WorkerState, StartRefusesAStateThatIsNotReady) {
  auto state = RunAndWait("x = 1");
  log_.Clear();
  state->Start("x = 2");  // done, not claimed
  EXPECT_TRUE(log_.Contains(LogType::Error, "LuaStateThread was runing or not ready"));
  // A script's Start takes a queued claim first; the pool then finds it taken.
  {
    PoolGate gate;
    Run("st = LuaStateThread.Run('SetData(\"pool\")')");
    // The first half has already logged this message; without the clear, the poll below would pass
    // before the pool had tried its run.
    log_.Clear();
    Run("st:Start('SetData(\"inline\")')");
    EXPECT_EQ(Value("st.data"), "inline");
    gate.Open();
    ASSERT_TRUE(test::PollUntil([&] { return log_.Contains(LogType::Error, "LuaStateThread was runing or not ready"); }));
  }
  EXPECT_EQ(Value("st.data"), "inline");
}

TEST_F(WorkerState, ADisposedClaimedStateIsNeverRun) {
  auto state = LuaStateThread::Acquire();
  state->Dispose();  // ready, not running: closing is allowed
  EXPECT_FALSE(state->IsOpen());
  // A disposed state leaves the list at once, while the reference held here keeps the object
  // usable for the late Start.
  EXPECT_TRUE(LuaStateThread::States().empty());
  state->Start("x = 1");
  EXPECT_TRUE(log_.Contains(LogType::Error, "LuaStateThread was disposed"));
  EXPECT_EQ(state->status(), LuaStateThread::kDone);
}

TEST_F(WorkerState, IdleStatesCloseAfterTheirLifetimeButNeverWhileRunningOrClaimed) {
  engine::ManualTicks clock;
  // Must be in place before the first run, because the end of a run computes the deadline from
  // this clock.
  engine::ScopedTickSource useClock(clock);
  auto state = RunAndWait("x = 1");
  // The run started from C++ gives scripts no handle; this one reuses the same state and stores it
  // in st.
  Run("st = LuaStateThread.Run('x = 2')");
  ASSERT_TRUE(WaitDone(*state));
  EXPECT_EQ(Value("st.lifeTime"), "300");

  clock.Advance(299 * engine::kTicksPerSecond);
  LuaStateThread::CheckAlive();
  EXPECT_EQ(LuaStateThread::States().size(), 1u);

  // Claimed for a run that has not started: its old deadline does not close it.
  {
    PoolGate gate;
    // Counting the Advance calls, it is now 301 s, past the deadline of 300 s; only the claim
    // keeps the state open.
    clock.Advance(2 * engine::kTicksPerSecond);
    Run("st = LuaStateThread.Run('x = 3')");
    LuaStateThread::CheckAlive();
    EXPECT_TRUE(state->IsOpen());
  }
  ASSERT_TRUE(WaitDone(*state));

  // Running: a run held inside a native call is never closed.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // A lua_CFunction cannot be a capturing lambda, so the future is reached through a static
  // pointer. It points to a local, so the run has to end before the test does.
  static std::shared_future<void>* gHold = nullptr;
  gHold = &released;
  lua_pushcfunction(state->L(), [](lua_State*) {
    gHold->wait();
    return 0;
  });
  lua_setglobal(state->L(), "Hold");
  auto again = LuaStateThread::Run("Hold()");
  // Hold exists only in this state's globals, so the run has to land on it.
  ASSERT_EQ(again, state);
  // Dispose closes a state that is merely claimed, so the run must really have begun before it is
  // tried.
  ASSERT_TRUE(test::PollUntil([&] { return state->isRuning(); }));
  clock.Advance(400 * engine::kTicksPerSecond);
  LuaStateThread::CheckAlive();
  EXPECT_TRUE(state->IsOpen());
  state->Dispose();
  EXPECT_TRUE(log_.Contains(LogType::Error, "LuaStateThread is runing can not be disposed"));
  release.set_value();
  ASSERT_TRUE(WaitDone(*state));

  // Writing the lifetime leaves the deadline until the next run ends.
  const int64_t deadline = state->deadTime();
  Run("st.lifeTime = 1");
  EXPECT_EQ(state->lifeTimeTicks(), engine::kTicksPerSecond);
  EXPECT_EQ(state->deadTime(), deadline);
  clock.Advance(deadline - clock.MonotonicTicks() - 1);
  LuaStateThread::CheckAlive();
  EXPECT_TRUE(state->IsOpen());
  clock.Advance(1);
  LuaStateThread::CheckAlive();
  EXPECT_FALSE(state->IsOpen());
  EXPECT_TRUE(LuaStateThread::States().empty());
  EXPECT_TRUE(log_.Contains(LogType::Log, "LuaStateThread disposed"));
}

TEST_F(WorkerState, LifetimesBeyondTheClocksRangeSaturateTheDeadline) {
  struct Case {
    const char* lifeTime;  // seconds, as a script writes them
    bool open;             // after a thousand years
  };
  const Case cases[] = {
      {"1e12", true},  // 10^19 ticks: the deadline would pass the largest tick count
      {"1/0", true},
      {"-1e12", false},
      {"-1/0", false},
  };
  // About 3.2 * 10^17 ticks. Added to the start value below this gives about 9.5 * 10^17, well
  // under the int64_t limit of 9.2 * 10^18, so the clock itself does not overflow.
  constexpr int64_t kThousandYears = int64_t{1000} * 365 * 24 * 3600 * engine::kTicksPerSecond;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lifeTime);
    engine::ManualTicks clock(638'000'000'000'000'000, engine::kTicksPerSecond);
    engine::ScopedTickSource useClock(clock);
    auto state = RunAndWait("x = 1");
    Run("st = LuaStateThread.Run('x = 2')");
    ASSERT_TRUE(WaitDone(*state));
    Run(std::string("st.lifeTime = ") + c.lifeTime);
    Run("st = LuaStateThread.Run('x = 3')");  // the end of a run sets the deadline
    ASSERT_TRUE(WaitDone(*state));
    LuaStateThread::CheckAlive();
    EXPECT_EQ(state->IsOpen(), c.open);
    clock.Advance(kThousandYears);
    LuaStateThread::CheckAlive();
    EXPECT_EQ(state->IsOpen(), c.open);
    // The next row needs a new state with the default lifetime, not this one with its extreme
    // value and a deadline from another clock.
    LuaStateThread::DisposeAll();
  }
}

TEST(WorkerStatePaths, ToPackagePathEndsInTheLuaPattern) {
  struct Case {
    const char* path;
    const char* pattern;
  };
  // A trailing slash is not doubled, backslashes become slashes, and an empty path gives a pattern
  // without a leading slash.
  const Case cases[] = {
      {"/data/lua", "/data/lua/?.lua"},
      {"/data/lua/", "/data/lua/?.lua"},
      {"", "?.lua"},
      {"\\data\\lua", "/data/lua/?.lua"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(LuaStateThread::ToPackagePath(c.path), c.pattern);
  }
}

TEST_F(WorkerState, OnlyThePlainLoaderGetsTheScriptFolder) {
  const std::string pattern = LuaStateThread::ToPackagePath(LuaConst::luaResDir());
  auto has = [&] {
    for (const auto& p : script::Loader::Current().SearchPaths()) {
      if (p == pattern) return true;
    }
    return false;
  };
  // A fresh loader has no paths left from earlier runs, so a match can only come from the Start
  // below.
  script::Loader::Install(std::make_unique<script::Loader>());
  {
    auto state = LuaStateThread::Acquire();
    state->Start("x = 1");
    EXPECT_TRUE(has());
    // Disposed so that the next Acquire cannot hand back a state set up under the plain loader.
    state->Dispose();
  }
  LuaFileLoader::Create();
  {
    auto state = LuaStateThread::Acquire();
    state->Start("x = 1");
    EXPECT_FALSE(has());
    state->Dispose();
  }
  script::Loader::Install(std::make_unique<script::Loader>());
  EXPECT_THROW(LuaStateThread::AddSearchPath("relative/lua"), script::ScriptError);
  try {
    LuaStateThread::AddSearchPath("relative/lua");
  } catch (const script::ScriptError& e) {
    // Compares the whole message, which begins with the path as it was given.
    EXPECT_EQ(e.Message(), "relative/lua is not a full path");
  }
}

}  // namespace
}  // namespace orlith
