// The replaceable sprite atlas as the asset system delivers it: a shipped package
// holds the atlas and its sprite; the asset tree knows a newer, downloaded package of
// the same name, which the shipped atlas asks for as its own loader and then defers
// to.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/ui/ui_atlas.h"
#include "platform/engine/assets/asset_bundle.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "tests/assets/core/asset_fixture.h"

namespace orlith {
namespace {

class AtlasUser : public engine::ScriptBehaviour, public IAtlasHolder {
  ENGINE_SCRIPT(AtlasUser, engine::ScriptBehaviour)

 public:
  AtlasUser() = default;
  UIAtlas* from = nullptr;
  int updates = 0;
  UIAtlas* atlas() const override { return from; }
  void UpdateAtlasSprite() override { ++updates; }
  engine::Object* HolderObject() override { return this; }
};

ENGINE_DEFINE_TYPE(AtlasUser, "Tests.AtlasUser", "Tests")
ENGINE_REFLECT(AtlasUser) {}

class UIAtlasAssetTest : public test::AssetTest {
 protected:
  void SetUp() override {
    AssetTest::SetUp();
    ASSERT_TRUE(RegisterUIAtlasKind());
    engine::Ref<engine::Texture2D> texture = engine::Texture2D::Create(4, 4);
    png_ = texture->EncodeToPNG();
    texture->DestroyImmediate();
  }
  // A package of the atlas "icons" over the named sprites, each a corner of one texture.
  engine::PackageTrailer Icons(const std::string& rel, const std::vector<std::string>& names, int32_t version) {
    std::map<std::string, std::string> files{{"tex.png", std::string(png_.begin(), png_.end())}};
    std::string list;
    for (const std::string& n : names) {
      files[n + ".sprite"] = R"({"texture": "tex", "rect": [0, 0, 2, 2]})";
      list += (list.empty() ? "\"" : ", \"") + n + "\"";
    }
    files["icons.uiatlas"] = R"({"sprites": [)" + list + "]}";
    return Package(rel, files, version);
  }

  std::vector<uint8_t> png_;
};

TEST_F(UIAtlasAssetTest, AShippedAtlasDefersToTheDownloadedOneOfItsName) {
  Icons("builtin/icons.respk", {"gold"}, 1);
  const int32_t crc = Icons("data/res/icons.respk", {"gold", "gem"}, 3).crc;
  Tree(R"({"name":"icons","path":-1,"ver":3,"crc":)" + std::to_string(crc) + R"(,"tag":4096})");
  InitManager();

  auto shipped = engine::AssetBundle::LoadFromFile(Dir("builtin/icons.respk"));
  ASSERT_TRUE(shipped);
  engine::Ref<UIAtlas> atlas = shipped->LoadAsset<UIAtlas>("icons");
  ASSERT_TRUE(atlas.Live());
  EXPECT_EQ(atlas->spriteCount(), 1);
  EXPECT_EQ(atlas->GetSprite("gold"), shipped->LoadAsset<engine::Sprite>("gold")) << "the package's own sprite";
  EXPECT_FALSE(atlas->GetSprite("gem").Live());

  engine::Ref<AtlasUser> user = engine::GameObject::Create("user")->AddComponent<AtlasUser>();
  user->from = atlas.Get();
  atlas->Register(user.Get());
  for (int i = 0; i < 20 && !atlas->replacement(); ++i) Step();
  ASSERT_NE(atlas->replacement(), nullptr);
  EXPECT_EQ(user->updates, 1);
  EXPECT_EQ(atlas->replacement()->spriteCount(), 2);
  EXPECT_TRUE(atlas->GetSprite("gem").Live()) << "found through the downloaded atlas";
  EXPECT_NE(atlas->GetSprite("gold"), shipped->LoadAsset<engine::Sprite>("gold"));
  EXPECT_EQ(atlas->spriteCount(), 0) << "its own list is dropped";
  shipped->Unload(true);
}

}  // namespace
}  // namespace orlith
