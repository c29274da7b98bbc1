#include "audio/soe_set.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "audio/soe_set_player.h"
#include "platform/engine/assets/asset_bundle.h"
#include "platform/engine/assets/package.h"
#include "tests/audio/audio_fixture.h"

namespace orlith::test {
namespace {

TEST(SoeSetNames, GetNameDropsPartsByTheRule) {
  struct Case {
    int32_t part;
    const char* name;
    const char* shortName;
  };
  const Case cases[] = {
      {1, "ui_btn_click", "btn_click"}, {2, "ui_btn_click", "click"},   {-1, "ui_btn_click", "ui_btn"},
      {-2, "ui_btn_click", "ui"},       {3, "ui_btn_click", "ui_btn_click"}, {-3, "ui_btn_click", "ui_btn_click"},
      {1, "_x_y", "_x_y"},              {0, "ui_btn", "ui_btn"},         {1, "", ""},
      {1, "plain", "plain"},            {-1, "x_", "x"},                 {1, "a__b", "_b"},
  };
  auto set = SoeSet::Create(0, {});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.part) + " " + c.name);
    set->mNamePart = c.part;
    EXPECT_EQ(set->GetName(c.name), c.shortName);
    EXPECT_EQ(set->mNamePart, c.part) << "the countdown is the call's own";
  }
}

class SoeSetTest : public AudioTest {
 protected:
  engine::Ref<engine::AudioClip> Clip(const std::string& name) { return MakeClip(name, 1, 48000, Flat(480, 0.1f)); }
};

TEST_F(SoeSetTest, LookupsByIndexAndShortNameWithTheLaterClipWinning) {
  auto a = Clip("a_hit"), b = Clip("b_hit"), c = Clip("c_miss");
  auto set = SoeSet::Create(1, {a, engine::Ref<engine::AudioClip>(), b, c});
  EXPECT_EQ(set->Count(), 4);
  EXPECT_FALSE(set->hasCache());
  EXPECT_EQ(set->Get("hit"), b) << "a_hit and b_hit share 'hit'; the later one wins";
  EXPECT_TRUE(set->hasCache());
  EXPECT_EQ(set->Get("miss"), c);
  EXPECT_FALSE(set->Get("a_hit"));
  struct Case {
    int32_t index;
    engine::Ref<engine::AudioClip> clip;
  };
  for (const Case& k : {Case{0, a}, Case{1, {}}, Case{2, b}, Case{-1, {}}, Case{4, {}}, Case{99, {}}}) {
    EXPECT_EQ(set->Get(k.index), k.clip) << k.index;
  }
  auto empty = SoeSet::Create(0, {});
  EXPECT_EQ(empty->Count(), 0);
  EXPECT_FALSE(empty->Get("x"));
  EXPECT_FALSE(empty->Get(0));
  EXPECT_FALSE(empty->hasCache()) << "no cache without clips";
}

TEST_F(SoeSetTest, APackageEntryLoadsWithItsClipsFromTheSamePackage) {
  Package("sets/sfx.respk", {{"ui_a_hit.wav", Wav(0.1f)},
                             {"ui_b_back.wav", Wav(0.1f)},
                             {"sfx.soeset", R"({"namePart": 1, "clips": ["ui_a_hit", null, "UI_B_BACK"]})"}});
  std::string error;
  auto summary = engine::ReadPackageSummary(Dir("sets/sfx.respk"), &error);
  ASSERT_TRUE(summary) << error;
  bool listed = false;
  for (const auto& e : summary->entries) listed |= e.name == "sfx" && engine::ToString(e.kind) == "soeset";
  EXPECT_TRUE(listed);
  auto bundle = engine::AssetBundle::LoadFromFile(Dir("sets/sfx.respk"));
  ASSERT_TRUE(bundle);
  auto set = bundle->LoadAsset<SoeSet>("sfx");
  ASSERT_TRUE(set);
  EXPECT_EQ(set->mNamePart, 1);
  ASSERT_EQ(set->Count(), 3);
  EXPECT_EQ(set->Get(0), bundle->LoadAsset<engine::AudioClip>("ui_a_hit")) << "the package's own clip object";
  EXPECT_FALSE(set->Get(1));
  EXPECT_EQ(set->Get("b_back"), set->Get(2));
  EXPECT_EQ(bundle->LoadAsset<engine::DataAsset>("sfx"), set) << "a sound set is a data asset";
  EXPECT_NE(set->json().find("namePart"), std::string::npos);
  bundle->Unload(true);
}

