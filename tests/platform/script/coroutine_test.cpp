// Lua coroutines waiting on the engine's routines, on a stepped clock.
#include <gtest/gtest.h>

#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/script/coroutine_waits.h"
#include "tests/platform/script/fixture.h"

namespace script::test {
namespace {

class WaitHost : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(WaitHost, engine::ScriptBehaviour)
};
ENGINE_DEFINE_TYPE(WaitHost, "Test.Script.WaitHost", "Test.Module")

class CoroutineTest : public StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    Prepare();
  }
  // A fresh state on the same host; the old state's waits end with it.
  void Reopen() {
    state->Dispose();
    state = LuaState::Create();
    state->Start();
    L = state->L();
    frame = 0;
    Prepare();
  }
  void Prepare() {
    RegisterCoroutineWaits(L, host);
    Run("log = {}; frame = 0; function mark(what) log[#log + 1] = what .. '@' .. frame end");
  }
  void Step(int frames, float dt) {
    for (int i = 0; i < frames; ++i) {
      player.Step(dt);
      lua_pushnumber(L, ++frame);
      lua_setglobal(L, "frame");
    }
  }
  std::string Log() { return Eval("table.concat(log, ' ')"); }

  engine::Player player;
  engine::Ref<engine::GameObject> go = engine::GameObject::Create("lua host");
  engine::Ref<WaitHost> host = go->AddComponent<WaitHost>();
  int frame = 0;
};

TEST_F(CoroutineTest, WaitsFramesAndSeconds) {
  Run("frame = 0");
  Run(R"(
    coroutine.start(function()
      mark('start')
      coroutine.step()
      mark('step')
      coroutine.wait(0.25)
      mark('wait')
      coroutine.waitforendofframe()
      mark('end')
      coroutine.waitforfixedupdate()
      mark('fixed')
    end)
  )");
  EXPECT_EQ(Log(), "start@0");
  Step(1, 0.1f);
  EXPECT_EQ(Log(), "start@0 step@0");  // resumed inside frame 1, before the counter moved
  Step(3, 0.1f);
  EXPECT_NE(Log().find("wait@"), std::string::npos) << Log();
  Step(3, 0.1f);
  EXPECT_NE(Log().find("fixed@"), std::string::npos) << Log();
}

// A script that resumes a waiting coroutine itself ends that wait: the wait's end
// must not resume it again wherever it is parked by then (it used to, so a plain
// coroutine.yield returned nil from the timer, or a later wait was cut short).
TEST_F(CoroutineTest, AWaitTheScriptEndedDoesNotResumeTheCoroutineLater) {
  struct Case {
    const char* name;
    const char* code;
    int frames;         // of 0.1 s, after the code
    const char* after;  // run after the frames
    const char* log;
  };
  const Case cases[] = {
      {"parked in a plain yield",
       R"(co = coroutine.start(function()
            coroutine.wait(0.25) mark('early')
            mark('got ' .. tostring(coroutine.yield()))
          end)
          coroutine.resume(co))",
       5, "coroutine.resume(co, 'mine')", "early@0 got mine@5"},
      {"parked in a longer wait",
       R"(co = coroutine.start(function() coroutine.wait(0.25) mark('a') coroutine.wait(2) mark('b') end)
          coroutine.resume(co))",
       15, "", "a@0"},
      {"the longer wait still ends",
       R"(co = coroutine.start(function() coroutine.wait(0.25) mark('a') coroutine.wait(2) mark('b') end)
          coroutine.resume(co))",
       25, "", "a@0 b@19"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reopen();
    Run(c.code);
    Step(c.frames, 0.1f);
    if (*c.after) Run(c.after);
    EXPECT_EQ(Log(), c.log);
  }
}

TEST_F(CoroutineTest, WaitsOutsideACoroutineOfStartAreErrors) {
  struct Case {
    const char* code;
    const char* error;
  };
  const Case cases[] = {
      {"coroutine.step()", "attempt to wait outside a coroutine"},
      {"local ok, e = coroutine.resume(coroutine.create(function() coroutine.wait(1) end)) error(e, 0)",
       "coroutine.wait: only a coroutine started by coroutine.start can wait"},
      {"coroutine.wrap(function() coroutine.step() end)()",
       "coroutine.step: only a coroutine started by coroutine.start can wait"},
      // A coroutine made inside a started one is not started by the host either.
      {R"(local e
          coroutine.start(function()
            local ok
            ok, e = coroutine.resume(coroutine.create(function() coroutine.waitforendofframe() end))
          end)
          error(e, 0))",
       "coroutine.waitforendofframe: only a coroutine started by coroutine.start can wait"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    std::string error = ErrorOf(c.code);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  Step(3, 0.5f);  // nothing was scheduled
  EXPECT_EQ(Log(), "");
}

TEST_F(CoroutineTest, AStartedCoroutineNeverResumedFromAPlainYieldWarnsOnce) {
  engine::LogCapture log;
  Run(R"(
    coroutine.start(function() coroutine.yield() end)       -- dropped at once
    generator = coroutine.start(function() coroutine.yield() coroutine.yield() end)
    coroutine.resume(generator)                               -- then left
    finished = coroutine.start(function() coroutine.yield() end)
    coroutine.resume(finished)
    waiting = coroutine.start(function() coroutine.wait(100) end)
  )");
  EXPECT_EQ(log.Count(engine::LogType::Warning), 0);
  Run("collectgarbage() collectgarbage()");
  EXPECT_EQ(log.Count(engine::LogType::Warning), 1);
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "the coroutine of [string \"test\"]:2"));
  state->Dispose();
  EXPECT_EQ(log.Count(engine::LogType::Warning), 2);
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "the coroutine of [string \"test\"]:3"));
}

TEST_F(CoroutineTest, WaitOutsideACoroutineAndErrorsAfterAWait) {
  Run("coroutine.start(function() coroutine.step() error('late failure') end)");
  Step(2, 0.1f);  // logged, the frame goes on
  Run("after = true");
  EXPECT_EQ(Eval("after"), "true");
}

TEST_F(CoroutineTest, DestroyedHostStopsTheWaits) {
  Run("frame = 0; coroutine.start(function() coroutine.step() mark('never') end)");
  host->DestroyImmediate();
  Step(2, 0.1f);
  EXPECT_EQ(Log(), "");
}

}  // namespace
}  // namespace script::test
