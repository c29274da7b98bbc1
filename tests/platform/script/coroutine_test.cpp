// Lua coroutines waiting on the engine's routines, on a stepped clock.
#include <gtest/gtest.h>

#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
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
    RegisterCoroutineWaits(L, host);
    Run("log = {}; function mark(what) log[#log + 1] = what .. '@' .. frame end");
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

TEST_F(CoroutineTest, WaitOutsideACoroutineAndErrorsAfterAWait) {
  EXPECT_NE(ErrorOf("coroutine.step()").find("attempt to wait outside a coroutine"), std::string::npos);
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
