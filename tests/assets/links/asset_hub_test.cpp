// The asset hub: a template packed in the test lists assets and the fields that
// take them; copies load them with the hub as loader and fill their own fields.

#include "assets/links/asset_hub.h"

#include "assets/core/asset_stripper.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/game_object.h"
#include "platform/engine/template.h"
#include "platform/engine/transform.h"
#include "tests/assets/core/asset_fixture.h"
#include "tests/assets/links/link_fixture.h"

namespace orlith::test {
namespace {

using engine::LogType;

std::string PngBytes(int w) {
  auto t = engine::Texture2D::Create(w, 1);
  auto png = t->EncodeToPNG();
  return std::string(png.begin(), png.end());
}

// Entries: tex_a for the root's texture and its first face; tex_b asked as a
// material it does not hold; an asset nobody ships; a record without a component
// and one with a bad path; then tex_a again, for the child, which replaces the
// first entry of the name.
constexpr const char* kBox = R"({"objects":[{"name":"ui_box","components":[
    {"type":"Test.Links.LinkCmp","id":2,"fields":{"mFaces":[{}],"mArray":[null]}},
    {"type":"Orlith.AssetHub","fields":{"mAssets":[
      {"name":"tex_a","type":"1","refs":[{"cmp":{"ref":2},"path":"mTex"},{"cmp":{"ref":2},"path":"mFaces.0.tex"}]},
      {"name":"tex_b","type":"8","refs":[{"cmp":{"ref":2},"path":"mArray.0"}]},
      {"name":"nobody","type":"1","refs":[{"cmp":{"ref":2},"path":"mArray.0"}]},
      {"name":"tex_c","type":"1","refs":[{"cmp":null,"path":"mTex"},{"cmp":{"ref":3},"path":"mNope.3"},
                                         {"cmp":{"ref":3},"path":"mArray.0"}]},
      {"name":"tex_a","type":"1","refs":[{"cmp":{"ref":3},"path":"mTex"}]}]}}],
  "children":[{"name":"lid","components":[{"type":"Test.Links.LinkCmp","id":3,"fields":{"mArray":[null]}}]}]}]})";

class AssetHubTest : public AssetTest {
 protected:
  void SetUp() override {
    AssetTest::SetUp();
    engine::EnsureRegistered<LinkCmp>();
    InstallAssetHub();
    Package("builtin/ui_box.respk", {{"ui_box.prefab", kBox}});
    for (const char* name : {"tex_a", "tex_b", "tex_c"}) {
      Package(std::string("builtin/") + name + ".respk", {{std::string(name) + ".png", PngBytes(2)}});
    }
    Tree(R"({"name":"ui_box"},{"name":"tex_a"},{"name":"tex_b"},{"name":"tex_c"},{"name":"nobody"})");
    InitManager();
    box_ = AssetManager::LoadAsset("ui_box")->prefab();
    ASSERT_TRUE(box_);
  }

  static LinkCmp* Root(const engine::Ref<engine::GameObject>& go) { return go->GetComponent<LinkCmp>().Get(); }
  static LinkCmp* Lid(const engine::Ref<engine::GameObject>& go) {
    return go->transform()->GetChild(0)->gameObject()->GetComponent<LinkCmp>().Get();
  }
  static engine::Object* Main(std::string_view name) { return AssetManager::GetAsset(name)->mRes.Raw(); }

  engine::Ref<engine::GameObject> box_;
};

