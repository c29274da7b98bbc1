// Opening windows by name from packages: a load still running (shown on the status
// bar, the last argument wins), templates without a window, and missing assets.

#include <gtest/gtest.h>

#include <string>

#include "core/timer.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ticks.h"
#include "tests/assets/core/asset_fixture.h"
#include "tests/ui/win_support.h"
#include "ui/status/status_bar.h"
#include "ui/win/win.h"
#include "ui/win/win_root.h"

namespace orlith {
namespace {

using testing::RecWin;
using testing::WinJournal;

// Opens windows by name through the asset manager and follows them from the request to the
// finished window or the logged error. SetUp writes two small packages and a tree naming them
// before it starts the manager, then makes the root that windows open under. Loads take several
// frames, so the tests step until a condition holds. The window, status bar, timer and journal
// states are static, so they are reset both before and after a test.
class WinLoadTest : public test::AssetTest {
 protected:
  void SetUp() override {
    AssetTest::SetUp();
    EnsureUiTypes();
    // The prefab names its component as text, so the type must be registered before the package is
    // loaded.
    engine::EnsureRegistered<RecWin>();
    Timer::Reset();
    Win::ResetForTests();
    StatusBar::ResetForTests();
    WinJournal::Get() = WinJournal{};
    Package("builtin/shop.respk",
            {{"shop.prefab", R"({"objects":[{"name":"shop","components":[{"type":"Test.RecWin"}]}]})"}});
    Package("builtin/plain.respk", {{"plain.prefab", R"({"objects":[{"name":"plain"}]})"}});
    // "tag": 2 makes the loads take frames.
    Tree(R"({"name":"shop","tag":2},{"name":"plain","tag":2})");
    InitManager();
    engine::GameObject::Create("root")->AddComponent<WinRoot>();
    Step();
  }
  void TearDown() override {
    Win::ResetForTests();
    StatusBar::ResetForTests();
    Timer::Reset();
    WinJournal::Get() = WinJournal{};
    AssetTest::TearDown();
  }
  // Gives up after 60 steps, 1.2 s, without failing, so callers check the result themselves.
  void StepUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 60 && !done(); ++i) Step(0.02f);
  }
};

// A second request during the load must reuse the pending entry and replace its argument: one
// init, with 2. The argument is then cleared, while the entry goes on holding the asset.
TEST_F(WinLoadTest, AWindowStillLoadingOpensOnceWithTheLastArgument) {
  Win::Open("shop", engine::Value(1));
  ASSERT_EQ(Win::Get("shop", true), nullptr) << "still loading";
  ASSERT_EQ(Win::Loader()->mWinAssets.size(), 1u);
  engine::Ref<Asset> asset = Win::Loader()->mWinAssets[0].asset;
  EXPECT_FALSE(StatusBar::Waiting().empty() && StatusBar::Current().empty()) << "the load shows on the status bar";
  Win::Open("shop", engine::Value(2));
  EXPECT_EQ(Win::Loader()->mWinAssets.size(), 1u);
  StepUntil([] { return Win::Get("shop", true) != nullptr; });
  auto* shop = engine::Cast<RecWin>(Win::Get("shop", true));
  ASSERT_NE(shop, nullptr);
  EXPECT_EQ(WinJournal::Get().notes, (std::vector<std::string>{"shop init 2"}));
  EXPECT_TRUE(Win::Loader()->Contains(asset.Get())) << "the entry stays, holding the asset";
  EXPECT_TRUE(Win::Loader()->mWinAssets[0].arg.IsNone());
  Step(0.02f);
  EXPECT_EQ(shop->State(), Win::WinState::Opened);
}

// The first name loads but its prefab carries no window, and the second is not in the tree.
TEST_F(WinLoadTest, BadAssetsAreLoggedAndNeverRegistered) {
  struct Case {
    const char* name;
    const char* log;
  };
  const Case cases[] = {
      {"plain", "can not get Win from prefab $plain"},
      {"nowhere", "invalid win asset : nowhere"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Win::Open(c.name, engine::Value());
    StepUntil([&] { return Logged(engine::LogType::Error, c.log); });
    EXPECT_TRUE(Logged(engine::LogType::Error, c.log));
    EXPECT_EQ(Win::Get(c.name, true), nullptr);
  }
}

}  // namespace
}  // namespace orlith
