// Folders, the asset tree, metadata tables, the server list, sub-packages,
// searches and paths.

#include <filesystem>

#include "assets/core/asset_manager.h"
#include "tests/assets/core/asset_fixture.h"
#include "util/errors.h"

namespace orlith::test {
namespace {

using engine::LogType;
using Tag = AssetMetaTag;

// Keeps the order of the search, so one vector comparison checks both which records were found and
// in what order. Each ref is dereferenced without a test, so the list must hold no null.
std::vector<std::string> Names(const std::vector<engine::Ref<AssetMeta>>& metas) {
  std::vector<std::string> out;
  for (const auto& m : metas) out.push_back(m->name);
  return out;
}

class AssetTablesTest : public AssetTest {
 protected:
  // A tree with a base set and one sub-package "en".
  void StandardTree() {
    // The second argument lists two sets, so sub 0 is the base and sub 1 is "en"; a record without
    // "sub" goes to the base. Three records land in table 0, with tex_bg at index 2, and one in
    // table 1. The record "lost" names set 9, which the list does not have, so it lands in
    // neither. "hero" stands in both with versions 1 and 4, so the version read back tells which
    // table answered.
    Tree(R"({"name":"ui_main","path":1,"ver":1,"crc":5,"tag":1,"sub":0,"bundleSize":100,"mark":3},
            {"name":"hero","path":-1,"ver":1,"tag":1,"mark":3},
            {"name":"tex_bg","path":-1,"ver":2,"tag":5,"sub":0},
            {"name":"hero","path":-1,"ver":4,"tag":9,"sub":1,"mark":3},
            {"name":"lost","sub":9})",
         R"(["", "en"])");
  }
};

TEST_F(AssetTablesTest, StartUpMakesFoldersAndReadsTheTree) {
  StandardTree();
  InitManager();
  std::string data = Dir("data");
  EXPECT_EQ(AssetManager::rootPath(), data);
  EXPECT_EQ(AssetManager::datPath(), data + "/crc/");
  EXPECT_EQ(AssetManager::resPath(), data + "/res/");
  EXPECT_EQ(AssetManager::userRecPath(), data + "/ur");
  EXPECT_EQ(AssetManager::voicePath(), Dir("cache") + "/voice/");
  for (const char* folder : {"data/usr", "data/crc", "data/tmp", "data/res", "cache/voice"}) {
    EXPECT_TRUE(std::filesystem::is_directory(root_ / folder)) << folder;
  }
  EXPECT_FALSE(Exists("data/ur")) << "a file path left to its users";
  ASSERT_TRUE(AssetManager::blankTexture());
  EXPECT_EQ(AssetManager::blankTexture()->width(), 8);
  EXPECT_EQ(AssetManager::blankTexture()->GetPixel(3, 3), engine::Color(0, 0, 0, 0));

  // StandardTree passes neither the version 7 nor the two folder names, so both come from the
  // fixture's Tree and must change together with it.
  EXPECT_EQ(AssetManager::baseAssetVersion(), 7);
  EXPECT_EQ(AssetManager::InPaths(), (std::vector<std::string>{"Prefab/", "UI/"}));
  EXPECT_EQ(AssetManager::Subs(), (std::vector<std::string>{"", "en"}));
  EXPECT_EQ(AssetManager::MetaTableOf(0)->size(), 3u);
  EXPECT_EQ(AssetManager::MetaTableOf(1)->size(), 1u);
  EXPECT_TRUE(Logged(LogType::Error, "unkown sub id [9]"));
  EXPECT_FALSE(AssetManager::NotInit());
}

// No tree is written before InitManager, so the tables stay absent. Each guarded call then gives
// its empty result: a null record, no value, or a sub name that does not change.
TEST_F(AssetTablesTest, WithoutATreeTheGuardedOperationsRefuse) {
  InitManager();
  EXPECT_TRUE(AssetManager::NotInit());
  EXPECT_TRUE(Logged(LogType::Warning, "you must call AssetManager.Init first"));
  EXPECT_FALSE(AssetManager::SetAssetMeta("a", 1, "ff", 1, Tag::None, "", 0));
  EXPECT_FALSE(AssetManager::LoadAssetByTag(Tag::None).has_value());
  AssetManager::SetSub("en");
  EXPECT_EQ(AssetManager::subName(), "");
  EXPECT_FALSE(AssetManager::GetAssetMeta("a"));
}

TEST_F(AssetTablesTest, PreferredSubIsSelectedWithTheTree) {
  // "fr" is the third entry of the list, hence index 2. The asset list is empty, so a set is
  // selected, and its folders are made, without holding a single record.
  Tree("", R"(["", "en", "fr"])", R"(,"preferredSub":"fr")");
  InitManager();
  EXPECT_EQ(AssetManager::subName(), "fr");
  EXPECT_EQ(AssetManager::subDir(), "_s/fr/");
  EXPECT_EQ(AssetManager::subDirIndex(), 2);
  EXPECT_TRUE(std::filesystem::is_directory(root_ / "data/crc/_s/fr"));
  EXPECT_TRUE(std::filesystem::is_directory(root_ / "data/res/_s/fr"));
}

TEST_F(AssetTablesTest, SetSubRefusesPathsAndOddNames) {
  StandardTree();
  InitManager();
  struct Case {
    std::string name;
    std::string error;
  };
  const Case cases[] = {
      {"a/b", "arg subName can not be a path"},
      {"a\\b", "arg subName can not be a path"},
      {"a|b", "can not contains invalid path chars"},
      {std::string("a\x01", 2), "can not contains invalid path chars"},
  };
  // Nothing is selected before the loop, so an empty subName after each call shows that the
  // refused name was not stored.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AssetManager::SetSub(c.name);
    EXPECT_TRUE(Logged(LogType::Error, c.error));
    EXPECT_EQ(AssetManager::subName(), "");
  }
}

