// tests/platform/toolkit/global_press_test.cpp
#include "platform/toolkit/global_press.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"

namespace toolkit {
namespace {

TEST(GlobalPress, HandlerLeavingWhileItRunsIsNotCalledAgain) {
  std::vector<int> calls;
  int self = 0;
  // The handler captures its own id by reference, because the id is known only after Add returns.
  // The first raise gives 1 and 2; the second reaches just the other handler, which records 3 for
  // a release.
  self = OnGlobalPress().Add([&](engine::GameObject*, bool) {
    calls.push_back(1);
    OnGlobalPress().Remove(self);
    OnGlobalPress().Remove(self);  // a second removal does nothing
  });
  const int other = OnGlobalPress().Add([&](engine::GameObject*, bool pressed) { calls.push_back(pressed ? 2 : 3); });
  RaiseGlobalPress(nullptr, true);
  RaiseGlobalPress(nullptr, false);
  OnGlobalPress().Remove(other);
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));
}

TEST(GlobalPress, ThrowingHandlerIsLoggedAndOthersStillRun) {
  engine::LogCapture log;
  engine::Ref<engine::GameObject> go = engine::GameObject::Create("pressed");
  engine::GameObject* seen = nullptr;
  // The failing handler is added first, so the second one shows that the raise carries on past an
  // exception.
  const int bad = OnGlobalPress().Add([](engine::GameObject*, bool) { throw std::runtime_error("handler broke"); });
  const int good = OnGlobalPress().Add([&](engine::GameObject* g, bool) { seen = g; });
  RaiseGlobalPress(go.Get(), true);
  // The handler list outlives the test while the handlers capture its locals, so they have to be
  // removed before the test returns.
  OnGlobalPress().Remove(bad);
  OnGlobalPress().Remove(good);
  EXPECT_EQ(seen, go.Get());
  EXPECT_TRUE(log.Contains(engine::LogType::Exception, "handler broke"));
  go->DestroyImmediate();
}

}  // namespace
}  // namespace toolkit
