#include "host/threads/lua/lua_thread_manager_extend.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "platform/engine/ticks.h"
#include "platform/script/universe_lock.h"
#include "tests/host/threads/host_run_fixture.h"

namespace orlith {
namespace {

using engine::LogType;
using LuaTD = LuaThreadManagerExtend::LuaTD;

std::atomic<int> gMarks{0};

class ScriptThreads : public test::HostRun {
 protected:
  void SetUp() override {
    HostRun::SetUp();
    gMarks = 0;
    // Mark(): counts, from any thread, without touching Lua.
    lua_pushcfunction(Main().L(), [](lua_State*) {
      ++gMarks;
      return 0;
    });
    lua_setglobal(Main().L(), "Mark");
  }
  // Steps frames until every record has finished (and the next frame released it).
  bool WaitRuns() {
    auto done = [] {
      for (const auto& td : LuaThreadManagerExtend::Records()) {
        if (!td->isDone()) return false;
      }
      return true;
    };
    bool ok = test::PollUntil(done, [&] { Frame(); });
    Frame();
    return ok;
  }
};

TEST_F(ScriptThreads, ArgumentMessagesNameTheLuaType) {
  struct Case {
    const char* code;
    const char* message;
  };
  const Case cases[] = {
      {"ThreadManager.Run()", "ThreadManager.Run(f, ...) arg 1 must be function, not LUA_TNIL"},
      {"ThreadManager.Run(2)", "ThreadManager.Run(sm, f, ...) arg 2 must be function, not LUA_TNIL"},
      {"ThreadManager.Run('x')", "ThreadManager.Run(f, ...) arg 1 must be function, not LUA_TSTRING"},
      {"ThreadManager.Run(0.5, nil)", "ThreadManager.Run(sm, f, ...) arg 2 must be function, not LUA_TNIL"},
      {"ThreadManager.Run(0.5, {})", "ThreadManager.Run(sm, f, ...) arg 2 must be function, not LUA_TTABLE"},
      {"ThreadManager.RunM()", "ThreadManager.RunM(f, ...) arg 1 must be function, not LUA_TNIL"},
      {"ThreadManager.RunM(1)", "ThreadManager.RunM(f, ...) arg 1 must be function, not LUA_TNUMBER"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(ErrorOf(c.code), c.message);
  }
  EXPECT_TRUE(LuaThreadManagerExtend::Records().empty());
}

TEST_F(ScriptThreads, ARunStartsNextFrameOnThePoolAndIsReleasedAfterItEnds) {
  Run("td = ThreadManager.Run(function(a, b) sum = a + b; onMain = ThreadManager.isMain end, 1, 2)");
  EXPECT_EQ(Value("td.isDone"), "false");
  ASSERT_EQ(LuaThreadManagerExtend::Records().size(), 1u);
  ASSERT_TRUE(WaitRuns());
  EXPECT_EQ(Value("td.isDone"), "true");
  EXPECT_EQ(Value("sum"), "3");
  EXPECT_EQ(Value("onMain"), "false");
  EXPECT_EQ(Value("ThreadManager.isMain"), "true");
  EXPECT_TRUE(LuaThreadManagerExtend::Records().empty());
  EXPECT_FALSE(script::IsShared(Main().L()));  // no run left: entries lock nothing
  EXPECT_TRUE(log_.Contains(LogType::Warning, " begin :0"));
  EXPECT_TRUE(log_.Contains(LogType::Warning, " end :0"));
}

TEST_F(ScriptThreads, AFailingRunLogsBothErrorLinesAndEnds) {
  Run("td = ThreadManager.Run(function() error('run broke') end)");
  ASSERT_TRUE(WaitRuns());
  EXPECT_TRUE(log_.Contains(LogType::Error, " err :LUA_ERRRUN"));
  EXPECT_TRUE(log_.Contains(LogType::Error, "run broke"));
  EXPECT_EQ(Value("td.isDone"), "true");
}

TEST_F(ScriptThreads, RunMOnTheMainThreadGivesEveryResult) {
  Run("a, b, c = ThreadManager.RunM(function(x, y) return x + y, x * y end, 1, 2)");
  EXPECT_EQ(Value("a"), "3");
  EXPECT_EQ(Value("b"), "2");
  EXPECT_EQ(Value("c"), "nil");
  EXPECT_NE(ErrorOf("ThreadManager.RunM(function() error('inside') end)").find("inside"), std::string::npos);
}

TEST_F(ScriptThreads, SleepOfNothingReturnsAtOnce) {
  Run("ThreadManager.Sleep(0); ThreadManager.Sleep(-5); ThreadManager.Sleep(); ThreadManager.Sleep(1, 2)");
}

TEST_F(ScriptThreads, EngineObjectsAreOutOfReachInARun) {
  Run("td = ThreadManager.Run(function() local ok, err = pcall(function() return LUA_M.assetLoader end); message = err end)");
  ASSERT_TRUE(WaitRuns());
  EXPECT_NE(Value("message").find("is main thread only; use ThreadManager.RunM"), std::string::npos)
      << Value("message");
  // Through RunM the same read works.
  Run("td = ThreadManager.Run(function() "
      "reached = ThreadManager.RunM(function() return LUA_M.assetLoader == nil end) end)");
  ASSERT_TRUE(WaitRuns());
  EXPECT_EQ(Value("reached"), "true");
}

TEST_F(ScriptThreads, ARequireInARunReadsThroughTheMainThreadWithoutHoldingItUp) {
  // The loader's built-in read is handed to the main thread; the run gives its
  // universe up meanwhile, so the main thread's entries go on.
  Run("td = ThreadManager.Run(function() local ok, err = pcall(require, 'no.such.module'); missing = err end)");
  auto td = LuaThreadManagerExtend::Records().at(0);
  ASSERT_TRUE(test::PollUntil([&] { return td->isDone(); }, [&] {
    Frame();
    Run("local junk = {} for i = 1, 20 do junk[i] = {i} end");
  }));
  Frame();
  EXPECT_NE(Value("missing").find("no.such.module"), std::string::npos) << Value("missing");
}

TEST_F(ScriptThreads, APauseHoldsTheHostUntilItPassesOrTheRunEnds) {
  LuaManager* host = LuaManager::Instance();
  // The run ends first: the host is back the frame after.
  Run("release = false; td = ThreadManager.Run(0.5, function() while not release do ThreadManager.Sleep(1) end end)");
  Frame();
  EXPECT_FALSE(host->enabled());
  Run("release = true");
  ASSERT_TRUE(WaitRuns());
  EXPECT_TRUE(host->enabled());
  // The pause passes first: the host is back while the run goes on.
  Run("release = false; td = ThreadManager.Run(0.5, function() while not release do ThreadManager.Sleep(1) end end)");
  Frame();
  EXPECT_FALSE(host->enabled());
  player_.Step(0.3f);
  EXPECT_FALSE(host->enabled());
  player_.Step(0.3f);
  EXPECT_TRUE(host->enabled());
  EXPECT_EQ(Value("td.isDone"), "false");
  Run("release = true");
  ASSERT_TRUE(WaitRuns());
}

TEST_F(ScriptThreads, AThousandRunMCallsMatchASequentialRunWhileTheMainThreadKeepsEnteringLua) {
  const std::string body = R"(
    local t = {}
    for i = 1, 1000 do
      t[#t + 1] = ThreadManager.RunM(function(k) return k * 2 + #t end, i)
      if i % 100 == 0 then collectgarbage() end
    end
    local s = 0
    for _, v in ipairs(t) do s = s + v end
    return s
  )";
  Run("function body() " + body + " end");
  Run("expected = body()");
  Run("td = ThreadManager.Run(function() got = body() end)");
  // Every frame the main thread enters the universe too: a chunk, its garbage, a full
  // collection.
  auto td = LuaThreadManagerExtend::Records().at(0);
  auto done = [&] { return td->isDone(); };
  ASSERT_TRUE(test::PollUntil(done, [&] {
    Frame();
    Run("local junk = {} for i = 1, 50 do junk[i] = {i} end");
    LuaManager::GC();
  }, {.seconds = 60}));
  Frame();
  EXPECT_EQ(Value("got"), Value("expected"));
}

TEST_F(ScriptThreads, ARunMWaitThatRunsOutNeverRunsItsFunction) {
  engine::ManualTicks clock;
  engine::ScopedTickSource useClock(clock);
  Run("td = ThreadManager.Run(function() local ok, err = pcall(ThreadManager.RunM, function() Mark() end); "
      "timedOut = err end)");
  Frame();  // queued here; the wait then runs out on the moving clock with no frame to drain it
  auto td = LuaThreadManagerExtend::Records().at(0);
  ASSERT_TRUE(test::PollUntil([&] { return td->isDone(); }));
  Frame();
  Frame();
  EXPECT_EQ(gMarks, 0);
  EXPECT_NE(Value("timedOut").find("ThreadManager.RunM"), std::string::npos) << Value("timedOut");
}

TEST_F(ScriptThreads, DisposingTheHostStateEndsARunWaitingInRunM) {
  Run("td = ThreadManager.Run(function() Mark(); local ok, err = pcall(ThreadManager.RunM, function() Mark() end) end)");
  Frame();
  auto td = LuaThreadManagerExtend::Records().at(0);
  ASSERT_TRUE(test::PollUntil([&] { return gMarks.load() == 1; }));
  LuaManager::mainState()->Dispose();
  EXPECT_TRUE(td->isDone());
  EXPECT_EQ(gMarks, 1);
  EXPECT_TRUE(LuaThreadManagerExtend::Records().empty());
}

// Ten runs, each handing fifty calls to the main thread, while a started coroutine
// of the main state steps frame after frame until they are done: every entry into
// the universe (the coroutine's resumes, its releases, the calls) takes the lock.
TEST_F(ScriptThreads, TenRunsOfFiftyRunMCallsWhileAStartedCoroutineWaitsForThemEndExactAndQuitClean) {
  Run(R"(
    calls, sums, tds = 0, {}, {}
    for r = 1, 10 do
      tds[r] = ThreadManager.Run(function()
        local s = 0
        for i = 1, 50 do
          s = s + ThreadManager.RunM(function(k) calls = calls + 1; return k * r end, i)
        end
        sums[r] = s
      end)
    end
    waited = 0
    coroutine.start(function()
      while true do
        local all = true
        for r = 1, 10 do all = all and tds[r].isDone end
        if all then break end
        waited = waited + 1
        local junk = {}
        for i = 1, 20 do junk[i] = {i} end
        coroutine.step()
      end
      finished = true
    end)
  )");
  ASSERT_TRUE(test::PollUntil([&] { return Value("finished") == "true"; }, [&] { Frame(); }, {.seconds = 60}));
  EXPECT_EQ(Value("calls"), "500");
  for (int r = 1; r <= 10; ++r) EXPECT_EQ(Value("sums[" + std::to_string(r) + "]"), std::to_string(r * 1275));
  ASSERT_TRUE(WaitRuns());
  // Quit as the client does: the host goes down with its state.
  player_.Quit();
  EXPECT_FALSE(LuaManager::isStart());
}

}  // namespace
}  // namespace orlith