TEST_F(AssetTablesTest, UnknownSubKeepsTheFolderButUsesTheBaseSet) {
  StandardTree();
  InitManager();
  // "de" is not in the tree's list. The folder string still follows the name, but the index falls
  // back to 0, so "hero" is found with version 1 from the base set and not 4 from "en".
  AssetManager::SetSub("de");
  EXPECT_EQ(AssetManager::subDir(), "_s/de/");
  EXPECT_EQ(AssetManager::subDirIndex(), 0);
  EXPECT_TRUE(Logged(LogType::Warning, "no res in sub [_s/de/], will use default res"));
  EXPECT_EQ(AssetManager::GetAssetMeta("hero")->ver, 1);
  AssetManager::SetSub("");
  EXPECT_EQ(AssetManager::subDir(), "");
}

TEST_F(AssetTablesTest, SubSelectionOrdersSearchesAndLookups) {
  StandardTree();
  InitManager();
  // With no sub selected only the base table is searched, in tree order. The tags 1, 1 and 5 share
  // the lowest bit, which is the one this search matches.
  EXPECT_EQ(Names(AssetManager::FindMetaByTag(Tag::PreLoad)), (std::vector<std::string>{"ui_main", "hero", "tex_bg"}));
  AssetManager::SetSub("en");
  EXPECT_EQ(AssetManager::GetAssetMeta("hero")->ver, 4);
  EXPECT_EQ(AssetManager::GetAssetMeta("tex_bg")->ver, 2) << "the base set fills in";
  // The selected set is searched first, so its "hero" moves to the front. The base "hero" matches
  // as well but is left out, because a name already found in the sub hides the base record.
  EXPECT_EQ(Names(AssetManager::FindMetaByTag(Tag::PreLoad)), (std::vector<std::string>{"hero", "ui_main", "tex_bg"}));
  // One common bit is enough here. Tags 9 (8 + 1) and 5 (4 + 1) each have a bit beyond the lowest
  // one, while ui_main has tag 1 and drops out.
  EXPECT_EQ(Names(AssetManager::FindMetaByAnyTag(Tag::Fixed | Tag::HasSub)), (std::vector<std::string>{"hero", "tex_bg"}));
  EXPECT_EQ(Names(AssetManager::FindMetaByMark(3)), (std::vector<std::string>{"hero", "ui_main"}));
}

