// The asset record: tags, loaders, callbacks, completion order, state and typed
// access.

#include <stdexcept>

#include "assets/core/asset.h"
#include "assets/core/asset_meta.h"
#include "platform/engine/assets/text_asset.h"
#include "platform/engine/game_object.h"
#include "platform/engine/time.h"
#include "tests/assets/core/asset_fixture.h"
#include "tests/assets/core/test_loader.h"

namespace orlith::test {
namespace {

using engine::Ref;
using Tag = AssetMetaTag;

TEST(AssetMetaTags, AllAndAnyFollowTheBits) {
  struct Case {
    Tag has;
    Tag ask;
    bool all, any;
  };
  // HasTag needs all the bits asked for, AnyTag at least one. Fixed asked for Fixed and Async
  // together gives false and true. Asking for None gives true and false, whatever the record
  // holds.
  const Case cases[] = {
      {Tag::None, Tag::None, true, false},
      {Tag::Fixed, Tag::None, true, false},
      {Tag::Fixed | Tag::Async, Tag::Fixed, true, true},
      {Tag::Fixed, Tag::Fixed | Tag::Async, false, true},
      {Tag::IsExt, Tag::Fixed | Tag::Async, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.has) * 100000 + static_cast<int>(c.ask));
    AssetMeta m("a");
    m.tag = c.has;
    EXPECT_EQ(m.HasTag(c.ask), c.all);
    EXPECT_EQ(m.AnyTag(c.ask), c.any);
  }
  AssetMeta m("a");
  m.AddTag(Tag::Fixed | Tag::PreLoad);
  m.RemoveTag(Tag::PreLoad);
  EXPECT_EQ(m.tag, Tag::Fixed);
  // SwitchTag adds the bit on true and removes it on false: Fixed becomes Fixed plus HasSub, then
  // HasSub alone.
  m.SwitchTag(Tag::HasSub, true);
  m.SwitchTag(Tag::Fixed, false);
  EXPECT_EQ(m.tag, Tag::HasSub);
  EXPECT_EQ(m.path, -1) << "a record for a bare name infers its folder";
}

// Loaders and callbacks write to one shared event list, so a test can compare the order between
// the two kinds and not just whether each was told.
class AssetRecordTest : public AssetTest {
 protected:
  // Each loader sits on a game object of its own, so a test can destroy one without touching the
  // others. It writes through a pointer to events_, which the fixture owns.
  Ref<TestLoader> NewLoader(const std::string& tag) {
    auto go = engine::GameObject::Create(tag);
    auto loader = go->AddComponent<TestLoader>();
    loader->tag = tag;
    loader->events = &events_;
    return loader;
  }
  // Every call builds a separate request. A test that needs the same callback twice has to keep
  // one and pass it again.
  Asset::AssetRequest Request(const std::string& tag) {
    return Asset::AssetRequest([this, tag](Asset* a) { events_.push_back(tag + ":" + a->mName); });
  }
  // Puts the asset in the loading state with an expiry TIME_OUT seconds away.
  static void StartLoading(Asset& a) {
    a.mStatus = AssetStatus::Loading;
    a.ResetExpiredTime();
  }
  std::vector<std::string> events_;
};

TEST_F(AssetRecordTest, LoaderCountsOneUseAndHearsOnceDone) {
  auto asset = Asset::New("hero");
  StartLoading(*asset);
  auto loader = NewLoader("l");
  asset->AddLoader(loader.Get());
  // The second call changes nothing: the use count stays at 1 and no second add event appears.
  asset->AddLoader(loader.Get());
  EXPECT_EQ(asset->mUseCount, 1);
  EXPECT_EQ(events_, (std::vector<std::string>{"l.add:hero"})) << "a loader that holds it is not offered it again";
  EXPECT_TRUE(asset->hasLoader());
  asset->Done(false);
  EXPECT_EQ(events_.back(), "l.complete:hero");
  EXPECT_TRUE(asset->hasLoader()) << "loaders stay registered after completion";
}

TEST_F(AssetRecordTest, DecliningLoaderIsNotRegistered) {
  auto asset = Asset::New("hero");
  StartLoading(*asset);
  auto loader = NewLoader("l");
  // The loader is still asked, hence the one add event, but after its refusal it holds no use and
  // is not told of the completion.
  loader->accept = false;
  asset->AddLoader(loader.Get());
  asset->Done(false);
  EXPECT_EQ(asset->mUseCount, 0);
  EXPECT_FALSE(asset->hasLoader());
  EXPECT_EQ(events_, (std::vector<std::string>{"l.add:hero"}));
}

TEST_F(AssetRecordTest, LoaderOfADoneAssetHearsAtOnceAndStays) {
  auto asset = Asset::New("hero");
  // Set to Loaded by hand so that AddLoader finds the asset done and reports completion within the
  // call, with no call to Done.
  asset->mStatus = AssetStatus::Loaded;
  auto loader = NewLoader("l");
  asset->AddLoader(loader.Get());
  EXPECT_EQ(events_, (std::vector<std::string>{"l.add:hero", "l.complete:hero"}));
  EXPECT_EQ(asset->mUseCount, 1);
  EXPECT_TRUE(asset->hasLoader());
}

TEST_F(AssetRecordTest, SameCallbackTwiceCountsTwoUsesAndRunsOnce) {
  auto asset = Asset::New("hero");
  StartLoading(*asset);
  Asset::AssetRequest request = Request("cb");
  asset->AddCallback(request);
  // Equal requests are kept once but counted twice, so the uses reach 2 while the callback runs a
  // single time. Completion also empties the callback list.
  asset->AddCallback(request);
  EXPECT_EQ(asset->mUseCount, 2);
  asset->Done(false);
  EXPECT_EQ(events_, (std::vector<std::string>{"cb:hero"}));
  EXPECT_FALSE(asset->hasCallback());
}

TEST_F(AssetRecordTest, CompletionTellsLoadersThenCallbacksInOrder) {
  auto asset = Asset::New("hero");
  StartLoading(*asset);
  auto kept = NewLoader("kept");
  auto left = NewLoader("left");
  auto gone = NewLoader("gone");
  for (auto* l : {kept.Get(), left.Get(), gone.Get()}) asset->AddLoader(l);
  // One loader lets go of the asset and the next is destroyed while both are still registered.
  // Neither may be told at completion, and only "kept" remains in the set.
  left->Drop(asset.Get());
  engine::DestroyImmediate(gone->gameObject());
  asset->AddCallback(Request("first"));
  // A callback added while the callbacks run finds the asset done.
  asset->AddCallback(Asset::AssetRequest([this](Asset* a) {
    events_.push_back("second:" + a->mName);
    a->AddCallback(Request("late"));
  }));
  // Drops the add events, so the list below holds nothing but the completion order.
  events_.clear();
  asset->Done(false);
  EXPECT_EQ(events_, (std::vector<std::string>{"kept.complete:hero", "first:hero", "second:hero", "late:hero"}));
  EXPECT_EQ(asset->LoaderCount(), 1) << "loaders that let go or were destroyed leave the set";
}

TEST_F(AssetRecordTest, CallbackOfADestroyedTargetIsSkipped) {
  auto asset = Asset::New("hero");
  StartLoading(*asset);
  auto target = engine::GameObject::Create("target");
  asset->AddCallback(Asset::AssetRequest(target.Get(), [this](Asset*) { events_.push_back("called"); }));
  // The target dies after its request was counted, so that use remains, but the callback must not
  // run. A request made after the death is turned away at once and adds no use.
  engine::DestroyImmediate(target.Get());
  asset->AddCallback(Asset::AssetRequest(target.Raw(), [this](Asset*) { events_.push_back("added late"); }));
  EXPECT_EQ(asset->mUseCount, 1) << "a request of a destroyed target is ignored";
  asset->Done(false);
  EXPECT_TRUE(events_.empty());
}

TEST_F(AssetRecordTest, FailingPartyIsLoggedAndTheOthersStillHear) {
  auto asset = Asset::New("hero");
  StartLoading(*asset);
  // The exception is caught and logged for this one callback, so Done returns normally and the
  // next in line still runs.
  asset->AddCallback(Asset::AssetRequest([](Asset*) { throw std::runtime_error("boom"); }));
  asset->AddCallback(Request("after"));
  asset->Done(false);
  EXPECT_EQ(events_, (std::vector<std::string>{"after:hero"}));
  EXPECT_TRUE(Logged(engine::LogType::Exception, "boom"));
}

TEST_F(AssetRecordTest, DoneOnlyOnce) {
  auto asset = Asset::New("hero");
  StartLoading(*asset);
  asset->mDataNetPerm = 2;
  // Done(true) marks the load as interrupted and resets the network permission from 2 to 0. The
  // Done(false) after it finds the asset finished and changes nothing.
  asset->Done(true);
  EXPECT_EQ(asset->mStatus, AssetStatus::Interrupted);
  EXPECT_EQ(asset->mDataNetPerm, 0);
  asset->Done(false);
  EXPECT_EQ(asset->mStatus, AssetStatus::Interrupted);
  EXPECT_TRUE(asset->isInvalid());
  EXPECT_TRUE(Logged(engine::LogType::Warning, "load asset [hero] failed"));
}

TEST_F(AssetRecordTest, MainObjectCompletesProgress) {
  auto asset = Asset::New("hero");
  StartLoading(*asset);
  asset->mRes = engine::TextAsset::Create("x", "hero");
  // A stored 0.25 must not show once there is a main object: progress then reads 1, and the asset
  // counts as valid.
  asset->mPercent = 0.25f;
  asset->Done(false);
  EXPECT_EQ(asset->process(), 1.0f);
  EXPECT_FALSE(asset->isInvalid());
}

TEST_F(AssetRecordTest, ProgressIsClamped) {
  auto asset = Asset::New("hero");
  // Stored progress may lie outside 0 to 1; both ways of reading it clamp, so -0.5 reads as 0 and
  // 1.5 as 1.
  const std::pair<float, float> cases[] = {{-0.5f, 0.0f}, {0.4f, 0.4f}, {1.5f, 1.0f}};
  for (auto [stored, read] : cases) {
    asset->mPercent = stored;
    // Starts outside the valid range, so an output left unwritten would be noticed.
    float out = -1;
    asset->doneAndProcess(out);
    EXPECT_EQ(asset->process(), read);
    EXPECT_EQ(out, read);
  }
}

TEST_F(AssetRecordTest, LoadingTimesOutOnTheRealClockAndRecovers) {
  AssetManager::TIME_OUT() = 5;
  auto asset = Asset::New("hero");
  StartLoading(*asset);
  // Four seconds lie within the limit of 5; the further 1.5 make 5.5 and pass it. An expired load
  // counts as done without any call to Done, and recovery puts it back to NotLoaded so that it can
  // be tried again.
  Step(4.0f);
  EXPECT_FALSE(asset->isDone());
  EXPECT_FALSE(asset->isTimeOut());
  Step(1.5f);
  EXPECT_TRUE(asset->isDone());
  EXPECT_TRUE(asset->isTimeOut());
  asset->InterruptRecovery();
  EXPECT_EQ(asset->mStatus, AssetStatus::NotLoaded);
  EXPECT_FALSE(asset->isDone());
}

TEST_F(AssetRecordTest, RecoveryLeavesLoadedAndLiveLoadsAlone) {
  auto asset = Asset::New("hero");
  asset->mStatus = AssetStatus::Loaded;
  asset->InterruptRecovery();
  EXPECT_EQ(asset->mStatus, AssetStatus::Loaded);
  // A load whose time has not run out is left to go on, just like a finished one. Only the
  // interrupted state set further down is reset, together with its network permission.
  StartLoading(*asset);
  asset->InterruptRecovery();
  EXPECT_EQ(asset->mStatus, AssetStatus::Loading);
  asset->mStatus = AssetStatus::Interrupted;
  asset->mDataNetPerm = 1;
  asset->InterruptRecovery();
  EXPECT_EQ(asset->mStatus, AssetStatus::NotLoaded);
  EXPECT_EQ(asset->mDataNetPerm, 0);
}

TEST_F(AssetRecordTest, TypedAccessOfAnExternalAssetSkipsTheStore) {
  // A loose file in the store, with no package open. An ordinary asset falls back on it by name
  // and type, but once the record is tagged IsExt the same request finds nothing.
  Write("builtin/Prefab/hero.txt", "from the store");
  auto asset = Asset::New("hero");
  auto text = asset->GetAsset(engine::TextAsset::StaticType());
  ASSERT_TRUE(text);
  EXPECT_EQ(engine::RefCast<engine::TextAsset>(text)->text(), "from the store");
  asset->mMeta->AddTag(Tag::IsExt);
  EXPECT_FALSE(asset->GetAsset(engine::TextAsset::StaticType()));
}

TEST_F(AssetRecordTest, TypedAccessOfAMainSceneObject) {
  auto go = engine::GameObject::Create("hero");
  auto loader = go->AddComponent<TestLoader>();
  auto asset = Asset::New("hero");
  // The main object is set directly, so the lookups below are answered from it: the object itself
  // as the prefab, and its component by type or by type name with the assembly after the comma.
  asset->mRes = go;
  EXPECT_EQ(asset->prefab().Raw(), go.Raw());
  EXPECT_EQ(asset->GetAsset(TestLoader::StaticType()).Raw(), loader.Raw()) << "a component of the main object";
  EXPECT_EQ(asset->GetAsset("Test.Assets.TestLoader, Test.Assets").Raw(), loader.Raw()) << "by type name";
  EXPECT_FALSE(asset->GetAsset("NoSuchType"));
  EXPECT_FALSE(asset->GetAsset("other", engine::GameObject::StaticType())) << "another name needs an open package";
}

}  // namespace
}  // namespace orlith::test
