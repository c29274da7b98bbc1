// The loader components: single and multi loaders from code and from scene files,
// their progress, release, and callbacks that change the loader set.

#include <string>
#include <vector>

#include "assets/core/asset_manager.h"
#include "assets/core/multi_asset_loader.h"
#include "assets/core/single_asset_loader.h"
#include "platform/engine/assets/text_asset.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene_file.h"
#include "platform/engine/scene_manager.h"
#include "tests/assets/core/asset_fixture.h"
#include "tests/assets/core/recording_loaders.h"

namespace orlith::test {
namespace {

using engine::Ref;
using Events = std::vector<std::string>;

class AssetLoadersTest : public AssetTest {
 protected:
  void SetUp() override {
    AssetTest::SetUp();
    go_ = engine::GameObject::Create("loaders");
    EnsureRegistered();
    for (const char* name : {"hero", "tex_a", "tex_b"}) TextPackage(std::string("builtin/") + name + ".respk", name, name);
    Tree(R"({"name":"hero"},{"name":"tex_a"},{"name":"tex_b"})");
    InitManager();
  }
  static void EnsureRegistered() {
    // The loaders themselves come with the asset core's types (the fixture's start).
    engine::EnsureRegistered<RecordingSingle, RecordingMulti>();
  }
  template <class T>
  Ref<T> Add(const char* tag = "loader") {
    Ref<T> loader = go_->AddComponent<T>();
    if constexpr (requires { loader->events; }) {
      loader->events = &events_;
      loader->tag = tag;
    }
    return loader;
  }
  // onAssetLoad that writes "tag.load:asset".
  AssetLoader::OnAssetLoad Note(const std::string& tag) {
    return AssetLoader::OnAssetLoad([this, tag](AssetLoader*, Asset* a) { events_.push_back(tag + ".load:" + a->mName); });
  }
  int StepUntil(const std::function<bool()>& done) {
    int frames = 0;
    while (!done() && frames < 50) {
      Step();
      ++frames;
    }
    return frames;
  }