TEST_F(AssetTablesTest, ChangingTheSubReResolvesAssetsWithSubRecords) {
  StandardTree();
  InitManager();
  auto hero = AssetManager::CreateAsset("hero");
  auto bg = AssetManager::CreateAsset("tex_bg");
  // The raw record pointers are kept to compare identity after the switch: a re-resolved asset
  // points at another record, an untouched one at the same.
  AssetMeta* baseHero = hero->meta();
  AssetMeta* baseBg = bg->meta();
  // The base "hero" has only tag 1 in the tree, so the mark is added by hand. Without it the
  // switch would leave this asset on its base record, as it does with tex_bg.
  hero->meta()->AddTag(Tag::HasSub);
  AssetManager::SetSub("en");
  EXPECT_EQ(hero->meta()->ver, 4);
  EXPECT_NE(hero->meta(), baseHero);
  EXPECT_EQ(hero->mStatus, AssetStatus::Interrupted) << "a changed record reloads";
  EXPECT_EQ(bg->meta(), baseBg) << "without HasSub the record stays";
}

TEST_F(AssetTablesTest, ServerListMergesIntoTheTables) {
  StandardTree();
  InitManager();
  // ui_main goes from version 1 to 2 and is merged; tex_bg already has version 2, so its new CRC
  // is ignored. The set name of "news" loses its spaces and slashes and becomes "jp", which is
  // appended as index 2. The entry without a name, the number and the string add nothing and do
  // not stop the list.
  AssetManager::SyncFromJson(R"([
      {"name":"ui_main","ver":2,"crc":"ff","size":900,"tag":2,"mark":8},
      {"name":"tex_bg","ver":2,"crc":"12"},
      {"name":"news","sub":" /jp\\ ","ver":1,"crc":"FFFFFFFF"},
      {"name":"nocrc","ver":1,"crc":""},
      {"ver":3,"crc":"1"},
      5, "text"
    ])");
  auto ui = AssetManager::GetAssetMeta("ui_main");
  EXPECT_EQ(ui->ver, 2);
  // CRC text is read as hexadecimal, so "ff" is 255.
  EXPECT_EQ(ui->crc, 0xff);
  EXPECT_EQ(ui->bundleSize, 900);
  EXPECT_EQ(ui->mark, 8);
  EXPECT_EQ(ui->tag, Tag::PreLoad | Tag::Async | Tag::IsExt) << "bits added, IsExt set";
  EXPECT_EQ(AssetManager::GetAssetMeta("tex_bg")->crc, 0) << "the same version changes nothing";
  EXPECT_EQ(AssetManager::Subs().back(), "jp") << "an unseen sub-package is appended";
  ASSERT_EQ(AssetManager::MetaTableOf(2)->size(), 1u);
  // FFFFFFFF sets all 32 bits, which the signed crc field shows as -1.
  EXPECT_EQ(AssetManager::MetaTableOf(2)->front()->crc, -1);
  EXPECT_TRUE(AssetManager::MetaTableOf(2)->front()->HasTag(Tag::HasSub | Tag::IsExt));
  EXPECT_FALSE(AssetManager::GetAssetMeta("nocrc")) << "CRC 0 is no server record";
}

TEST_F(AssetTablesTest, ServerRecordForASubMarksBothRecords) {
  StandardTree();
  InitManager();
  // "en" has no tex_bg yet, so the call appends a new record, found with back(). The base record
  // of the same name, at index 2, gets the mark too, which is what lets a later SetSub resolve the
  // asset again.
  AssetManager::SetAssetMeta("tex_bg", 3, "abc", 10, Tag::None, "en", 0);
  EXPECT_TRUE(AssetManager::MetaTableOf(0)->at(2)->HasTag(Tag::HasSub));
  EXPECT_TRUE(AssetManager::MetaTableOf(1)->back()->HasTag(Tag::HasSub));
  // A base record gains HasSub when a sub-package has the name.
  auto hero = AssetManager::SetAssetMeta("hero", 5, "1", 10, Tag::None, "", 0);
  EXPECT_TRUE(hero->HasTag(Tag::HasSub));
}

