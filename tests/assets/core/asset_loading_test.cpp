// Loading: where a load looks and in which order, the routine over frames, the
// pump's limit and time-out, the download slot and the loading figures.

#include <filesystem>

#include "assets/core/asset_manager.h"
#include "assets/core/load_routine.h"
#include "platform/engine/assets/asset_bundle.h"
#include "platform/engine/assets/text_asset.h"
#include "platform/engine/game_object.h"
#include "tests/assets/core/asset_fixture.h"
#include "tests/assets/core/test_loader.h"

namespace orlith::test {
namespace {

using engine::LogType;
using engine::Ref;

std::string TextOf(Asset& asset) {
  auto text = engine::RefCast<engine::TextAsset>(asset.mRes);
  return text ? std::string(text->text()) : std::string("<none>");
}

class AssetLoadingTest : public AssetTest {
 public:
  // "hero" as an external record of version 3 whose CRC is that of the local
  // package (written when asked), with copies where the case puts them.
  struct Places {
    bool local = false;
    bool staleLocal = false;  // the local package is of another version
    bool stream = false;
    bool store = false;
    int32_t extraTag = 0;
  };
  void Setup(const Places& p) {
    int32_t crc = 77;
    if (p.local) {
      crc = TextPackage("data/res/hero.respk", "hero", "local", p.staleLocal ? 2 : 3).crc;
      if (p.staleLocal) crc = 78;  // the record expects another package altogether
    }
    if (p.stream) TextPackage("builtin/hero.respk", "hero", "stream");
    if (p.store) Write("builtin/Prefab/hero.txt", "store");
    Tree(R"({"name":"hero","path":-1,"ver":3,"crc":)" + std::to_string(crc) +
         R"(,"tag":)" + std::to_string(4096 | p.extraTag) + "}");
    InitManager();
  }

