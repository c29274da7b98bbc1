// Asset holders on stored objects and their copies, the asset stock, and the
// resource wrapper.

#include "assets/core/asset_holder.h"
#include "assets/core/asset_manager.h"
#include "assets/core/asset_stock.h"
#include "assets/core/res_wrap.h"
#include "platform/engine/assets/material.h"
#include "platform/engine/assets/text_asset.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/game_object.h"
#include "platform/engine/template.h"
#include "platform/engine/transform.h"
#include "tests/assets/core/asset_fixture.h"

namespace orlith::test {
namespace {

using engine::Ref;

std::string PngBytes() {
  auto t = engine::Texture2D::Create(2, 2);
  auto png = t->EncodeToPNG();
  return std::string(png.begin(), png.end());
}

class AssetHolderTest : public AssetTest {
 protected:
  void SetUp() override {
    AssetTest::SetUp();
    // The template's child already carries a holder, as a stored object may.
    Package("builtin/hero.respk",
            {{"hero.prefab",
              R"({"objects":[{"name":"hero","children":[{"name":"arm","components":[{"type":"Orlith.AssetHolder"}]}]}]})"},
             {"icon.png", PngBytes()}});
    Tree(R"({"name":"hero"})");
    InitManager();
    asset_ = AssetManager::LoadAsset("hero");
    asset_->AddCallback(AssetManager::defaultCallback());
    prefab_ = asset_->prefab();
  }
  Ref<Asset> asset_;
  Ref<engine::GameObject> prefab_;
};

TEST_F(AssetHolderTest, CopiesOfAStoredObjectKeepTheAssetInUse) {
  ASSERT_TRUE(prefab_);
  ASSERT_GT(prefab_->GetInstanceID(), 0);
  AssetHolder::SetAssetHolder(prefab_.Get(), "hero");
  auto holder = prefab_->GetComponent<AssetHolder>();
  ASSERT_TRUE(holder);
  EXPECT_EQ(holder->mAssetName, "hero");
  EXPECT_FALSE(asset_->hasLoader()) << "holders on the stored object do nothing";

  int uses = asset_->mUseCount;
  auto copy = engine::Instantiate(prefab_.Get());
  auto copyHolder = copy->GetComponent<AssetHolder>();
  ASSERT_TRUE(copyHolder);
  EXPECT_EQ(copyHolder->res().Raw(), prefab_.Raw()) << "the copy still names the stored object";
  EXPECT_EQ(copyHolder->mAsset.Raw(), asset_.Raw());
  EXPECT_TRUE(asset_->hasLoader());
  EXPECT_EQ(asset_->mUseCount, uses + 2) << "the root's and the child's holder";

  AssetManager::ReleaseAsset(100);
  EXPECT_TRUE(asset_->mRes.Live()) << "in use while the copy lives";
  engine::Destroy(copy);
  Step();
  EXPECT_FALSE(asset_->hasLoader());
  Step(61.0f, 2);
  AssetManager::ReleaseAsset(100);
  EXPECT_FALSE(asset_->mRes);
}

TEST_F(AssetHolderTest, SetAssetHolderOnARuntimeCopyDoesNothing) {
  auto copy = engine::Instantiate(prefab_.Get());
  ASSERT_LT(copy->GetInstanceID(), 0);
  AssetHolder::SetAssetHolder(copy.Get(), "hero");
  EXPECT_FALSE(copy->GetComponent<AssetHolder>());
  AssetHolder::SetAssetHolder(nullptr, "hero");
}

TEST_F(AssetHolderTest, ResourceMustBeTheAssetsOwn) {
  auto go = engine::GameObject::Create("view");
  auto holder = go->AddComponent<AssetHolder>();
  auto stranger = engine::Texture2D::Create(2, 2);
  stranger->set_name("stranger");
  holder->SetAsset("hero", stranger.Get());
  EXPECT_FALSE(holder->mAsset) << "neither the main object nor in the package";
  EXPECT_FALSE(asset_->hasLoader());

  auto icon = asset_->GetAsset("icon", engine::Texture2D::StaticType());
  ASSERT_TRUE(icon);
  holder->SetAsset("hero", icon.Get());
  EXPECT_EQ(holder->mAsset.Raw(), asset_.Raw()) << "an object of the asset's package";
  holder->SetAsset("nobody", icon.Get());
  EXPECT_FALSE(holder->mAsset);
  EXPECT_FALSE(asset_->hasLoader()) << "the previous asset was let go";
}

TEST_F(AssetHolderTest, StockFindsTheFirstLiveEntryOfTheName) {
  auto go = engine::GameObject::Create("stock");
  auto stock = go->AddComponent<AssetStock>();
  auto gone = engine::TextAsset::Create("a", "item");
  auto text = engine::TextAsset::Create("b", "item");
  auto tex = engine::Texture2D::Create(1, 1);
  tex->set_name("item");
  stock->refs = {Ref<engine::Object>(), gone, tex, text};
  engine::DestroyImmediate(gone.Get());
  EXPECT_EQ(stock->GetAsset("item", nullptr).Raw(), tex.Raw()) << "any type";
  EXPECT_EQ(stock->GetAsset("item", &engine::TextAsset::StaticType()).Raw(), text.Raw());
  EXPECT_EQ(stock->GetAsset<engine::TextAsset>("item").Raw(), text.Raw());
  EXPECT_FALSE(stock->GetAsset("item", &engine::Material::StaticType()));
  EXPECT_FALSE(stock->GetAsset("other", nullptr));
}

TEST_F(AssetHolderTest, WrapperFallsBackToTheDefaultTextureForTexturesOnly) {
  ResWrap none(Ref<Asset>(), true);
  EXPECT_FALSE(none.mIsAsset);
  EXPECT_FALSE(none.Res()) << "this tree names no default texture";

  TearDown();
  AssetTest::SetUp();
  Write("builtin/Texture/tex_default.png", PngBytes());
  Tree("", R"([""])", R"(,"defaultTexture":"Texture/tex_default")");
  InitManager();
  auto def = AssetManager::defaultTexture();
  ASSERT_TRUE(def);
  ResWrap empty(Ref<Asset>(), true);
  EXPECT_EQ(empty.Res().Raw(), def.Raw());
  EXPECT_EQ(empty.Texture().Raw(), def.Raw());
  EXPECT_EQ(empty.Get(engine::Texture2D::StaticType()).Raw(), def.Raw());
  EXPECT_EQ(empty.Get(engine::Texture::StaticType()).Raw(), def.Raw());
  EXPECT_FALSE(empty.Get(engine::Material::StaticType()));
  ResWrap plain(Ref<Asset>(), false);
  EXPECT_FALSE(plain.Res());
  EXPECT_FALSE(plain.Texture());
}

TEST_F(AssetHolderTest, WrapperOfAResourceOrAnAsset) {
  auto tex = engine::Texture2D::Create(1, 1);
  ResWrap res{Ref<engine::Object>(tex)};
  EXPECT_FALSE(res.mIsAsset);
  EXPECT_EQ(res.Texture().Raw(), tex.Raw());
  EXPECT_EQ(res.Get(engine::Texture::StaticType()).Raw(), tex.Raw());
  EXPECT_FALSE(res.Get(engine::Material::StaticType()));
  EXPECT_EQ(res.Get<engine::Texture2D>().Raw(), tex.Raw());

  ResWrap wrapped(asset_);
  EXPECT_TRUE(wrapped.mIsAsset);
  EXPECT_EQ(wrapped.Res().Raw(), prefab_.Raw());
  EXPECT_EQ(wrapped.Get(engine::GameObject::StaticType()).Raw(), prefab_.Raw());
  EXPECT_EQ(wrapped.Get<engine::GameObject>().Raw(), prefab_.Raw());
  EXPECT_FALSE(wrapped.Texture()) << "the package's main entry is no texture";
  EXPECT_FALSE(ResWrap::Null().Res());
}

}  // namespace
}  // namespace orlith::test