TEST_F(AssetTablesTest, ServerUpdateReloadsTheAssetAndClearsItsCheck) {
  StandardTree();
  InitManager();
  auto ui = AssetManager::CreateAsset("ui_main");
  // The status is set by hand, so the update meets a loaded asset although no package was written.
  ui->mStatus = AssetStatus::Loaded;
  ui->meta()->AddTag(Tag::CrcChecked);
  // Version 9 is newer than 1, so the record changes: the loaded content is out of date, and so is
  // the check made against the old CRC.
  AssetManager::SetAssetMeta("ui_main", 9, "7", 1, Tag::None, "", 0);
  EXPECT_EQ(ui->mStatus, AssetStatus::Interrupted);
  EXPECT_FALSE(ui->meta()->HasTag(Tag::CrcChecked));
  EXPECT_EQ(ui->meta()->crc, 7);
}

TEST_F(AssetTablesTest, ServerNamesThatWouldLeaveTheFolderAreRefused) {
  StandardTree();
  InitManager();
  // The last name is built with an explicit length of 7 to keep its trailing NUL; from a plain
  // literal the string would end after "victim".
  const std::string bad[] = {"../evil", "a/b", "a\\b", "..", std::string("a\nb"), std::string("victim\0", 7)};
  for (const std::string& name : bad) {
    SCOPED_TRACE(name);
    // Cleared for each name, so every one has to produce its own warning and cannot pass on an
    // earlier one.
    log_.clear();
    EXPECT_FALSE(AssetManager::SetAssetMeta(name, 1, "1", 1, Tag::None, "", 0));
    EXPECT_TRUE(Logged(LogType::Warning, "from the server list refused"));
    EXPECT_FALSE(AssetManager::GetAssetMeta(name));
  }
  // Cleared once more, so the count of 2 below covers only the refusals made by the list.
  log_.clear();
  // After JSON unescaping the first name is "../x" and the second is "victim" plus a NUL, so the
  // name check has to work on the decoded text.
  AssetManager::SyncFromJson(
      R"([{"name":"..\/x","ver":1,"crc":"1"},{"name":"victim\u0000","ver":1,"crc":"1"},{"name":"ok","ver":1,"crc":"1"}])");
  EXPECT_FALSE(AssetManager::GetAssetMeta("../x"));
  EXPECT_FALSE(AssetManager::GetAssetMeta(std::string("victim\0", 7)));
  EXPECT_EQ(CountLogged("from the server list refused"), 2);
  EXPECT_TRUE(AssetManager::GetAssetMeta("ok")) << "the rest of the list goes on";
}

TEST_F(AssetTablesTest, MalformedServerListRaisesTheFormatError) {
  StandardTree();
  InitManager();
  try {
    AssetManager::SyncFromJson(R"([{"name":"a\uZZZZ","ver":1,"crc":"1"}])");
    FAIL() << "no error";
  } catch (const zorv::util::Error& e) {
    EXPECT_EQ(e.kind(), zorv::util::ErrorKind::Format);
  }
}

TEST_F(AssetTablesTest, CreateAssetKeepsOneRecordPerName) {
  StandardTree();
  InitManager();
  auto a = AssetManager::CreateAsset("hero");
  EXPECT_EQ(AssetManager::CreateAsset("hero").Raw(), a.Raw());
  EXPECT_EQ(a->meta(), AssetManager::GetAssetMeta("hero").Raw()) << "the table's own record";
  // A name in no table still gets an asset, with a bare record whose path is -1.
  auto bare = AssetManager::CreateAsset("unknown");
  EXPECT_EQ(bare->meta()->path, -1);
  // GetAsset only looks up, so a name that was never created gives null.
  EXPECT_FALSE(AssetManager::GetAsset("other"));
  EXPECT_FALSE(AssetManager::CreateAsset(""));
  a->mStatus = AssetStatus::Interrupted;
  AssetManager::CreateAsset("hero");
  EXPECT_EQ(a->mStatus, AssetStatus::NotLoaded) << "a new request recovers it";
}