  Ref<engine::GameObject> go_;
  Events events_;
};

TEST_F(AssetLoadersTest, SingleLoadTellsInOrderAndDisposeKeepsTheAsset) {
  Ref<RecordingSingle> loader = Add<RecordingSingle>();
  loader->onAssetLoad = Note("loader");
  EXPECT_FALSE(loader->isDone());  // holds nothing
  loader->Load("hero");
  EXPECT_EQ(events_, (Events{"loader.add:hero", "loader.complete:hero", "loader.load:hero"}));
  Ref<Asset> hero = AssetManager::GetAsset("hero");
  ASSERT_TRUE(hero.Live());
  EXPECT_EQ(loader->mAsset, hero);
  EXPECT_TRUE(loader->Contains(hero.Get()));
  EXPECT_TRUE(loader->isDone());
  EXPECT_FLOAT_EQ(loader->process(), 1);
  EXPECT_EQ(hero->useCount(), 1);
  EXPECT_EQ(loader->GetAsset<engine::TextAsset>()->text(), "hero");
  EXPECT_TRUE(loader->GetAsset("Engine.TextAsset").Live());
  EXPECT_TRUE(loader->GetAsset(engine::TextAsset::StaticType()).Live());
  EXPECT_TRUE(loader->GetAsset("hero", "Engine.TextAsset").Live());
  EXPECT_FALSE(loader->GetAsset("No.Such.Type").Live());

  loader->Dispose();
  EXPECT_FALSE(loader->Contains(hero.Get()));
  EXPECT_FALSE(loader->isDone());
  EXPECT_FALSE(loader->GetAsset(engine::TextAsset::StaticType()).Live());
  EXPECT_EQ(hero->LoaderCount(), 0);
  EXPECT_TRUE(hero->res().Live());  // letting go does not release
}

TEST_F(AssetLoadersTest, LoaderThatDeclinesIsNeverTold) {
  Ref<RecordingSingle> loader = Add<RecordingSingle>();
  loader->mAssetName = "other";
  Ref<Asset> hero = AssetManager::LoadAsset("hero");
  hero->AddLoader(loader.Get());
  EXPECT_EQ(events_, (Events{"loader.add:hero"}));
  EXPECT_EQ(hero->LoaderCount(), 0);
  EXPECT_EQ(hero->useCount(), 0);
}

TEST_F(AssetLoadersTest, ProgressMessagesAndTimeOuts) {
  Ref<AssetLoader> base = Add<AssetLoader>();
  Ref<SingleAssetLoader> single = Add<SingleAssetLoader>();
  Ref<MultiAssetLoader> multi = Add<MultiAssetLoader>();
  for (AssetLoader* l : {base.Get(), static_cast<AssetLoader*>(single.Get()), static_cast<AssetLoader*>(multi.Get())}) {
    l->set_processMsg("written");
  }
  EXPECT_EQ(base->processMsg(), "written");
  EXPECT_EQ(single->processMsg(), "");  // nothing held
  EXPECT_EQ(multi->processMsg(), "");
  single->LoadAsync("hero");
  Ref<Asset> hero = AssetManager::GetAsset("hero");
  hero->set_processMsg("from the asset");
  EXPECT_EQ(single->processMsg(), "from the asset");
  // A time-out is not told to loaders; they read the asset's.
  hero->mStatus = AssetStatus::Loading;
  hero->mExpiredTime = -1;
  EXPECT_TRUE(single->isTimeOut());
  EXPECT_FALSE(multi->isTimeOut());
  EXPECT_FALSE(base->isTimeOut());
}

TEST_F(AssetLoadersTest, MultiDropsEmptyNamesAndRequestsTheRest) {
  Ref<RecordingMulti> multi = Add<RecordingMulti>();
  EXPECT_TRUE(multi->isDone());  // no slots
  float progress = -1;
  EXPECT_TRUE(multi->doneAndProcess(progress));
  EXPECT_EQ(progress, 0);
  multi->LoadAsync({"hero", "", "tex_a"});
  EXPECT_EQ(multi->mAssetNames, (std::vector<std::string>{"hero", "tex_a"}));
  ASSERT_TRUE(multi->mAssets);
  EXPECT_EQ(multi->mAssets->size(), 2u);
  EXPECT_EQ(events_, (Events{"loader.add:hero", "loader.add:tex_a"}));
  EXPECT_FALSE(multi->isDone());
  StepUntil([&] { return multi->isDone(); });
  EXPECT_TRUE(multi->isDone());
  EXPECT_TRUE(multi->doneAndProcess(progress));
  EXPECT_FLOAT_EQ(progress, 1);
  EXPECT_EQ(multi->GetAsset<engine::TextAsset>(1)->text(), "tex_a");
  EXPECT_TRUE(multi->GetAsset(0, "Engine.TextAsset").Live());
  EXPECT_TRUE(multi->GetAsset(0, &engine::TextAsset::StaticType()).Live());
  struct Miss {
    int32_t index;
    const engine::Type* type;
  };
  for (const Miss& m : {Miss{-1, &engine::TextAsset::StaticType()}, Miss{2, &engine::TextAsset::StaticType()},
                        Miss{0, nullptr}}) {
    EXPECT_FALSE(multi->GetAsset(m.index, m.type).Live()) << m.index;
  }
  EXPECT_FALSE(multi->GetAsset(0, "No.Such.Type").Live());
  // Only empty names: nothing is held afterwards.
  multi->Load({"", ""});
  EXPECT_FALSE(multi->mAssets);
  EXPECT_TRUE(multi->mAssetNames.empty());
}

TEST_F(AssetLoadersTest, DuplicateNameLeavesOneSlotEmpty) {
  Ref<MultiAssetLoader> multi = Add<MultiAssetLoader>();
  multi->LoadAsync({"hero", "hero"});
  ASSERT_TRUE(multi->mAssets);
  ASSERT_EQ(multi->mAssets->size(), 2u);
  EXPECT_TRUE((*multi->mAssets)[0].Live());
  EXPECT_FALSE((*multi->mAssets)[1].Raw());
  int frames = 0;
  float progress = 0;
  while (frames++ < 50 && !multi->isDone()) {
    EXPECT_LE(multi->process(), 0.5f);
    Step();
  }
  EXPECT_TRUE(multi->isDone());  // the empty slot is passed over
  EXPECT_FALSE(multi->doneAndProcess(progress));  // but counts as not done here
  EXPECT_FLOAT_EQ(progress, 0.5f);
  EXPECT_FLOAT_EQ(multi->process(), 0.5f);
  EXPECT_EQ(AssetManager::GetAsset("hero")->useCount(), 1);
}

TEST_F(AssetLoadersTest, DisposeResReleasesOnlyAssetsNoOneElseHolds) {
  Ref<MultiAssetLoader> multi = Add<MultiAssetLoader>();
  multi->mDisposeRes = true;
  Ref<SingleAssetLoader> single = Add<SingleAssetLoader>();
  single->Load("hero");
  multi->Load({"hero", "tex_a"});
  Ref<Asset> hero = AssetManager::GetAsset("hero"), tex = AssetManager::GetAsset("tex_a");
  ASSERT_TRUE(hero->res().Live() && tex->res().Live());
  multi->Dispose();
  EXPECT_TRUE(hero->res().Live());  // the single loader still holds it
  EXPECT_FALSE(tex->res().Live());
  EXPECT_EQ(tex->mStatus, AssetStatus::Interrupted);
  EXPECT_FALSE(multi->Contains(hero.Get()));
  // Destroying the component disposes it too.
  Ref<MultiAssetLoader> other = Add<MultiAssetLoader>();
  other->mDisposeRes = true;
  other->Load({"tex_b"});
  Ref<Asset> texB = AssetManager::GetAsset("tex_b");
  ASSERT_TRUE(texB->res().Live());
  other->DestroyImmediate();
  EXPECT_FALSE(texB->res().Live());
  EXPECT_EQ(texB->LoaderCount(), 0);
}

TEST_F(AssetLoadersTest, SceneFileLoadersStartBeforeTheirFirstUpdate) {
  Asset::aysncDownSize = 1;  // packages open over frames
  Ref<engine::Scene> scene = engine::SceneManager::GetActiveScene();
  ASSERT_TRUE(scene.Live());
  ASSERT_TRUE(engine::LoadSceneText(R"({"objects": [
      {"name": "sync", "components": [{"type": "SingleAssetLoader", "fields": {"mAssetName": "hero"}}]},
      {"name": "async", "components": [{"type": "SingleAssetLoader",
                                        "fields": {"mAssetName": "tex_a", "async": true}}]},
      {"name": "multi", "components": [{"type": "MultiAssetLoader",
                                        "fields": {"mAssetNames": ["tex_b", ""], "async": true, "mDisposeRes": true}}]}
    ]})",
                                    "loaders", *scene));
  auto find = [](const char* name) { return engine::GameObject::Find(name); };
  Ref<SingleAssetLoader> sync = find("sync")->GetComponent<SingleAssetLoader>();
  Ref<SingleAssetLoader> async = find("async")->GetComponent<SingleAssetLoader>();
  Ref<MultiAssetLoader> multi = find("multi")->GetComponent<MultiAssetLoader>();
  ASSERT_TRUE(sync.Live() && async.Live() && multi.Live());
  EXPECT_TRUE(multi->mDisposeRes);
  EXPECT_FALSE(sync->isDone());
  // What the first frame update sees: starts have run, and only the sync load is done.
  std::vector<bool> seen;
  go_->AddComponent<FirstUpdateProbe>()->check = [&] { seen = {sync->isDone(), async->isDone(), multi->isDone()}; };
  Step();
  EXPECT_EQ(seen, (std::vector<bool>{true, false, false}));
  EXPECT_TRUE(sync->isDone());
  EXPECT_FALSE(sync->enabled());  // the single loader switches itself off
  EXPECT_FALSE(async->enabled());
  EXPECT_TRUE(multi->enabled());
  EXPECT_FALSE(async->isDone());
  EXPECT_EQ(multi->mAssetNames, (std::vector<std::string>{"tex_b"}));
  int frames = StepUntil([&] { return async->isDone() && multi->isDone(); });
  EXPECT_GE(frames, 1);
  EXPECT_TRUE(async->isDone());
  EXPECT_TRUE(multi->isDone());
}

