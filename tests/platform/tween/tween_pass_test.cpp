// Where tweens step in the frame: after the Update pass and after every AfterUpdate
// hook (the toolkit's motion pass among them), in creation order, and a tween made
// during the frame's passes waits for the next frame.
#include "platform/tween/tween.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/player.h"
#include "platform/engine/type.h"
#include "tests/platform/tween/tween_fixture.h"

namespace tween::testing {
namespace {

using engine::GameObject;
using engine::Player;
using engine::Ref;

// Notes each Update, and may start a tween from it.
class Updater : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(Updater, engine::ScriptBehaviour)
 public:
  Updater() = default;
  std::vector<std::string>* log = nullptr;
  std::function<void()> onUpdate;

 protected:
  void Update() override {
    if (log) log->push_back("Update");
    if (onUpdate) onUpdate();
  }
};

ENGINE_DEFINE_TYPE(Updater, "Tests.TweenPassUpdater", "Tests")

Spec ValueNoting(std::vector<std::string>& log, const std::string& name, float duration = 1.0f) {
  Spec s;
  s.kind = Kind::Value;
  s.value = {0, 0, 0, 0};
  s.to = 1;
  s.duration = duration;
  s.ease = Ease::Linear;
  s.onUpdate.function = [&log, name](Tween&) { log.push_back(name); };
  return s;
}

class TweenPassTest : public TweenTest {
 protected:
  void SetUp() override {
    TweenTest::SetUp();
    engine::EnsureRegistered<Updater>();
  }
};

TEST_F(TweenPassTest, TweensStepAfterUpdatesAndAfterUpdateHooksWhateverTheOrderMade) {
  std::vector<std::string> log;
  Ref<GameObject> go = Object("host");
  // The tween exists before the AfterUpdate hook is added, and its pass hooked in
  // first: the later stage still puts it after the hook.
  Ref<Tween> a = Tween::Begin(go.Get(), ValueNoting(log, "tween a"));
  ASSERT_TRUE(a);
  go->AddComponent<Updater>()->log = &log;
  const int hook = player.AddStageHook(Player::Stage::AfterUpdate, [&] { log.push_back("after update"); });
  Ref<Tween> b = Tween::Begin(go.Get(), ValueNoting(log, "tween b"));
  player.Step(0.25f);
  EXPECT_EQ(log, (std::vector<std::string>{"Update", "after update", "tween a", "tween b"}));
  player.RemoveStageHook(hook);
}

TEST_F(TweenPassTest, ATweenMadeDuringTheFrameFirstStepsInTheNext) {
  // Made during the Update pass, in a hook after it, or in the tween pass itself.
  for (const char* where : {"Update", "AfterUpdate", "tween pass"}) {
    SCOPED_TRACE(where);
    std::vector<std::string> log;
    Ref<GameObject> go = Object("host");
    bool made = false;
    auto make = [&] {
      if (made) return;
      made = true;
      Tween::Begin(go.Get(), ValueNoting(log, "new"));
    };
    int hook = 0;
    Ref<Tween> starter;
    if (std::string(where) == "Update") {
      go->AddComponent<Updater>()->onUpdate = make;
    } else if (std::string(where) == "AfterUpdate") {
      hook = player.AddStageHook(Player::Stage::AfterUpdate, make);
    } else {
      Spec s = ValueNoting(log, "starter");
      s.onStart.function = [&](Tween&) { make(); };
      starter = Tween::Begin(go.Get(), s);
    }
    player.Step(0.25f);
    EXPECT_EQ(std::count(log.begin(), log.end(), "new"), 0);
    player.Step(0.25f);
    EXPECT_EQ(std::count(log.begin(), log.end(), "new"), 1);
    if (hook) player.RemoveStageHook(hook);
    go->DestroyImmediate();
  }
}

TEST_F(TweenPassTest, DisabledInactiveAndDestroyedTweensAreSkippedAndTheRestGoOn) {
  std::vector<std::string> log;
  Ref<GameObject> go = Object("host");
  Ref<GameObject> other = Object("other");
  Ref<Tween> held = Tween::Begin(go.Get(), ValueNoting(log, "held"));
  Ref<Tween> hidden = Tween::Begin(other.Get(), ValueNoting(log, "hidden"));
  Ref<Tween> gone = Tween::Begin(go.Get(), ValueNoting(log, "gone"));
  Ref<Tween> last = Tween::Begin(go.Get(), ValueNoting(log, "last"));
  player.Step(0.25f);
  EXPECT_EQ(log, (std::vector<std::string>{"held", "hidden", "gone", "last"}));

  log.clear();
  held->set_enabled(false);
  other->SetActive(false);
  player.Step(0.25f);
  EXPECT_EQ(log, (std::vector<std::string>{"gone", "last"}));
  EXPECT_FLOAT_EQ(held->value(), 0.25f);  // held where it was

  log.clear();
  held->set_enabled(true);
  gone->DestroyImmediate();
  player.Step(0.25f);
  EXPECT_EQ(log, (std::vector<std::string>{"held", "last"}));
  EXPECT_FLOAT_EQ(held->value(), 0.5f);
}

}  // namespace
}  // namespace tween::testing
