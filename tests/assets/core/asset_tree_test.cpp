// The asset tree's JSON form, and a tree the packer writes read back by the
// manager at start-up.

#include "assets/core/asset_manager.h"
#include "assets/core/asset_tree.h"
#include "tests/assets/core/asset_fixture.h"

namespace orlith::test {
namespace {

TEST(AssetTreeForm, WriteThenReadGivesTheSameTree) {
  AssetTreeData tree;
  tree.version = 9;
  tree.preferredSub = "en";
  tree.defaultTexture = "Texture/tex_default";
  tree.commonShader = "Orlith/Default";
  tree.paths = {"Prefab/", "UI/"};
  tree.subs = {"", "en"};
  // The values follow the field order that std::tie spells out below: path 1, size 2, version 3,
  // CRC -4, tag 8, sub 1, bundle size 500, mark 6. The negative CRC must come back signed. The
  // second name holds a quote, a backslash and a tab, so it only survives if the writer escapes
  // them.
  tree.assets = {{"ui_main", 1, 2, 3, -4, 8, 1, 500, 6}, {"quote\"and\\slash\ttab", -1}};
  auto back = AssetTreeData::Parse(tree.ToJson());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->version, 9);
  EXPECT_EQ(back->preferredSub, "en");
  EXPECT_EQ(back->defaultTexture, "Texture/tex_default");
  EXPECT_EQ(back->commonShader, "Orlith/Default");
  EXPECT_EQ(back->paths, tree.paths);
  EXPECT_EQ(back->subs, tree.subs);
  ASSERT_EQ(back->assets.size(), 2u);
  const auto& r = back->assets[0];
  EXPECT_EQ(std::tie(r.name, r.path, r.size, r.ver, r.crc, r.tag, r.sub, r.bundleSize, r.mark),
            std::make_tuple(std::string("ui_main"), 1, 2, 3, -4, 8, 1, 500, 6));
  EXPECT_EQ(back->assets[1].name, "quote\"and\\slash\ttab");
  EXPECT_EQ(back->assets[1].path, -1);
}

TEST(AssetTreeForm, RecordsAreReplacedByNameAndSub) {
  AssetTreeData tree;
  // The first two calls differ in sub (0 and 1), so both are stored. The third matches the first
  // in name and sub and replaces it in place: two records remain, with version 2 at index 0.
  tree.SetRecord({"hero", -1, 0, 1});
  tree.SetRecord({"hero", -1, 0, 1, 0, 0, 1});
  tree.SetRecord({"hero", -1, 0, 2});
  ASSERT_EQ(tree.assets.size(), 2u);
  EXPECT_EQ(tree.assets[0].ver, 2);
  EXPECT_EQ(tree.assets[1].sub, 1);
}

TEST(AssetTreeForm, WhatIsNotATreeIsRefused) {
  // Only a JSON object counts as a tree, so a valid array or string is refused like plain garbage,
  // and a reason is given each time.
  for (std::string_view text : {"", "[1,2]", "garbage", "\"text\""}) {
    std::string error;
    EXPECT_FALSE(AssetTreeData::Parse(text, &error)) << text;
    EXPECT_FALSE(error.empty());
  }
  // Inside an object, unusable elements are dropped one by one: 5 and "x" leave the assets, {}
  // leaves the paths, and the number 1 is kept as the text "1".
  auto sparse = AssetTreeData::Parse(R"({"assets":[{"name":"a"}, 5, "x"], "paths": [1, {}]})");
  ASSERT_TRUE(sparse);
  ASSERT_EQ(sparse->assets.size(), 1u);
  EXPECT_EQ(sparse->assets[0].path, -1);
  EXPECT_EQ(sparse->paths, (std::vector<std::string>{"1"}));
}

class AssetTreeStartTest : public AssetTest {};

TEST_F(AssetTreeStartTest, WrittenTreeIsWhatTheManagerReads) {
  auto trailer = TextPackage("builtin/hero.respk", "hero", "x", 5);
  AssetTreeData tree;
  tree.version = 2;
  // Version and CRC are taken from the package's own trailer, so the record agrees with the file
  // that LoadAsset opens below.
  tree.SetRecord({"hero", -1, 0, trailer.version, trailer.crc, 0, 0, 400});
  Write("builtin/Data/dat_asset_tree.asset", tree.ToJson());
  InitManager();
  auto meta = AssetManager::GetAssetMeta("hero");
  ASSERT_TRUE(meta);
  EXPECT_EQ(meta->ver, 5);
  EXPECT_EQ(meta->crc, trailer.crc);
  EXPECT_EQ(AssetManager::InPaths(), (std::vector<std::string>{""})) << "an empty list becomes one empty folder";
  EXPECT_EQ(AssetManager::Subs(), (std::vector<std::string>{""}));
  auto asset = AssetManager::LoadAsset("hero");
  EXPECT_TRUE(asset->res());
}

TEST_F(AssetTreeStartTest, BrokenTreeLeavesTheTablesAbsent) {
  // Valid JSON, but an array, so Parse refuses it and the manager ends up as if no tree had been
  // there.
  Write("builtin/Data/dat_asset_tree.txt", "[1,2,3]");
  InitManager();
  EXPECT_TRUE(Logged(engine::LogType::Error, "bad asset tree"));
  EXPECT_TRUE(AssetManager::NotInit());
}

}  // namespace
}  // namespace orlith::test