TEST_F(AssetLoadersTest, CallbacksThatDisposeOrLoadInsideOnAssetLoad) {
  // Asynchronous, so the asset's completion walks its loader set.
  Ref<RecordingSingle> first = Add<RecordingSingle>("first");
  Ref<RecordingSingle> second = Add<RecordingSingle>("second");
  Ref<RecordingMulti> third = Add<RecordingMulti>("third");
  first->onAssetLoad = AssetLoader::OnAssetLoad([&](AssetLoader* self, Asset* a) {
    events_.push_back("first.load:" + a->mName);
    self->Dispose();                    // lets go of itself mid-walk
    first->onAssetLoad = Note("first");  // and replaces the running callback
    first->Load("tex_a");               // then loads another asset, already done or not
  });
  second->onAssetLoad = Note("second");
  bool reloaded = false;
  third->onAssetLoad = AssetLoader::OnAssetLoad([&](AssetLoader*, Asset* a) {
    events_.push_back("third.load:" + a->mName);
    if (std::exchange(reloaded, true)) return;
    third->Load({"tex_b", "hero"});  // reloads the same loader inside the walk
  });
  first->LoadAsync("hero");
  second->LoadAsync("hero");
  third->LoadAsync({"hero"});
  events_.clear();
  Ref<Asset> hero = AssetManager::GetAsset("hero");
  StepUntil([&] { return hero->isDone(); });
  EXPECT_TRUE(first->isDone());
  EXPECT_EQ(first->mAsset->mName, "tex_a");
  EXPECT_TRUE(second->Contains(hero.Get()));
  ASSERT_TRUE(third->mAssets);
  EXPECT_EQ(third->mAssetNames, (std::vector<std::string>{"tex_b", "hero"}));
  auto has = [&](const std::string& e) { return std::find(events_.begin(), events_.end(), e) != events_.end(); };
  EXPECT_TRUE(has("first.load:hero"));
  EXPECT_TRUE(has("first.load:tex_a"));
  EXPECT_TRUE(has("second.load:hero"));
  EXPECT_TRUE(has("third.load:hero"));
  EXPECT_TRUE(has("third.load:tex_b"));
}