TEST_F(AssetTablesTest, InPackagePaths) {
  StandardTree();
  InitManager();
  struct Case {
    std::string name;
    std::string folder;
  };
  // The prefix is compared without regard to case, and its underscore keeps bg_ apart from bgm_
  // and ef_ from efr_. "hero" has no such prefix and gets Prefab/. "Effect/Res" comes without a
  // closing slash, so GetInPath has to add one when it joins the name.
  const Case folders[] = {
      {"tex_a", "Texture/"}, {"TEX_a", "Texture/"}, {"EF_x", "Effect/"}, {"efr_x", "Effect/Res"},
      {"ef_x", "Effect/"},   {"bgm_1", "BGM/"},     {"bg_1", "Background/"}, {"hero", "Prefab/"},
  };
  for (const Case& c : folders) EXPECT_EQ(AssetManager::InferInDir(c.name), c.folder) << c.name;
  // The record's path 1 picks the second folder of the list. efr_fire has no record, so its folder
  // is inferred from the name.
  EXPECT_EQ(AssetManager::GetInPath(std::string_view("ui_main")), "UI/ui_main") << "the record's folder";
  EXPECT_EQ(AssetManager::GetInPath(std::string_view("efr_fire")), "Effect/Res/efr_fire");
  EXPECT_EQ(AssetManager::GetInPath(std::string_view("")), "");
  EXPECT_EQ(AssetManager::GetInPath(1).value_or("-"), "UI/");
  // The list has two folders, so 0 and 1 are the valid indexes; 2 and -1 give no value.
  EXPECT_FALSE(AssetManager::GetInPath(2).has_value());
  EXPECT_FALSE(AssetManager::GetInPath(-1).has_value());

  AssetManager::ApplyUrl("http://cdn/", "", "", "");
  EXPECT_EQ(AssetManager::svrUrl(), "http://cdn/server.dat");
  EXPECT_EQ(AssetManager::datUrl(), "http://cdn/dat/");
  AssetManager::SetSub("en");
  auto hero = AssetManager::CreateAsset("hero");
  EXPECT_EQ(hero->GetInPath(), "_s/en/Prefab/hero");
  EXPECT_EQ(hero->GetExtPath(AssetManager::resPath(), "hero.respk"), Dir("data") + "/res/_s/en/hero.respk");
  EXPECT_EQ(hero->GetExtUrl("hero.respk"), "http://cdn/res/adr/_s/en/hero.respk");
  // "en" has no tex_bg, so the asset keeps its base record and its paths get no _s/en/ part,
  // although that set is selected.
  auto bg = AssetManager::CreateAsset("tex_bg");
  EXPECT_EQ(bg->GetExtPath("", "tex_bg.respk"), "tex_bg.respk");
  EXPECT_EQ(bg->GetExtUrl("tex_bg.respk"), "http://cdn/res/adr/tex_bg.respk");
}

TEST_F(AssetTablesTest, GarbageDumpIsMadeAgainWhenDestroyed) {
  engine::Transform* dump = AssetManager::garbageDump();
  ASSERT_TRUE(dump);
  EXPECT_EQ(dump->gameObject()->name(), "__GarbageDump__");
  EXPECT_FALSE(dump->gameObject()->activeSelf());
  EXPECT_EQ(AssetManager::garbageDump(), dump);
  // Destroyed at once, so the next call already meets a dead object and must not hand out the
  // cached one.
  engine::DestroyImmediate(dump->gameObject());
  engine::Transform* again = AssetManager::garbageDump();
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->destroyed());
}

}  // namespace
}  // namespace orlith::test
