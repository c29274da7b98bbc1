// Runs the real packer on a folder: a package with its trailer and listing, the asset
// tree record it adds, and the refusals that must leave no package behind.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/command.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using PackRun = orlith::test::CommandRun;
using orlith::test::ReadFile;
using orlith::test::WriteFile;

// The arguments are joined to the tool's path unquoted, so callers put the spaces between them
// themselves.
PackRun Pack(const std::string& args) { return orlith::test::RunCommand(std::string(ORLITH_PACK_PATH) + " " + args); }

class PackTool : public ::testing::Test {
 protected:
  // dir_ is empty until this runs. The nested file makes the packer walk into subfolders.
  void SetUp() override {
    dir_ = temp_.root();
    WriteFile(dir_ / "src/greeting.txt", "hello");
    WriteFile(dir_ / "src/nested/config.json", "{\"a\":1}");
  }
  std::string P(const std::string& rel) const { return (dir_ / rel).string(); }

  orlith::test::TempDir temp_{"pack"};
  fs::path dir_;
};

TEST_F(PackTool, PackageIsListedWithItsTrailerAndAddedToTheTree) {
  PackRun made = Pack("package " + P("src") + " " + P("ui_main.respk") + " --version 7 --tree " + P("tree.json"));
  ASSERT_EQ(made.exitCode, 0) << made.output;

  PackRun listed = Pack("list " + P("ui_main.respk"));
  ASSERT_EQ(listed.exitCode, 0) << listed.output;
  // The names are searched without their extensions, so the test doesn't depend on how the listing
  // shows file kinds.
  EXPECT_TRUE(listed.Has("greeting")) << listed.output;
  EXPECT_TRUE(listed.Has("config")) << listed.output;
  EXPECT_TRUE(listed.Has("version 7")) << listed.output;

  // The trailer is the file's last 8 bytes: version then CRC, little-endian.
  std::string bytes = ReadFile(dir_ / "ui_main.respk");
  // Must stop the test when it fails: with fewer than 8 bytes the pointer below would start before
  // the buffer.
  ASSERT_GT(bytes.size(), 8u);
  int32_t version = 0;
  // Copies in the host's byte order, so the value matches the trailer on a little-endian machine,
  // where 7 is stored as 07 00 00 00.
  std::memcpy(&version, bytes.data() + bytes.size() - 8, 4);
  EXPECT_EQ(version, 7);

  std::string tree = ReadFile(dir_ / "tree.json");
  EXPECT_NE(tree.find("\"name\": \"ui_main\""), std::string::npos) << tree;
  EXPECT_NE(tree.find("\"ver\": 7"), std::string::npos) << tree;

  // A second version replaces the record instead of adding one.
  ASSERT_EQ(Pack("package " + P("src") + " " + P("ui_main.respk") + " --version 8 --tree " + P("tree.json")).exitCode, 0);
  tree = ReadFile(dir_ / "tree.json");
  EXPECT_EQ(tree.find("\"ver\": 7"), std::string::npos) << tree;
  EXPECT_NE(tree.find("\"ver\": 8"), std::string::npos) << tree;
  // The first and last match fall on the same position when the name occurs once; a second record
  // would pull them apart.
  EXPECT_EQ(tree.find("ui_main"), tree.rfind("ui_main")) << tree;
}

TEST_F(PackTool, RefusalsLeaveNoPackage) {
  struct Case {
    const char* what;
    std::string args;
  };
  WriteFile(dir_ / "odd/thing.xyz", "?");
  // Each case has a single fault: a file with an extension the packer doesn't know, a good folder
  // without a version, and a folder that was never created. They share one output name, so a
  // package left by one case would also fail those after it.
  const Case cases[] = {
      {"unknown file kind", "package " + P("odd") + " " + P("out.respk") + " --version 1"},
      {"missing version", "package " + P("src") + " " + P("out.respk")},
      {"missing source folder", "package " + P("nowhere") + " " + P("out.respk") + " --version 1"},
  };
  for (const Case& c : cases) {
    PackRun run = Pack(c.args);
    EXPECT_NE(run.exitCode, 0) << c.what << "\n" << run.output;
    EXPECT_FALSE(fs::exists(dir_ / "out.respk")) << c.what;
  }
}

TEST_F(PackTool, SoundSetsArePackedAndListedWithTheClipsTheyName) {
  // Copies a real clip under the name the set below lists, since the set refers to audio by file
  // name without the extension.
  WriteFile(dir_ / "sfx/ui_hit.wav", ReadFile(fs::path(ORLITH_DEMO_ASSETS_DIR) / "demo_sfx/ui_click.wav"));
  WriteFile(dir_ / "sfx/sfx.soeset", R"({"namePart": 1, "clips": ["ui_hit"]})");
  PackRun made = Pack("package " + P("sfx") + " " + P("sfx.respk") + " --version 1");
  ASSERT_EQ(made.exitCode, 0) << made.output;
  PackRun listed = Pack("list " + P("sfx.respk"));
  ASSERT_EQ(listed.exitCode, 0) << listed.output;
  EXPECT_TRUE(listed.Has("soeset")) << listed.output;

  // ui_hit is still in the folder, so only ui_gone can cause the refusal. The output gets a new
  // name because sfx.respk already exists from the first run and would defeat the check that no
  // package was left.
  WriteFile(dir_ / "sfx/sfx.soeset", R"({"clips": ["ui_hit", "ui_gone"]})");
  PackRun refused = Pack("package " + P("sfx") + " " + P("bad.respk") + " --version 1");
  EXPECT_EQ(refused.exitCode, 1) << refused.output;
  EXPECT_TRUE(refused.Has("names audio 'ui_gone', which the folder lacks")) << refused.output;
  EXPECT_FALSE(fs::exists(dir_ / "bad.respk"));
}

TEST_F(PackTool, ListingSomethingThatIsNoPackageFails) {
  WriteFile(dir_ / "plain.respk", "not a zip archive at all");
  PackRun run = Pack("list " + P("plain.respk"));
  EXPECT_NE(run.exitCode, 0) << run.output;
  // Covers the other way to fail: the file above exists but is no archive, while this one doesn't
  // exist at all.
  EXPECT_NE(Pack("list " + P("absent.respk")).exitCode, 0);
}

}  // namespace