TEST_F(AssetLoadersTest, LoaderDisposedByAnEarlierCallbackIsNotTold) {
  // Each disposes the other: whichever hears first, the other must not hear.
  Ref<RecordingSingle> first = Add<RecordingSingle>("first");
  Ref<RecordingSingle> second = Add<RecordingSingle>("second");
  first->onAssetLoad = AssetLoader::OnAssetLoad([&](AssetLoader*, Asset*) {
    events_.push_back("first.load");
    second->Dispose();
  });
  second->onAssetLoad = AssetLoader::OnAssetLoad([&](AssetLoader*, Asset*) {
    events_.push_back("second.load");
    first->Dispose();
  });
  first->LoadAsync("hero");
  second->LoadAsync("hero");
  events_.clear();
  Ref<Asset> hero = AssetManager::GetAsset("hero");
  StepUntil([&] { return hero->isDone(); });
  ASSERT_EQ(events_.size(), 2u) << ::testing::PrintToString(events_);
  // One loader's completion and its callback; the other heard nothing.
  std::string who = events_[0].substr(0, events_[0].find('.'));
  EXPECT_EQ(events_[0], who + ".complete:hero");
  EXPECT_EQ(events_[1], who + ".load");
  EXPECT_EQ(first->Contains(hero.Get()) + second->Contains(hero.Get()), 1);
}

}  // namespace
}  // namespace orlith::test
