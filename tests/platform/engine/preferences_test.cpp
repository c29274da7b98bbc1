/*
 * Sets preferences, saves them, loads them again and compares, and also feeds in hand-written and
 * damaged files. PlayerPrefs is one static store, so state would leak between tests; SetUp
 * therefore points the application's data path at a new temporary folder and loads from it. Load
 * replaces what is in memory with what is on disk, which is how the tests tell saved values from
 * unsaved ones. Reported problems are read through LogCapture.
 */
#include "platform/engine/preferences.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "platform/engine/application.h"
#include "platform/engine/log.h"
#include "platform/engine/main_thread.h"
#include "tests/support/temp_dir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

using orlith::test::ReadFile;
using orlith::test::TempDir;
using orlith::test::WriteFile;

class PlayerPrefsTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.root();
    // The path must be set before Load, since Load looks for the file in this folder.
    Application::set_persistentDataPath(dir_.string());
    PlayerPrefs::Load();
    consoleLevel_ = Log::ConsoleLevel();
    // Several tests provoke errors on purpose. This silences the console only; LogCapture still
    // receives the entries. TearDown puts the level back, because it is shared by the whole
    // process.
    Log::SetConsoleLevel(Log::Level::Off);
  }
  void TearDown() override { Log::SetConsoleLevel(consoleLevel_); }
  fs::path File() const { return dir_ / PlayerPrefs::kFileName; }

  // A saved file holding a few known values.
  std::string SaveKnownFile() {
    PlayerPrefs::SetInt("BGM", 1);
    PlayerPrefs::SetFloat("BGM_VOL", 0.35f);
    PlayerPrefs::SetString("language", "zh-CN");
    // EXPECT rather than ASSERT: gtest's fatal assertions return without a value, so they do not
    // compile in a function that returns a string.
    EXPECT_TRUE(PlayerPrefs::Save());
    return ReadFile(File());
  }

  TempDir temp_{"prefs"};
  fs::path dir_;
  Log::Level consoleLevel_{};
};