TEST_F(AssetHubTest, CopiesLoadTheEntriesAndFillTheirOwnFields) {
  EXPECT_FALSE(AssetManager::GetAsset("tex_a")) << "the stored object never wakes";
  engine::Ref<engine::GameObject> a = engine::Instantiate(box_.Get());
  engine::Ref<engine::GameObject> b = engine::Instantiate(box_.Get());
  engine::Object* texA = Main("tex_a");
  engine::Object* texC = Main("tex_c");
  ASSERT_TRUE(texA && texC);
  for (const auto& copy : {a, b}) {
    SCOPED_TRACE(copy->name());
    LinkCmp* root = Root(copy);
    LinkCmp* lid = Lid(copy);
    EXPECT_FALSE(root->mTex) << "the later entry of the name replaced the root's";
    EXPECT_FALSE(root->mFaces[0].tex);
    EXPECT_EQ(lid->mTex.Raw(), texA);
    EXPECT_FALSE(root->mArray[0]) << "tex_b holds no material; nobody has nothing";
    EXPECT_EQ(lid->mArray[0].Raw(), texC) << "bad records before it are skipped";

    auto hub = copy->GetComponent<AssetHub>();
    ASSERT_TRUE(hub);
    EXPECT_TRUE(hub->mAssets.empty());
    ASSERT_EQ(hub->mAssetDic.size(), 4u);
    const AssetHub::AssetEntry& entry = hub->mAssetDic.at("tex_a");
    ASSERT_EQ(entry.refs.size(), 1u);
    EXPECT_EQ(entry.refs[0].cmp.Raw(), lid) << "remapped into the copy";
    EXPECT_EQ(entry.refs[0].res.Raw(), texA) << "what was applied is kept";
    EXPECT_FALSE(entry.asset) << "claimed by name: registering never offers the asset";
  }
  EXPECT_FALSE(Lid(box_)->mTex);
  EXPECT_TRUE(Logged(LogType::Warning, "can not get FieldInfo"));
  EXPECT_TRUE(Logged(LogType::Warning, "load asset [nobody] failed"));

  // Loaded twice by each copy, registered once by each.
  Ref<Asset> texAsset = AssetManager::GetAsset("tex_a");
  EXPECT_EQ(texAsset->LoaderCount(), 2);
  EXPECT_EQ(texAsset->mUseCount, 2);
}

TEST_F(AssetHubTest, AppliedResourceGuardsTheNextApplication) {
  engine::Ref<engine::GameObject> copy = engine::Instantiate(box_.Get());
  auto hub = copy->GetComponent<AssetHub>();
  Ref<Asset> texA = AssetManager::GetAsset("tex_a");
  log_.clear();
  // The field holds what the record says was applied: applied again, quietly.
  hub->OnAssetComplete(texA.Raw());
  EXPECT_FALSE(Logged(LogType::Log, "exists"));
  EXPECT_EQ(Lid(copy)->mTex.Raw(), texA->mRes.Raw());
  // Something else put there since is left alone.
  auto other = engine::Texture2D::Create(1, 1);
  Lid(copy)->mTex = other;
  hub->OnAssetComplete(texA.Raw());
  EXPECT_TRUE(Logged(LogType::Log, "exists"));
  EXPECT_EQ(Lid(copy)->mTex.Raw(), other.Raw());
  EXPECT_EQ(hub->mAssetDic.at("tex_a").refs[0].res.Raw(), texA->mRes.Raw());
}

TEST_F(AssetHubTest, ClaimsByNameAndRecordsTheAssetOnlyWhenOffered) {
  engine::Ref<engine::GameObject> copy = engine::Instantiate(box_.Get());
  auto hub = copy->GetComponent<AssetHub>();
  Ref<Asset> texA = AssetManager::GetAsset("tex_a");
  Ref<Asset> stranger = Asset::New("tex_a");  // another record of the same name
  EXPECT_TRUE(hub->Contains(texA.Raw()));
  EXPECT_TRUE(hub->Contains(stranger.Raw()));
  EXPECT_FALSE(hub->Contains(Asset::New("ui_box").Raw()));
  EXPECT_FALSE(hub->Contains(nullptr));
  hub->OnAssetAdd(texA.Raw());
  EXPECT_EQ(hub->mAssetDic.at("tex_a").asset.Raw(), texA.Raw());
  hub->OnAssetAdd(Asset::New("elsewhere").Raw());
  EXPECT_EQ(hub->mAssetDic.size(), 4u);
}

TEST_F(AssetHubTest, HubWithoutEntriesDoesNothing) {
  auto go = engine::GameObject::Create("empty");
  auto hub = go->AddComponent<AssetHub>();
  ASSERT_TRUE(hub);
  EXPECT_TRUE(hub->mAssetDic.empty());
  Ref<Asset> texA = AssetManager::LoadAsset("tex_a");
  EXPECT_FALSE(hub->Contains(texA.Raw()));
  texA->AddLoader(hub.Get());
  EXPECT_FALSE(texA->hasLoader()) << "it declines every asset";
  hub->OnAssetComplete(texA.Raw());
}

}  // namespace
}  // namespace orlith::test