TEST_F(SoeSetTest, ThePackerRefusesSetsThatNameNoClipOrAreMalformed) {
  struct Case {
    const char* name;
    std::string set;
    const char* reason;
  };
  const Case cases[] = {
      {"missing clip", R"({"clips": ["ui_a_hit", "nope"]})", "names audio 'nope', which the folder lacks"},
      {"not audio", R"({"clips": ["notes"]})", "names audio 'notes'"},
      {"no clips", R"({"namePart": 1})", "\"clips\" must be an array"},
      {"bad entry", R"({"clips": [3]})", "\"clips\" must hold audio entry names"},
      {"bad part", R"({"namePart": 1.5, "clips": []})", "\"namePart\" must be a whole number"},
      {"not json", "{", "not JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string src = "bad-" + std::string(c.name);
    Write(src + "/ui_a_hit.wav", Wav(0.1f));
    Write(src + "/notes.txt", "text");
    Write(src + "/sfx.soeset", c.set);
    std::string error;
    EXPECT_FALSE(engine::WritePackage(Dir(src), Dir("out.respk"), 1, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_FALSE(Exists("out.respk"));
  }
}

class SoeSetPlayerTest : public SoeSetTest {
 protected:
  void SetUp() override {
    SoeSetTest::SetUp();
    Package("builtin/sfx.respk", {{"ui_hit.wav", Wav(1)},
                                  {"ui_back.wav", Wav(1)},
                                  {"sfx.soeset", R"({"namePart": 1, "clips": ["ui_hit", "ui_back"]})"}});
    Package("builtin/sfx2.respk", {{"ui_jump.wav", Wav(1)}, {"sfx2.soeset", R"({"namePart": 1, "clips": ["ui_jump"]})"}});
    Tree(R"({"name":"sfx"},{"name":"sfx2"})");
    InitManager();
    go_ = engine::GameObject::Create("Speaker");
    source_ = go_->AddComponent<engine::AudioSource>();
    player_ = go_->AddComponent<SoeSetPlayer>();
  }
  engine::Ref<engine::GameObject> go_;
  engine::Ref<engine::AudioSource> source_;
  engine::Ref<SoeSetPlayer> player_;
};

TEST_F(SoeSetPlayerTest, PlaysClipsByNameAndIndexOnItsSource) {
  EXPECT_EQ(player_->audio(), source_);
  player_->Play("hit");  // nothing loaded yet
  EXPECT_FALSE(source_->isPlaying());
  player_->LoadImmediate("sfx");
  ASSERT_TRUE(player_->soeSet());
  ASSERT_TRUE(player_->asset());
  EXPECT_EQ(player_->soeSetName(), "sfx");
  EXPECT_TRUE(player_->Contains(player_->asset().Get()));
  player_->Play("hit");
  EXPECT_TRUE(source_->isPlaying());
  EXPECT_EQ(source_->clip()->name(), "ui_hit");
  player_->Play(1);
  EXPECT_EQ(source_->clip()->name(), "ui_back") << "a running clip is replaced";
  for (int32_t out : {-1, player_->soeSet()->Count()}) {
    source_->Stop();
    player_->Play(out);
    player_->PlayOnce(out);
    EXPECT_FALSE(source_->isPlaying()) << out;
    EXPECT_EQ(source_->oneShotCount(), 0) << out;
  }
  AudioManager::set_soeVolume(0.5f);
  player_->Play(0);
  player_->PlayOnce("back");
  EXPECT_EQ(source_->oneShotCount(), 1);
  EXPECT_TRUE(source_->isPlaying()) << "a one-shot leaves the running clip alone";
  EXPECT_EQ(source_->volume(), 0.5f) << "the effect volume follows while enabled";
}

TEST_F(SoeSetPlayerTest, MutedEffectsPlayNothingAndUnmutingReplaysNothing) {
  player_->LoadImmediate("sfx");
  AudioManager::set_soeMute(true);
  EXPECT_FALSE(source_->enabled());
  player_->Play("hit");
  player_->PlayOnce("hit");
  AudioManager::set_soeMute(false);
  EXPECT_TRUE(source_->enabled());
  EXPECT_FALSE(source_->isPlaying());
  EXPECT_EQ(source_->oneShotCount(), 0);
  player_->set_enabled(false);  // no longer follows the settings
  AudioManager::set_soeVolume(0.2f);
  EXPECT_EQ(source_->volume(), 1.0f);
  player_->set_enabled(true);
  EXPECT_EQ(source_->volume(), 0.2f) << "applied once when enabled again";
}

TEST_F(SoeSetPlayerTest, LoadOfNothingReleasesTheAssetAndTheOldSetStillPlays) {
  player_->LoadImmediate("sfx");
  engine::Ref<Asset> held = player_->asset();
  ASSERT_TRUE(held);
  player_->Load("");
  EXPECT_FALSE(player_->asset());
  EXPECT_FALSE(player_->Contains(held.Get()));
  EXPECT_EQ(held->LoaderCount(), 0) << "detached, not disposed";
  player_->Play("hit");
  EXPECT_TRUE(source_->isPlaying());
  player_->Load("sfx2");  // asynchronous: the old set plays until the new one is there
  EXPECT_EQ(player_->soeSet()->Count(), 2);
  StepUntil([&] { return player_->soeSet()->Count() == 1; });
  EXPECT_TRUE(player_->soeSet()->Get("jump"));
}

TEST_F(SoeSetPlayerTest, AnAuthoredNameLoadsAtTheFirstFrame) {
  auto go = engine::GameObject::Create("Authored");
  go->AddComponent<engine::AudioSource>();
  auto p = go->AddComponent<SoeSetPlayer>();
  p->mSoeSetName = "sfx";
  p->mImmediate = true;
  Step();
  ASSERT_TRUE(p->soeSet());
  EXPECT_EQ(p->soeSet()->Count(), 2);
}

}  // namespace
}  // namespace orlith::test