 protected:
  // Steps frames until the asset is done (at most 50).
  int StepUntilDone(Asset& asset) {
    int frames = 0;
    while (!asset.isDone() && frames < 50) {
      Step();
      ++frames;
    }
    return frames;
  }
  Asset::AssetRequest Count() {
    return Asset::AssetRequest([this](Asset*) { ++calls_; });
  }
  int calls_ = 0;
};

struct OrderCase {
  const char* what;
  AssetLoadingTest::Places places;
  std::string source;
  AssetStatus syncStatus;
  AssetStatus asyncStatus;
};

const OrderCase kOrder[] = {
    {"valid local copy first", {.local = true, .stream = true, .store = true}, "local", AssetStatus::Loaded,
     AssetStatus::Loaded},
    {"stale local copy gives way", {.local = true, .staleLocal = true, .stream = true, .store = true}, "stream",
     AssetStatus::Loaded, AssetStatus::Loaded},
    {"shipped package next", {.stream = true, .store = true}, "stream", AssetStatus::Loaded, AssetStatus::Loaded},
    {"resource store last", {.store = true}, "store", AssetStatus::Loaded, AssetStatus::Loaded},
    // Nothing anywhere: the blocking load ends interrupted, the routine (no step
    // failed) loaded without a main object; both invalid.
    {"nothing found", {}, "<none>", AssetStatus::Interrupted, AssetStatus::Loaded},
};

TEST_F(AssetLoadingTest, BlockingLoadLooksLocalThenShippedThenStore) {
  for (const OrderCase& c : kOrder) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    calls_ = 0;
    Setup(c.places);
    auto asset = AssetManager::LoadAsset("hero");
    EXPECT_EQ(TextOf(*asset), c.source);
    EXPECT_EQ(asset->mStatus, c.syncStatus);
    EXPECT_EQ(asset->isInvalid(), c.source == "<none>");
    if (c.places.staleLocal) {
      EXPECT_FALSE(Exists("data/res/hero.respk")) << "a stale copy is deleted";
    }
  }
}

TEST_F(AssetLoadingTest, RoutineLooksInTheSameOrder) {
  for (const OrderCase& c : kOrder) {
    for (int32_t tag : {0, static_cast<int32_t>(AssetMetaTag::Async)}) {
      SCOPED_TRACE(std::string(c.what) + (tag ? " (asynchronous steps)" : ""));
      TearDown();
      SetUp();
      calls_ = 0;
      Places places = c.places;
      places.extraTag = tag;
      Setup(places);
      auto asset = AssetManager::LoadAssetAsync("hero", Count());
      EXPECT_EQ(AssetManager::loadingCount(), 1);
      StepUntilDone(*asset);
      EXPECT_EQ(TextOf(*asset), c.source);
      EXPECT_EQ(asset->mStatus, c.asyncStatus);
      EXPECT_EQ(calls_, 1);
      Step();
      EXPECT_EQ(AssetManager::loadingCount(), 0);
      if (c.source == "<none>") {
        EXPECT_TRUE(Logged(LogType::Warning, "load asset [hero] failed"));
      }
    }
  }
}

TEST_F(AssetLoadingTest, AsynchronousStepsSpreadOverFrames) {
  Setup({.stream = true, .extraTag = static_cast<int32_t>(AssetMetaTag::Async)});
  auto asset = AssetManager::LoadAssetAsync("hero", Count());
  Step();
  EXPECT_EQ(asset->mStatus, AssetStatus::Loading) << "the package opens in a later frame";
  EXPECT_GE(StepUntilDone(*asset), 1);
  EXPECT_EQ(TextOf(*asset), "stream");
}

TEST_F(AssetLoadingTest, WithoutReferrersThePackageOpensButNothingLoads) {
  Setup({.stream = true});
  auto asset = AssetManager::LoadAssetAsync("hero");
  StepUntilDone(*asset);
  EXPECT_EQ(asset->mStatus, AssetStatus::Interrupted);
  EXPECT_FALSE(asset->mRes);
  ASSERT_TRUE(asset->mBundle);
  EXPECT_EQ(asset->mBundle->name(), "hero");
  EXPECT_FALSE(asset->isInvalid());
  // A later request with a callback takes the main object from the open package.
  AssetManager::LoadAssetAsync("hero", Count());
  StepUntilDone(*asset);
  EXPECT_EQ(TextOf(*asset), "stream");
  EXPECT_EQ(calls_, 1);
}

TEST_F(AssetLoadingTest, OneListEntryPerAsset) {
  Setup({.store = true});
  auto a = AssetManager::LoadAssetAsync("hero");
  auto b = AssetManager::LoadAssetAsync("hero", Count());
  EXPECT_EQ(a.Raw(), b.Raw());
  EXPECT_EQ(AssetManager::loadingCount(), 1);
}

TEST_F(AssetLoadingTest, PumpAdvancesOnlyTheHeadOfTheList) {
  Tree(R"({"name":"a","tag":2},{"name":"b","tag":2},{"name":"c","tag":2})");
  for (const char* name : {"a", "b", "c"}) Write(std::string("builtin/Prefab/") + name + ".txt", name);
  InitManager();
  struct Case {
    int32_t set, stored;
    int advanced;
  };
  for (Case c : {Case{0, 1, 1}, Case{1, 1, 1}, Case{2, 2, 2}}) {
    SCOPED_TRACE(c.set);
    TearDown();
    SetUp();
    calls_ = 0;
    Tree(R"({"name":"a","tag":2},{"name":"b","tag":2},{"name":"c","tag":2})");
    for (const char* name : {"a", "b", "c"}) Write(std::string("builtin/Prefab/") + name + ".txt", name);
    InitManager();
    AssetManager::set_maxParallelCount(c.set);
    EXPECT_EQ(AssetManager::maxParallelCount(), c.stored);
    std::vector<Ref<Asset>> assets;
    for (const char* name : {"a", "b", "c"}) assets.push_back(AssetManager::LoadAssetAsync(name, Count()));
    Step();
    int started = 0;
    for (const auto& a : assets) started += a->mStatus != AssetStatus::NotLoaded;
    EXPECT_EQ(started, c.advanced);
    EXPECT_EQ(assets[0]->mStatus, AssetStatus::Loading);
    for (int i = 0; i < 20 && AssetManager::loadingCount() > 0; ++i) Step();
    EXPECT_EQ(calls_, 3);
  }
}

// A download step that never ends, and says when its frame is freed.
struct Marker {
  bool* freed;
  ~Marker() { *freed = true; }
};

TEST_F(AssetLoadingTest, StalledLoadTimesOutAndRestartsWhenAskedAgain) {
  Setup({});
  AssetManager::ApplyUrl("http://127.0.0.1:1/", "", "", "");
  AssetManager::TIME_OUT() = 5;
  bool freed = false;
  int downloads = 0;
  AssetManager::DownloadHook() = [&](LoadContext& ctx) -> LoadRoutine {
    ++downloads;
    Marker marker{&freed};
    (void)ctx;
    for (;;) co_await NextStep{};
  };
  std::vector<std::string> events;
  auto go = engine::GameObject::Create("loader");
  auto loader = go->AddComponent<TestLoader>();
  loader->events = &events;
  auto asset = AssetManager::LoadAssetAsync("hero", loader.Get());
  Step(1.0f, 3);
  EXPECT_EQ(downloads, 1);
  EXPECT_FALSE(asset->isDone());
  // The routine began in the first frame (real time 1): it expires after 6.
  Step(3.5f);
  EXPECT_TRUE(asset->isTimeOut());
  EXPECT_EQ(AssetManager::loadingCount(), 0) << "the pump drops a timed-out load";
  EXPECT_TRUE(Logged(LogType::Warning, "load asset [hero] timed out"));
  EXPECT_EQ(events, (std::vector<std::string>{"loader.add:hero"})) << "loaders are not told of a time-out";
  EXPECT_FALSE(freed) << "the routine stays with the asset";
  AssetManager::LoadAssetAsync("hero");
  EXPECT_TRUE(freed) << "a new request drops the old routine";
  Step();
  EXPECT_EQ(downloads, 2);
  // The new routine's marker points at this test's locals.
  asset->mLoadCoroutine.reset();
}

TEST_F(AssetLoadingTest, DownloadSlotGetsTheLoadAndItsPackageIsUsed) {
  Setup({.stream = true});
  AssetManager::ApplyUrl("http://cdn/", "", "", "");
  LoadContext seen;
  AssetManager::DownloadHook() = [&](LoadContext& ctx) -> LoadRoutine {
    seen = ctx;
    co_await NextStep{};
    TextPackage("data/res/hero.respk", "hero", "downloaded", 3);
    ctx.bundle = engine::AssetBundle::LoadFromFile(ctx.localPath);
  };
  auto asset = AssetManager::LoadAssetAsync("hero", Count());
  StepUntilDone(*asset);
  EXPECT_EQ(seen.asset, asset.Raw());
  EXPECT_EQ(seen.url, "http://cdn/res/adr/hero.respk");
  EXPECT_EQ(seen.localPath, Dir("data") + "/res/hero.respk");
  EXPECT_EQ(seen.fileName, "hero.respk");
  EXPECT_FALSE(seen.interrupt);
  EXPECT_EQ(TextOf(*asset), "downloaded");
  EXPECT_EQ(asset->mStatus, AssetStatus::Loaded);
}

TEST_F(AssetLoadingTest, WithoutADownloadStepTheLoadFallsBackAsAfterAFailedDownload) {
  struct Case {
    Places places;
    std::string source;
    AssetStatus status;
  };
  const Case cases[] = {
      {{.stream = true}, "stream", AssetStatus::Loaded},
      {{.store = true}, "store", AssetStatus::Loaded},
      {{}, "<none>", AssetStatus::Interrupted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    TearDown();
    SetUp();
    calls_ = 0;
    Setup(c.places);
    AssetManager::ApplyUrl("http://cdn/", "", "", "");
    auto asset = AssetManager::LoadAssetAsync("hero", Count());
    StepUntilDone(*asset);
    EXPECT_EQ(TextOf(*asset), c.source);
    EXPECT_EQ(asset->mStatus, c.status);
  }
}

TEST_F(AssetLoadingTest, BlockingLoadOfAMissingExternalCopyHandsOverToTheRoutine) {
  Setup({.stream = true});
  AssetManager::ApplyUrl("http://cdn/", "", "", "");
  auto asset = AssetManager::LoadAsset("hero");
  EXPECT_EQ(asset->mStatus, AssetStatus::NotLoaded);
  EXPECT_EQ(AssetManager::loadingCount(), 1);
}

TEST_F(AssetLoadingTest, PackageWithoutTheMainObjectFallsBackToTheStore) {
  Package("builtin/hero.respk", {{"other.txt", "x"}});
  Tree(R"({"name":"hero"})");
  InitManager();
  auto asset = AssetManager::LoadAssetAsync("hero", Count());
  StepUntilDone(*asset);
  EXPECT_EQ(asset->mStatus, AssetStatus::Interrupted) << "the package step failed and the store had nothing";
  EXPECT_FALSE(asset->mBundle) << "the package is unloaded";
  Write("builtin/Prefab/hero.txt", "store");
  auto again = AssetManager::LoadAsset("hero");
  EXPECT_EQ(TextOf(*again), "store");
}

TEST_F(AssetLoadingTest, BrokenShippedPackageIsLoggedAndOthersGoOn) {
  Write("builtin/hero.respk", "this is not a zip archive at all");
  TextPackage("builtin/ally.respk", "ally", "fine");
  Write("builtin/Prefab/hero.txt", "store");
  Tree(R"({"name":"hero"},{"name":"ally"})");
  InitManager();
  auto hero = AssetManager::LoadAssetAsync("hero", Count());
  auto ally = AssetManager::LoadAssetAsync("ally", Count());
  StepUntilDone(*hero);
  StepUntilDone(*ally);
  EXPECT_EQ(TextOf(*hero), "store");
  EXPECT_EQ(TextOf(*ally), "fine");
  EXPECT_TRUE(Logged(LogType::Error, "hero.respk"));
}

TEST_F(AssetLoadingTest, LoaderHearsBeforeCallbacksAndBothOnce) {
  Setup({.stream = true, .extraTag = static_cast<int32_t>(AssetMetaTag::Async)});
  std::vector<std::string> events;
  auto go = engine::GameObject::Create("loader");
  auto loader = go->AddComponent<TestLoader>();
  loader->events = &events;
  AssetManager::LoadAssetAsync("hero", Asset::AssetRequest([&](Asset* a) { events.push_back("cb:" + a->mName); }));
  auto asset = AssetManager::LoadAssetAsync("hero", loader.Get());
  StepUntilDone(*asset);
  Step(0.1f, 3);
  EXPECT_EQ(events, (std::vector<std::string>{"loader.add:hero", "loader.complete:hero", "cb:hero"}));
  EXPECT_EQ(asset->mUseCount, 2);
}

TEST_F(AssetLoadingTest, FindAssetBundleNamesAnUnnamedPackage) {
  TextPackage("builtin/Hero.respk", "Hero", "x");
  auto bundle = engine::AssetBundle::LoadFromFile(Dir("builtin/Hero.respk"));
  ASSERT_TRUE(bundle);
  EXPECT_FALSE(AssetManager::FindAssetBundle(""));
  EXPECT_FALSE(AssetManager::FindAssetBundle("other"));
  EXPECT_EQ(AssetManager::FindAssetBundle("Hero").Raw(), bundle.Raw());
  EXPECT_EQ(bundle->name(), "hero");
  EXPECT_EQ(AssetManager::FindAssetBundle("HERO").Raw(), bundle.Raw()) << "by the lower-case name";
}

TEST_F(AssetLoadingTest, OpenPackageIsFoundWhenItCannotOpenTwice) {
  Setup({.stream = true});
  auto held = engine::AssetBundle::LoadFromFile(Dir("builtin/hero.respk"));
  ASSERT_TRUE(held);
  auto asset = AssetManager::LoadAsset("hero");
  EXPECT_EQ(asset->mBundle.Raw(), held.Raw());
  EXPECT_EQ(TextOf(*asset), "stream");
}

TEST_F(AssetLoadingTest, LoadingFigures) {
  Tree(R"({"name":"a","tag":2,"bundleSize":100},{"name":"b","tag":2,"bundleSize":300})");
  Write("builtin/Prefab/a.txt", "a");
  InitManager();
  EXPECT_EQ(AssetManager::loadingProgress(), 0.0f);
  EXPECT_EQ(AssetManager::GetLoadingProgress(5), 1.0f) << "an empty list is complete";
  auto a = AssetManager::LoadAssetAsync("a", Count());
  auto b = AssetManager::LoadAssetAsync("b", Count());
  a->mPercent = 0.5f;
  EXPECT_EQ(AssetManager::GetLoadingProgress(1), 0.0f) << "fewer started than loading";
  EXPECT_FLOAT_EQ(AssetManager::GetLoadingProgress(4), (2 + 0.5f) / 4);
  EXPECT_FLOAT_EQ(AssetManager::loadingProgress(), 0.25f);

  float progress = -1;
  EXPECT_TRUE(AssetManager::GetLoadingProgress({}, progress));
  EXPECT_EQ(progress, 1.0f);
  std::vector<Ref<Asset>> both{a, b};
  EXPECT_FALSE(AssetManager::GetLoadingProgress(both, progress));
  EXPECT_FLOAT_EQ(progress, 50.0f / 400.0f);
  a->Done(false);
  a->mRes = engine::TextAsset::Create("a");
  b->mPercent = 0.5f;
  EXPECT_FALSE(AssetManager::GetLoadingProgress(both, progress));
  EXPECT_FLOAT_EQ(progress, 250.0f / 400.0f);
  b->Done(true);
  EXPECT_TRUE(AssetManager::GetLoadingProgress(both, progress)) << "an invalid asset ends the wait";
  EXPECT_FLOAT_EQ(progress, 1.0f) << "what was gathered before it";
}

}  // namespace
}  // namespace orlith::test
