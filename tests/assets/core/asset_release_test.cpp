// Release passes by level, their rate limit, the memory check, and unloading
// single resources.

#include <stdexcept>

#include "assets/core/asset_hooks.h"
#include "assets/core/asset_manager.h"
#include "platform/engine/assets/asset_bundle.h"
#include "platform/engine/assets/material.h"
#include "platform/engine/assets/resources.h"
#include "platform/engine/assets/text_asset.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/game_object.h"
#include "tests/assets/core/asset_fixture.h"
#include "tests/assets/core/test_loader.h"

namespace orlith::test {
namespace {

using engine::LogType;
using engine::Ref;

// Drives AssetManager's release passes over asset records made by hand, and reads the outcome back
// from their status or resource. Loaded registers the records, ReleaseAsset picks from them by
// level, and Released counts those left Interrupted. The manager's records, pass times and waiting
// level outlive a single call, so a test that needs a clean start in mid-body runs TearDown and
// SetUp again. A second fixture feeds device memory figures and steps the clock, so that the
// manager's own check starts the passes. The last tests unload single objects without a level.
class AssetReleaseTest : public AssetTest {
 protected:
  void SetUp() override {
    AssetTest::SetUp();
    InitManager();
  }
  // n loaded assets "a0".."a{n-1}" used 0..n-1 times.
  std::vector<Ref<Asset>> Loaded(int n) {
    std::vector<Ref<Asset>> out;
    for (int i = 0; i < n; ++i) {
      // No loading happens: the record is registered and then given its final state by hand. The
      // use count equals the index, so the least used assets are those with the lowest indexes,
      // which the tests rely on when they check which ones went.
      auto a = AssetManager::CreateAsset("a" + std::to_string(i));
      a->mStatus = AssetStatus::Loaded;
      a->mRes = engine::TextAsset::Create("x", a->mName);
      a->mUseCount = i;
      out.push_back(a);
    }
    return out;
  }
  static int Released(const std::vector<Ref<Asset>>& assets) {
    int n = 0;
    for (const auto& a : assets) n += a->mStatus == AssetStatus::Interrupted;
    return n;
  }
  Ref<TestLoader> Holder() {
    auto loader = engine::GameObject::Create("holder")->AddComponent<TestLoader>();
    return loader;
  }
};

// The expected counts fit 20 * level / 80 rounded down, with levels 1 to 10 counted as 10. Level
// 11 gives 2.75, so 2; level 79 gives 19.75, so 19; from 80 on all 20 go. Zero and negative levels
// release nothing.
TEST_F(AssetReleaseTest, LevelChoosesHowManyLeastUsedAssetsGo) {
  struct Case {
    int level, released;
  };
  for (Case c : {Case{0, 0}, Case{-3, 0}, Case{1, 2}, Case{5, 2}, Case{10, 2}, Case{11, 2}, Case{40, 10},
                 Case{79, 19}, Case{80, 20}, Case{100, 20}}) {
    SCOPED_TRACE(c.level);
    // SetUp has already run once for the test, so each case first tears that manager down.
    // Otherwise the records and the pass time of the case before would change the count.
    TearDown();
    SetUp();
    auto assets = Loaded(20);
    AssetManager::ReleaseAsset(c.level);
    EXPECT_EQ(Released(assets), c.released);
    for (int i = 0; i < c.released && c.level < 80; ++i) {
      EXPECT_EQ(assets[static_cast<size_t>(i)]->mStatus, AssetStatus::Interrupted) << "least used first: " << i;
    }
    EXPECT_TRUE(Logged(LogType::Log, "asset release level = " + std::to_string(c.level)));
  }
}

TEST_F(AssetReleaseTest, AssetsInUseLoadingOrFixedStay) {
  auto assets = Loaded(20);
  assets[1]->mStatus = AssetStatus::Loading;
  assets[1]->ResetExpiredTime();
  assets[2]->mMeta->AddTag(AssetMetaTag::Fixed);
  auto holder = Holder();
  assets[3]->AddLoader(holder.Get());
  // Keeps the asset at the fourth lowest count whatever AddLoader did to it. With a higher count
  // it could fall outside the ten candidates and survive without its loader being the reason.
  assets[3]->mUseCount = 3;
  // The callback is added while the asset counts as not loaded, so it is left waiting. The pass
  // then meets a Loaded asset with one callback, which it must drop without calling.
  assets[4]->mStatus = AssetStatus::NotLoaded;
  assets[4]->AddCallback(Asset::AssetRequest([](Asset*) { FAIL() << "dropped callbacks are not called"; }));
  assets[4]->mStatus = AssetStatus::Loaded;
  AssetManager::ReleaseAsset(40);
  for (int i = 0; i < 20; ++i) {
    // Level 40 covers the ten lowest counts, indexes 0 to 9. The three protected ones among them
    // are not made up for from index 10 upward, so seven assets go.
    bool stays = i == 1 || i == 2 || i == 3 || i >= 10;
    EXPECT_EQ(assets[static_cast<size_t>(i)]->mRes.Live(), stays) << i;
  }
  EXPECT_EQ(assets[4]->CallbackCount(), 0u);
  EXPECT_TRUE(assets[2]->mRes.Live());
  // A destroyed loader no longer holds its asset.
  engine::DestroyImmediate(holder->gameObject());
  // Dispose is not forced here, so the resource goes only because the destroyed loader no longer
  // counts.
  assets[3]->Dispose();
  EXPECT_FALSE(assets[3]->mRes);
}

TEST_F(AssetReleaseTest, ForcedUnloadIgnoresLoaders) {
  auto assets = Loaded(1);
  auto holder = Holder();
  assets[0]->AddLoader(holder.Get());
  AssetManager::UnLoadAsset("a0");
  EXPECT_TRUE(assets[0]->mRes.Live());
  AssetManager::UnLoadAsset("a0", true);
  EXPECT_FALSE(assets[0]->mRes);
  EXPECT_EQ(assets[0]->mStatus, AssetStatus::Interrupted);
  // An unknown name must simply pass: there is nothing to expect beyond the call returning.
  AssetManager::UnLoadAsset("nobody");
}

TEST_F(AssetReleaseTest, InTheBackgroundEveryPassIsAFullOne) {
  auto assets = Loaded(4);
  assets[0]->mMeta->AddTag(AssetMetaTag::Fixed);
  engine::Application::SetPaused(true);
  EXPECT_TRUE(AssetManager::inBackground());
  // In the foreground level 20 would take one of four assets (4 * 20 / 80). Paused, the level is
  // raised to 100 and the three that are not fixed go.
  AssetManager::ReleaseAsset(20);
  EXPECT_EQ(AssetManager::lastReleaseLevel(), 100);
  EXPECT_EQ(Released(assets), 3) << "a fixed asset survives level 100";
  engine::Application::SetPaused(false);
  EXPECT_FALSE(AssetManager::inBackground());
}

TEST_F(AssetReleaseTest, PassesAreRateLimitedAndTheHighestWaitingLevelRuns) {
  AssetManager::releaseInterval() = 60;
  auto assets = Loaded(8);
  // The first pass runs at once. The requests after it fall inside the 60 s interval, where only
  // the highest level is kept, so neither 45 nor -1 replaces 60.
  AssetManager::ReleaseAsset(30);
  AssetManager::ReleaseAsset(60);
  AssetManager::ReleaseAsset(45);
  AssetManager::ReleaseAsset(-1);
  EXPECT_EQ(AssetManager::lastReleaseLevel(), 30);
  EXPECT_EQ(AssetManager::pendingReleaseLevel(), 60);
  // Five frames of 10 s make 50 s, still inside the interval; the 10.5 s step further down brings
  // it to 60.5 s and lets the waiting pass run.
  Step(10.0f, 5);
  EXPECT_EQ(AssetManager::lastReleaseLevel(), 30) << "kept and retried each frame";
  EXPECT_EQ(CountLogged("asset release level"), 1);
  Step(10.5f);
  EXPECT_EQ(AssetManager::lastReleaseLevel(), 60);
  EXPECT_EQ(AssetManager::pendingReleaseLevel(), -1);
  EXPECT_EQ(CountLogged("asset release level = 60"), 1);
}

TEST_F(AssetReleaseTest, RefusedLevelMinusOneIsDropped) {
  AssetManager::ReleaseAsset(10);
  AssetManager::ReleaseAsset(-1);
  // The same -1 is what the manager reports when no level waits, so a refused -1 must not look
  // like a request.
  EXPECT_EQ(AssetManager::pendingReleaseLevel(), -1);
}

TEST_F(AssetReleaseTest, ListenersHearFirstAndTheirFailuresDoNotStopThePass) {
  auto assets = Loaded(2);
  std::vector<std::string> heard;
  AssetManager::OnReleaseAsset().Add([&](int32_t level) {
    heard.push_back("native " + std::to_string(level));
    EXPECT_TRUE(assets[0]->mRes.Live()) << "told before anything is released";
    throw std::runtime_error("native listener failed");
  });
  AssetManager::SetScriptReleaseHandler([&](int32_t level) {
    heard.push_back("script " + std::to_string(level));
    throw std::runtime_error("script handler failed");
  });
  AssetManager::ReleaseAsset(90);
  EXPECT_EQ(heard, (std::vector<std::string>{"native 90", "script 90"}));
  EXPECT_TRUE(Logged(LogType::Exception, "native listener failed"));
  EXPECT_TRUE(Logged(LogType::Exception, "script handler failed"));
  EXPECT_EQ(Released(assets), 2);
}

TEST_F(AssetReleaseTest, ScriptOrderDecidesWhichAssetsGo) {
  auto assets = Loaded(10);
  // Most used first.
  Asset::weightComp() = [](Asset* a, Asset* b) { return b->mUseCount - a->mUseCount; };
  AssetManager::ReleaseAsset(40);
  EXPECT_EQ(Released(assets), 5);
  EXPECT_FALSE(assets[9]->mRes);
  EXPECT_TRUE(assets[0]->mRes.Live());
}

TEST_F(AssetReleaseTest, InconsistentOrFailingOrderStaysSafe) {
  auto assets = Loaded(40);
  int calls = 0;
  // The answers cycle through 0, 1 and -1 whatever the assets are, so they form no valid ordering.
  // The pass must still release exactly half of the 40.
  Asset::weightComp() = [&](Asset*, Asset*) { return (++calls % 3) - 1; };
  AssetManager::ReleaseAsset(40);
  EXPECT_EQ(Released(assets), 20);
  TearDown();
  SetUp();
  assets = Loaded(40);
  Asset::weightComp() = [](Asset*, Asset*) -> int32_t { throw std::runtime_error("bad order"); };
  AssetManager::ReleaseAsset(40);
  EXPECT_TRUE(Logged(LogType::Exception, "bad order"));
  EXPECT_EQ(Released(assets), 20);
  EXPECT_FALSE(assets[0]->mRes) << "the use count decides instead";
}

TEST_F(AssetReleaseTest, FullPassCollectsAndRebuildsPackedTextures) {
  int rebuilds = 0;
  AssetHooks::ReBuildPackTexture() = [&] { ++rebuilds; };
  AssetManager::ReleaseAsset(50);
  EXPECT_EQ(rebuilds, 0);
  // Lets the interval since the level 50 pass run out, so the level 80 request runs at once
  // instead of waiting.
  Step(61.0f, 2);
  AssetManager::ReleaseAsset(80);
  EXPECT_EQ(rebuilds, 1);
  // The hook refers to a local variable of this test, so it must not outlive it.
  AssetHooks::ReBuildPackTexture() = nullptr;
}

// ---- the memory check, on the fake device's figures

class MemoryCheckTest : public AssetReleaseTest {
 protected:
  void SetUp() override {
    AssetReleaseTest::SetUp();
    AssetManager::checkMemInterval() = 5;
    // Without an interval, a pass that the memory check asks for runs in the same step and can be
    // expected right after Reading.
    AssetManager::releaseInterval() = 0;
    assets_ = Loaded(10);
  }
  void Reading(int64_t availMb) {
    SetMemory(1000, availMb);
    // Slightly more than the 5 s check interval, so each reading is seen by a check. Available
    // over total gives the share: 500 of 1000 is 0.5.
    Step(5.5f);
  }
  std::vector<Ref<Asset>> assets_;
};

TEST_F(MemoryCheckTest, FirstReadingBecomesTheBaseline) {
  Reading(500);
  EXPECT_EQ(AssetManager::lastReleaseLevel(), 0);
  EXPECT_EQ(CountLogged("asset release level"), 0);
}

TEST_F(MemoryCheckTest, LowMemoryDropReleasesEverythingThenWarnsWhenStillLow) {
  Reading(500);
  Reading(300);
  EXPECT_EQ(AssetManager::lastReleaseLevel(), 80);
  EXPECT_EQ(Released(assets_), 10);
  // Two short frames stay far below the 5 s interval, so this check comes from the finished pass
  // and not from the clock.
  Step(0.1f, 2);  // the sweep completes, the check after it still reads low
  EXPECT_TRUE(Logged(LogType::Warning, "release exhaust warning"));
  EXPECT_EQ(CountLogged("asset release level"), 1) << "no loop of full passes";
}

TEST_F(MemoryCheckTest, LowAfterAPartialPassAsksForAFullOne) {
  Reading(500);
  AssetManager::ReleaseAsset(20);
  SetMemory(1000, 300);
  Step(0.1f, 2);
  EXPECT_EQ(AssetManager::lastReleaseLevel(), 80);
}

TEST_F(MemoryCheckTest, BigDropWithEnoughMemoryReleasesHalfway) {
  // The share falls by 0.2, as in the low memory test, but 0.6 is not low, so the pass is partial.
  Reading(800);
  Reading(600);
  EXPECT_EQ(AssetManager::lastReleaseLevel(), 50);
}

TEST_F(MemoryCheckTest, BaselineFollowsMemoryUpward) {
  Reading(500);
  Reading(560);
  Reading(400);
  // From 0.56 to 0.40 is a fall of 0.16, enough for a pass; from 0.50 it would be 0.10, which the
  // second half shows is too little.
  EXPECT_EQ(AssetManager::lastReleaseLevel(), 50) << "measured against 0.56, not 0.50";
  TearDown();
  SetUp();
  Reading(500);
  Reading(540);  // a rise under one step leaves the baseline
  Reading(400);
  EXPECT_EQ(CountLogged("asset release level"), 0);
}

TEST_F(MemoryCheckTest, SmallDropsAndUnreadableFiguresChangeNothing) {
  Reading(500);
  Reading(420);
  // A total or an available figure of zero counts as no reading. Taken literally, 0 of 1000 would
  // be a fall to nothing and start a full pass.
  SetMemory(0, 0);
  Step(5.5f);
  SetMemory(1000, 0);
  Step(5.5f);
  EXPECT_EQ(CountLogged("asset release level"), 0);
}

TEST_F(MemoryCheckTest, LowMemoryChecksAgainSooner) {
  AssetManager::checkMemInterval() = 60;
  SetMemory(1000, 300);
  Step(1.0f);  // baseline 0.3, already low: the next check comes 10 s later
  SetMemory(1000, 200);
  Step(10.5f);
  EXPECT_EQ(AssetManager::lastReleaseLevel(), 80);
}

// ---- single resources

TEST_F(AssetReleaseTest, RuntimeResourcesAreDestroyedStoredOnesUnloaded) {
  auto made = engine::Texture2D::Create(2, 2);
  Write("builtin/Texture/tex_a.txt", "");
  auto stored = engine::Resources::Load<engine::TextAsset>("Texture/tex_a");
  ASSERT_TRUE(stored);
  // A positive instance ID tells a stored resource from one made at run time, so this makes sure
  // that both ways of unloading are exercised.
  ASSERT_GT(stored->GetInstanceID(), 0);
  AssetManager::UnLoadTexture(made.Get());
  AssetManager::UnLoadObject(stored.Get());
  Step();
  EXPECT_TRUE(made->destroyed());
  EXPECT_TRUE(stored->destroyed());

  auto tex = engine::Texture2D::Create(2, 2);
  auto mat = engine::Material::Create();
  mat->set_mainTexture(tex);
  AssetManager::UnLoadObject(mat.Get());
  auto go = engine::GameObject::Create("copy");
  auto cmp = engine::GameObject::Create("owner")->AddComponent<TestLoader>();
  AssetManager::UnLoadObject(go.Get());
  AssetManager::UnLoadObject(cmp.Get());
  AssetManager::UnLoadObject(nullptr);
  Step();
  // Only the material was unloaded; its main texture goes with it.
  EXPECT_TRUE(tex->destroyed());
  EXPECT_TRUE(mat->destroyed());
  EXPECT_TRUE(go->destroyed());
  EXPECT_TRUE(cmp->destroyed()) << "a component takes its object along";
}

TEST_F(AssetReleaseTest, UnloadingAPackageTakesItsObjects) {
  TextPackage("data/p.respk", "p", "x");
  auto bundle = engine::AssetBundle::LoadFromFile(Dir("data/p.respk"));
  auto text = bundle->LoadAsset("p");
  AssetManager::UnLoadObject(bundle.Get());
  // No Step comes between, so the package and the object loaded from it are gone as soon as the
  // call returns.
  EXPECT_FALSE(bundle);
  EXPECT_FALSE(text);
}

TEST_F(AssetReleaseTest, AvailableAssetsAreDoneAndValid) {
  auto assets = Loaded(3);
  assets[1]->mRes = nullptr;
  // Each of the two excluded assets fails one condition: the second is Loaded without a resource,
  // the third has a resource but is not loaded.
  assets[2]->mStatus = AssetStatus::NotLoaded;
  auto available = AssetManager::GetAvailableAssets();
  ASSERT_EQ(available.size(), 1u);
  EXPECT_EQ(available[0].Raw(), assets[0].Raw());
}

}  // namespace
}  // namespace orlith::test