TEST_F(PlayerPrefsTest, ValuesSurviveAFreshLoad) {
  PlayerPrefs::SetInt("BGM", 1);
  PlayerPrefs::SetInt("neg", std::numeric_limits<int32_t>::min());
  PlayerPrefs::SetFloat("SOE_VOL", 0.1f);
  // Below the smallest normal float, about 1.18e-38, so this checks that very small values also
  // keep every bit through the text form.
  PlayerPrefs::SetFloat("tiny", 1e-38f);
  PlayerPrefs::SetLong("big", std::numeric_limits<int64_t>::max());
  PlayerPrefs::SetString("language", "简体中文");
  // The file separates entries by line and parts by spaces, so spaces, line breaks and percent
  // signs in a key or text have to be escaped and restored exactly.
  PlayerPrefs::SetString("odd key %20\n\t", "line one\nline two % 100\r");
  PlayerPrefs::SetString("", "");
  PlayerPrefs::SetInt("gone", 5);
  PlayerPrefs::DeleteKey("gone");
  ASSERT_TRUE(PlayerPrefs::Save());

  PlayerPrefs::SetInt("unsaved", 9);
  PlayerPrefs::Load();
  EXPECT_FALSE(PlayerPrefs::HasKey("unsaved"));
  EXPECT_FALSE(PlayerPrefs::HasKey("gone"));
  EXPECT_EQ(PlayerPrefs::GetInt("BGM"), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("neg"), std::numeric_limits<int32_t>::min());
  // Compared for exact equality, not nearness: a float must come back as the same float.
  EXPECT_EQ(PlayerPrefs::GetFloat("SOE_VOL"), 0.1f);
  EXPECT_EQ(PlayerPrefs::GetFloat("tiny"), 1e-38f);
  EXPECT_EQ(PlayerPrefs::GetLong("big"), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(PlayerPrefs::GetString("language"), "简体中文");
  EXPECT_EQ(PlayerPrefs::GetString("odd key %20\n\t"), "line one\nline two % 100\r");
  EXPECT_TRUE(PlayerPrefs::HasKey(""));

  PlayerPrefs::DeleteAll();
  // Saving an empty store has to overwrite the old values, not leave the earlier file standing.
  ASSERT_TRUE(PlayerPrefs::Save());
  PlayerPrefs::Load();
  EXPECT_FALSE(PlayerPrefs::HasKey("BGM"));
}

TEST_F(PlayerPrefsTest, PauseAndQuitSaveUnsavedChanges) {
  SetMainThread();
  PlayerPrefs::Load();
  Application::ResetRunState();
  PlayerPrefs::SetInt("BGM", 0);
  Application::SetPaused(true);
  PlayerPrefs::Load();
  // Save was not called here, so reading 0 instead of the default 7 shows that pausing wrote the
  // file.
  EXPECT_EQ(PlayerPrefs::GetInt("BGM", 7), 0);
  Application::SetPaused(false);
  PlayerPrefs::SetFloat("SOE_VOL", 0.5f);
  // A quit listener subscribed after the store stores one more value on quit.
  int id = Application::quitting().Add([] { PlayerPrefs::SetString("language", "en"); });
  // The listener added above changes a value during the quit itself. It must still reach the disk,
  // so the final write has to come after the later listeners have run.
  Application::NotifyQuit();
  // The listener list outlives this test, so the lambda has to be taken out again.
  Application::quitting().Remove(id);
  PlayerPrefs::Load();
  EXPECT_EQ(PlayerPrefs::GetFloat("SOE_VOL"), 0.5f);
  EXPECT_EQ(PlayerPrefs::GetString("language"), "en");
  Application::ResetRunState();
}

TEST_F(PlayerPrefsTest, ReadsTheDocumentedForm) {
  // A header line, then one line for each entry with type, key and value, and an end line that
  // starts with the number of entries, here 4.
  WriteFile(File(),
            "orlith-preferences 1\n"
            "int BGM 1\n"
            "float BGM_VOL 0.35\n"
            "string language zh-CN\n"
            "long last_login 638412345678901234\n"
            "end 4 998b4ed8\n");
  PlayerPrefs::Load();
  EXPECT_EQ(PlayerPrefs::GetInt("BGM"), 1);
  EXPECT_EQ(PlayerPrefs::GetFloat("BGM_VOL"), 0.35f);
  EXPECT_EQ(PlayerPrefs::GetString("language"), "zh-CN");
  EXPECT_EQ(PlayerPrefs::GetLong("last_login"), 638412345678901234);
  // Written back unchanged, byte for byte.
  PlayerPrefs::SetInt("BGM", 0);
  PlayerPrefs::SetInt("BGM", 1);
  ASSERT_TRUE(PlayerPrefs::Save());
  EXPECT_EQ(ReadFile(File()).substr(0, 21), "orlith-preferences 1\n");
  EXPECT_NE(ReadFile(File()).find("end 4 998b4ed8\n"), std::string::npos);
}

TEST_F(PlayerPrefsTest, AKeyHoldsOneTypeAndOtherTypesReadAsDefaults) {
  PlayerPrefs::SetInt("k", 7);
  // There is no conversion between types: the stored 7 is not read as 7.0, the caller's default
  // comes back. A later set with another type replaces the entry.
  EXPECT_EQ(PlayerPrefs::GetFloat("k", 2.5f), 2.5f);
  EXPECT_EQ(PlayerPrefs::GetLong("k", -1), -1);
  EXPECT_EQ(PlayerPrefs::GetString("k", "d"), "d");
  PlayerPrefs::SetString("k", "now text");
  EXPECT_EQ(PlayerPrefs::GetInt("k", 3), 3);
  EXPECT_EQ(PlayerPrefs::GetString("k"), "now text");
  EXPECT_EQ(PlayerPrefs::GetInt("missing", 11), 11);
}

TEST_F(PlayerPrefsTest, ALeftoverTemporaryFileIsIgnored) {
  std::string good = SaveKnownFile();
  fs::path temp = File();
  temp += ".tmp";
  WriteFile(temp, good.substr(0, good.size() / 2));  // a save cut short by a crash
  PlayerPrefs::Load();
  EXPECT_EQ(PlayerPrefs::GetInt("BGM"), 1);
  EXPECT_EQ(PlayerPrefs::GetString("language"), "zh-CN");
  PlayerPrefs::SetInt("BGM", 0);
  ASSERT_TRUE(PlayerPrefs::Save());
  // Save uses the same temporary name, so the half-written leftover is replaced and nothing
  // remains under that name once the save is done.
  EXPECT_FALSE(fs::exists(temp));
  PlayerPrefs::Load();
  EXPECT_EQ(PlayerPrefs::GetInt("BGM", 5), 0);
}

TEST_F(PlayerPrefsTest, AFileThatDoesNotReadIsKeptAsideAndDefaultsApply) {
  std::string good = SaveKnownFile();
  std::string flipped = good;
  // Turns 0.35 into 9.35, which is still a well-formed float, so parsing the line alone would not
  // notice the change.
  flipped[flipped.find("0.35")] = '9';
  std::string extra = good + "int late 1\n";
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"truncated", good.substr(0, good.size() - 8)},
      {"cut before the end line", good.substr(0, good.find("end "))},
      {"a changed value", flipped},
      {"data after the end line", extra},
      {"not ours", "\x89PNG\r\n\x1a\n"},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each row with an empty folder, so the rejected file gets the plain ".corrupt" name
    // and not a numbered one.
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove(e.path());
    WriteFile(File(), c.bytes);
    LogCapture capture;
    PlayerPrefs::Load();
    EXPECT_TRUE(capture.Contains(LogType::Error, "does not read"));
    // A damaged file is refused as a whole. Entries in front of the damage are not kept, even
    // where they could still be read.
    EXPECT_FALSE(PlayerPrefs::HasKey("BGM"));
    EXPECT_EQ(PlayerPrefs::GetFloat("BGM_VOL", 1), 1);
    fs::path aside = File();
    aside += ".corrupt";
    EXPECT_EQ(ReadFile(aside), c.bytes);
    EXPECT_FALSE(fs::exists(File()));
  }

  // A second bad file goes beside the first instead of over it.
  WriteFile(File(), "second bad file");
  PlayerPrefs::Load();
  fs::path first = File(), second = File();
  first += ".corrupt";
  second += ".corrupt-1";
  // Empty because the last row of the table was the empty file, and that is what was put aside.
  EXPECT_EQ(ReadFile(first), "");
  EXPECT_EQ(ReadFile(second), "second bad file");

  // Saving afterwards writes a fresh, readable file.
  PlayerPrefs::SetInt("BGM", 1);
  ASSERT_TRUE(PlayerPrefs::Save());
  PlayerPrefs::Load();
  EXPECT_EQ(PlayerPrefs::GetInt("BGM"), 1);
}

TEST_F(PlayerPrefsTest, MissingOrUnsetFolder) {
  fs::path missing = dir_ / "not" / "yet";
  Application::set_persistentDataPath(missing.string());
  {
    LogCapture capture;
    PlayerPrefs::Load();
    // Loading from a missing folder reports an error and does not create the folder; saving does.
    EXPECT_TRUE(capture.Contains(LogType::Error, "does not exist"));
  }
  PlayerPrefs::SetString("language", "en");
  ASSERT_TRUE(PlayerPrefs::Save());  // creates the folder
  PlayerPrefs::Load();
  EXPECT_EQ(PlayerPrefs::GetString("language"), "en");

  Application::set_persistentDataPath("");
  LogCapture capture;
  PlayerPrefs::Load();
  PlayerPrefs::SetInt("x", 1);
  EXPECT_EQ(PlayerPrefs::GetInt("x"), 1);  // kept in memory
  EXPECT_FALSE(PlayerPrefs::Save());
  // One error from Load and one from Save. With no folder set the store still works, but only in
  // memory.
  EXPECT_EQ(capture.Count(LogType::Error), 2);
  EXPECT_EQ(PlayerPrefs::FilePath(), "");
}

}  // namespace
}  // namespace engine
