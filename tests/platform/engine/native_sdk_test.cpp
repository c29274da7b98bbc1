/*
 * Checks the bridge through which engine code calls native classes, with classes and methods
 * looked up by name and arguments and results checked by kind. The first half runs the desktop
 * bridge over temporary folders and covers its files, its stored values and the calls it refuses.
 * The second half installs a scripted fake as the current bridge and follows answers, which wait
 * in a queue until a Player steps and then reach a script method by object and method name. Paths,
 * the installed bridge, the environment and the answer lists outlive a single test, so they are
 * restored or cleared around use.
 */
#include "platform/engine/native_sdk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/application.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/native_sdk_desktop.h"
#include "platform/engine/native_sdk_fake.h"
#include "platform/engine/native_sdk_store.h"
#include "platform/engine/player.h"
#include "platform/engine/reflection.h"
#include "tests/support/temp_dir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using Text = std::optional<std::string>;

using orlith::test::ReadFile;
using orlith::test::TempDir;
using orlith::test::WriteFile;

// The iterator pair copies the whole view, so zero bytes inside the text are kept.
std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

// A desktop bridge over its own built-in and persistent folders.
class DesktopSdkTest : public testing::Test {
 protected:
  // The application paths belong to the whole process, so the old ones are saved before they are
  // replaced, and the new ones are in place before the bridge is made. If the final assertion
  // fails, the test body is skipped but TearDown still runs and puts the paths back.
  void SetUp() override {
    dir_ = temp_.root();
    savedBuiltin_ = Application::streamingAssetsPath();
    savedData_ = Application::persistentDataPath();
    Application::set_streamingAssetsPath((dir_ / "builtin").string());
    Application::set_persistentDataPath((dir_ / "data").string());
    fs::create_directories(dir_ / "builtin");
    sdk_ = std::make_shared<DesktopNativeSdk>();
    tool_ = sdk_->FindClass(kNativeToolClass);
    ASSERT_NE(tool_, nullptr);
  }
  void TearDown() override {
    Application::set_streamingAssetsPath(savedBuiltin_);
    Application::set_persistentDataPath(savedData_);
  }

  TempDir temp_{"nsdk"};  // first, so removed after everything that writes into it
  fs::path dir_;
  std::string savedBuiltin_, savedData_;
  std::shared_ptr<DesktopNativeSdk> sdk_;
  std::shared_ptr<NativeClass> tool_;
};

TEST_F(DesktopSdkTest, IdentityAndMetaDataFromThePackageFile) {
  LogCapture log;
  // Without the file every identity call is a logged refusal, never a made-up value.
  EXPECT_EQ(tool_->Call<Text>("GetBundleIdentifier"), std::nullopt);
  EXPECT_EQ(tool_->Call<int32_t>("GetVersionCode"), 0);
  EXPECT_TRUE(log.Contains(LogType::Warning, "GetBundleIdentifier refused"));

  // The file appears after the bridge was made and after calls that missed it, and it must still
  // be picked up. Spaces around the equals sign are trimmed, and a line starting with # is
  // skipped.
  WriteFile(dir_ / "builtin" / "package.conf",
            "# the package\n"
            "identifier = com.orlith.game\n"
            "versionName=1.4.2\n"
            "versionCode=142\n"
            "meta.channel=test\n"
            "activity.orientation=landscape\n");
  EXPECT_EQ(tool_->Call<Text>("GetBundleIdentifier"), "com.orlith.game");
  EXPECT_EQ(tool_->Call<Text>("GetVersionName"), "1.4.2");
  EXPECT_EQ(tool_->Call<int32_t>("GetVersionCode"), 142);
  EXPECT_EQ(tool_->Call<Text>("GetApplicationMetaData", "channel"), "test");
  // The prefixes meta. and activity. keep two separate sets of keys, so a name found in one is
  // absent from the other.
  EXPECT_EQ(tool_->Call<Text>("GetApplicationMetaData", "orientation"), std::nullopt);
  EXPECT_EQ(tool_->Call<Text>("GetActivityMetaData", "orientation"), "landscape");

  // A version code must be a whole number: 1.5 gives 0, not 1. The rewritten file also shows that
  // the earlier 142 is not remembered.
  WriteFile(dir_ / "builtin" / "package.conf", "versionCode=1.5\n");
  EXPECT_EQ(tool_->Call<int32_t>("GetVersionCode"), 0);
}

TEST_F(DesktopSdkTest, MemoryFromProc) {
  auto report = tool_->Call<Text>("GetMemoryInfo");
  ASSERT_TRUE(report);
  std::vector<int64_t> figures;
  std::stringstream in(*report);
  // A part that does not start with a number makes stoll throw, which fails the test as well.
  for (std::string part; std::getline(in, part, ',');) figures.push_back(std::stoll(part));
  ASSERT_EQ(figures.size(), 3u) << *report;
  EXPECT_GT(figures[0], 0);
  EXPECT_GT(figures[1], 0);
  EXPECT_GT(figures[2], 0);
  // The real figures depend on the machine, so only their signs and this order can be checked.
  EXPECT_LE(figures[1], figures[0]);
  EXPECT_GT(tool_->Call<int64_t>("GetSystemAvailableMemory"), 0);
}

TEST_F(DesktopSdkTest, StreamAssetsStayInsideTheBuiltInFolder) {
  WriteFile(dir_ / "builtin" / "packs" / "a.respk", "abcde");
  // This file really exists one level above the built-in folder, so a -1 for it below comes from
  // the refusal of the name and not from a missing file.
  WriteFile(dir_ / "secret.txt", "do not read");
  EXPECT_EQ(tool_->Call<int32_t>("GetStreamAssetLength", "packs/a.respk"), 5);
  EXPECT_EQ(tool_->Call<int32_t>("GetAssetsDataLength", "packs/a.respk"), 5);
  EXPECT_EQ(tool_->Call<int32_t>("GetStreamAssetLength", "packs/none.respk"), -1);
  // Release drops the reference and the bytes, but the handle itself can still be asked and then
  // reports nothing. The contents are therefore compared before it.
  NativeArrayPtr a = tool_->Call<NativeArrayPtr>("LoadStreamAsset", "packs/a.respk");
  ASSERT_TRUE(a && a->RawReference());
  EXPECT_EQ(std::vector<uint8_t>(a->Bytes().begin(), a->Bytes().end()), Bytes("abcde"));
  a->Release();
  EXPECT_EQ(a->RawReference(), nullptr);
  EXPECT_TRUE(a->Bytes().empty());
  EXPECT_EQ(tool_->Call<NativeArrayPtr>("GetAssetsData", "packs/none")->RawReference(), nullptr);

  // The capture starts after the lookups of missing names, so the error it finds comes from the
  // names in this loop. The second name starts inside the folder and climbs out again, which a
  // check of the first part alone would let through.
  LogCapture log;
  for (std::string_view bad : {"../secret.txt", "packs/../../secret.txt", "/etc/passwd", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(tool_->Call<int32_t>("GetStreamAssetLength", bad), -1);
    EXPECT_EQ(tool_->Call<NativeArrayPtr>("LoadStreamAsset", bad)->RawReference(), nullptr);
    EXPECT_EQ(tool_->Call<NativeArrayPtr>("GetAssetsData", bad)->RawReference(), nullptr);
  }
  EXPECT_TRUE(log.Contains(LogType::Error, "not a relative name inside the folder"));

  // Another stream folder; the assets-data calls keep reading the built-in one.
  WriteFile(dir_ / "other" / "packs" / "a.respk", "xy");
  // The two files share a name but differ in size, so 2 or 5 tells which folder answered.
  tool_->Call<void>("SetStreamAssetPath", (dir_ / "other").string());
  EXPECT_EQ(tool_->Call<int32_t>("GetStreamAssetLength", "packs/a.respk"), 2);
  EXPECT_EQ(tool_->Call<int32_t>("GetAssetsDataLength", "packs/a.respk"), 5);
}

TEST_F(DesktopSdkTest, FilesOnTheDevice) {
  // The explicit length is needed because the data starts with a zero byte, at which a plain C
  // string would end.
  WriteFile(dir_ / "f.bin", std::string("\0\1\2", 3));
  EXPECT_EQ(tool_->Call<int32_t>("GetFileLength", (dir_ / "f.bin").string()), 3);
  EXPECT_EQ(tool_->Call<int32_t>("GetFileLength", (dir_ / "missing").string()), -1);
  EXPECT_EQ(tool_->Call<int32_t>("GetFileLength", dir_.string()), -1);  // a folder
  NativeArrayPtr a = tool_->Call<NativeArrayPtr>("GetFileData", (dir_ / "f.bin").string());
  EXPECT_EQ(a->Bytes().size(), 3u);
  WriteFile(dir_ / "empty", "");
  NativeArrayPtr empty = tool_->Call<NativeArrayPtr>("GetFileData", (dir_ / "empty").string());
  // A caller tells an empty file from one that could not be read by the reference: present with no
  // bytes here, null when there is nothing to give.
  EXPECT_NE(empty->RawReference(), nullptr);  // an empty array, not none
  EXPECT_TRUE(empty->Bytes().empty());
}

TEST_F(DesktopSdkTest, PersistentStoreOfItsOwn) {
  EXPECT_EQ(tool_->Call<Text>("GetPersistString", "name"), std::nullopt);
  EXPECT_EQ(tool_->Call<int32_t>("GetPersistInt", "level"), 0);
  // The value holds a space, a percent sign, a line break and a character outside ASCII, all of
  // which must survive a store file made of lines with fields separated by spaces.
  EXPECT_TRUE(tool_->Call<bool>("SetPersistString", "name", "a b%\n中"));
  // The braces fix the argument kind, since a call whose kinds do not match the method throws.
  EXPECT_TRUE(tool_->Call<bool>("SetPersistInt", "level", int32_t{-7}));
  // This value needs 41 bits, so any passage through a 32-bit integer would lose it.
  EXPECT_TRUE(tool_->Call<bool>("SetPersistLong", "big", int64_t{1} << 40));
  EXPECT_TRUE(tool_->Call<bool>("SetPersistFloat", "vol", 0.35f));
  // A key holds one type: another type reads as the default.
  EXPECT_EQ(tool_->Call<int64_t>("GetPersistLong", "level"), 0);
  EXPECT_EQ(tool_->Call<Text>("GetPersistString", "level"), std::nullopt);

  // A new bridge reads what the first one wrote; the engine preferences are apart.
  auto again = DesktopNativeSdk().FindClass(kNativeToolClass);
  // The bridge that gave this handle was a temporary and is already gone, so the handle must keep
  // alive whatever its calls need.
  EXPECT_EQ(again->Call<Text>("GetPersistString", "name"), "a b%\n中");
  EXPECT_EQ(again->Call<int32_t>("GetPersistInt", "level"), -7);
  EXPECT_EQ(again->Call<int64_t>("GetPersistLong", "big"), int64_t{1} << 40);
  EXPECT_EQ(again->Call<float>("GetPersistFloat", "vol"), 0.35f);
  EXPECT_TRUE(fs::exists(dir_ / "data" / DesktopNativeSdk::kStoreFile));
  EXPECT_FALSE(fs::exists(dir_ / "data" / "preferences.txt"));
}

// A store file is a header, one line of type, key and value for each entry, and an end line with
// the count and a checksum. Content that breaks this form is not loaded in part: the key reads as
// its default, the old text is kept beside the store, and new values can still be written.
TEST_F(DesktopSdkTest, StoreFileThatDoesNotReadIsKeptAside) {
  const fs::path file = dir_ / "data" / DesktopNativeSdk::kStoreFile;
  const std::string cases[] = {
      "garbage",
      std::string(detail::NativeSdkStore::kHeader) + "int a 1\n",                // truncated: no end line
      std::string(detail::NativeSdkStore::kHeader) + "int a x\nend 1 00000000\n",       // bad number
      std::string(detail::NativeSdkStore::kHeader) + "int a 1\nend 2 00000000\n",       // wrong count
      std::string(detail::NativeSdkStore::kHeader) + "int a 1\nend 1 00000000\n",       // wrong checksum
      std::string(detail::NativeSdkStore::kHeader) + "blob a 1\nend 1 00000000\n",      // unknown type
      std::string(detail::NativeSdkStore::kHeader) + "string a %G1\nend 1 00000000\n",  // bad escape
      detail::SerialiseValues(detail::NativeSdkStore::kHeader, {}) + "more\n",           // data after the end
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    std::error_code ec;
    // Each case starts from an empty data folder, or the store and the .corrupt copy of the
    // previous case would decide the result. The error code form reports a failure without
    // throwing.
    fs::remove_all(dir_ / "data", ec);
    WriteFile(file, text);
    LogCapture log;
    auto tool = DesktopNativeSdk().FindClass(kNativeToolClass);
    EXPECT_EQ(tool->Call<int32_t>("GetPersistInt", "a"), 0);
    EXPECT_TRUE(log.Contains(LogType::Error, "does not read"));
    // The copy must match byte for byte, so that nothing is lost when the next write replaces the
    // store.
    EXPECT_EQ(ReadFile(fs::path(file.string() + ".corrupt")), text);
    EXPECT_TRUE(tool->Call<bool>("SetPersistInt", "a", int32_t{2}));
    // Yet another bridge does the reading, so the value has to come from the disk and not from the
    // memory of the one that wrote it.
    EXPECT_EQ(DesktopNativeSdk().FindClass(kNativeToolClass)->Call<int32_t>("GetPersistInt", "a"), 2);
  }
}

TEST_F(DesktopSdkTest, RefusalsAreLoggedOnceAndNeverSucceed) {
  LogCapture log;
  EXPECT_EQ(tool_->Call<Text>("GetPhoneNum"), std::nullopt);
  EXPECT_EQ(tool_->Call<Text>("GetPhoneNum"), std::nullopt);
  EXPECT_FALSE(tool_->Call<bool>("GetWifiEnabled"));
  tool_->Call<void>("InstallAPK", "/tmp/game.apk");
  int level = tool_->Call<int32_t>("GetBatteryLevel");
  // The level depends on the machine: -1 stands for no reading, anything else has to be a
  // percentage.
  EXPECT_TRUE(level == -1 || (level >= 0 && level <= 100));
  int phone = 0;
  // Each comparison adds 0 or 1, so this counts the matching lines; two calls must leave exactly
  // one.
  for (const auto& e : log.Entries()) phone += e.message.find("GetPhoneNum refused") != std::string::npos;
  EXPECT_EQ(phone, 1);
  EXPECT_TRUE(log.Contains(LogType::Warning, "InstallAPK refused"));
  EXPECT_TRUE(log.Contains(LogType::Warning, "GetWifiEnabled refused"));

  tool_->Call<void>("CopyToClipboard", "copied", "tip");
  // Only the text lands on the clipboard; the second argument does not.
  EXPECT_EQ(sdk_->Clipboard(), "copied");
}

// A desktop has no channel SDK, accounts, payments, sharing or permissions: every
// call of the main class is a refusal, logged once per method, never a success.
TEST_F(DesktopSdkTest, TheMainClassRefusesEverythingOnce) {
  auto main = sdk_->FindClass(kNativeMainClass);
  ASSERT_NE(main, nullptr);
  const NativeArg none = NativeArg::None();
  LogCapture log;
  // The second round repeats each call with the same results, so a refusal logged per call instead
  // of per method would show up as a count of two.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(main->Call<Text>("GetAllSdk"), "");
    EXPECT_EQ(main->Call<int32_t>("getSdkId", "any"), 0);
    EXPECT_EQ(main->Call<Text>("GetPermissions"), std::nullopt);
    EXPECT_EQ(main->Call<Text>("SdkConfig", int32_t{1}, none), std::nullopt);
    EXPECT_EQ(main->Call<Text>("SdkConfig", int32_t{1}, "set"), std::nullopt);
    EXPECT_EQ(main->Call<Text>("GetChannel", int32_t{1}, none), std::nullopt);
    EXPECT_EQ(main->Call<Text>("Invoke", int32_t{1}, "fn", none), std::nullopt);
    EXPECT_FALSE(main->Call<bool>("CheckPermission", "camera"));
    for (const char* method : {"Login", "Logout", "Pay", "ShowAccountCenter", "ShowExitView"}) {
      EXPECT_FALSE(main->Call<bool>(method, int32_t{1}, "arg")) << method;
    }
    main->Call<void>("RequestPermissions", "camera");
    main->Call<void>("Share", int32_t{1}, "x");
    main->Call<void>("Invite", int32_t{1}, "x");
  }
  EXPECT_EQ(NativeSdk::PendingAnswers(), 0u);  // none of these answers later
  const char* methods[] = {"GetAllSdk", "getSdkId", "GetPermissions", "SdkConfig", "GetChannel", "Invoke",
                           "CheckPermission", "Login", "Logout", "Pay", "ShowAccountCenter", "ShowExitView",
                           "RequestPermissions", "Share", "Invite"};
  // SdkConfig was called in two argument forms in each round and still gets one line, so the log
  // goes by method name and not by arguments.
  for (const char* method : methods) {
    int lines = 0;
    for (const auto& e : log.Entries()) {
      lines += e.type == LogType::Warning && e.message.find(std::string(method) + " refused") != std::string::npos;
    }
    EXPECT_EQ(lines, 1) << method;
  }

  // Other shapes fail as in the tool class.
  EXPECT_THROW(main->Call<bool>("Login", "1", none), NativeCallError);
  // A well-formed call is refused with a plain result, but a malformed one throws: here a wrong
  // result type, then none where an object name belongs, then missing arguments.
  EXPECT_THROW(main->Call<Text>("Login", int32_t{1}, none), NativeCallError);
  EXPECT_THROW(main->Call<void>("Init", none, none), NativeCallError);
  EXPECT_THROW(main->Call<Text>("Login"), NativeCallError);
}

std::vector<std::string> gMainAnswers;

// Answers find the method by its registered name, which is why the type has to be defined and
// reflected below. The texts go to a global list, so the test can read them without holding the
// component.
class MainAnswerReceiver : public ScriptBehaviour {
  ENGINE_SCRIPT(MainAnswerReceiver, ScriptBehaviour)
 public:
  void OnSdkInit(std::string text) { gMainAnswers.push_back(text); }
};
ENGINE_DEFINE_TYPE(MainAnswerReceiver, "Test.NativeSdk.MainAnswerReceiver", "Test.NativeSdkModule")
ENGINE_REFLECT(MainAnswerReceiver) { r.Method("OnSdkInit", &MainAnswerReceiver::OnSdkInit); }

TEST_F(DesktopSdkTest, TheMainClassInitAnswersOnceAtTheNextFrame) {
  Player player;
  gMainAnswers.clear();
  GameObject::Create("bridge")->AddComponent<MainAnswerReceiver>();
  auto main = sdk_->FindClass(kNativeMainClass);
  // The first argument names the object that receives the outcome. Even this immediate failure
  // arrives as an answer, so callers handle one path and are never re-entered from their own call.
  main->Call<void>("Init", "bridge", NativeArg::None());
  EXPECT_TRUE(gMainAnswers.empty());
  player.Step(0.02f);
  // The second step would expose an answer that stays queued and is delivered again.
  player.Step(0.02f);
  EXPECT_EQ(gMainAnswers, std::vector<std::string>{"-1: no platform SDK on a desktop"});
}

TEST_F(DesktopSdkTest, LocaleAndDeviceId) {
  const char* saved = std::getenv("LC_ALL");
  // The value is copied because setenv may invalidate the pointer from getenv.
  std::string keep = saved ? saved : "";
  setenv("LC_ALL", "zh_CN.UTF-8", 1);
  EXPECT_EQ(tool_->Call<Text>("GetLanguage"), "zh");
  EXPECT_EQ(tool_->Call<Text>("GetCountryCode"), "CN");
  // The C locale names neither a language nor a country, so both are none instead of a guess.
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(tool_->Call<Text>("GetLanguage"), std::nullopt);
  EXPECT_EQ(tool_->Call<Text>("GetCountryCode"), std::nullopt);
  // An unset variable is not the same as an empty one, so it is removed again if it was not there.
  // A failed EXPECT does not leave the test, so this still runs.
  saved ? setenv("LC_ALL", keep.c_str(), 1) : unsetenv("LC_ALL");

  // HMAC-SHA256 keyed with the machine id over the package identifier: the
  // machine's own id never leaves it.
  WriteFile(dir_ / "machine-id", "0123456789abcdef0123456789abcdef\n");
  auto tool = DesktopNativeSdk({.machineIdPath = (dir_ / "machine-id").string()}).FindClass(kNativeToolClass);
  // The result has 32 hex digits, half of what a full SHA-256 code would take.
  EXPECT_EQ(tool->Call<Text>("GetDeviceId"), "4ea35f4d5027c3c675d521c72a6e05bb");  // no identifier yet
  WriteFile(dir_ / "builtin" / "package.conf", "identifier=com.orlith.game\n");
  // The same handle gives a new id once the identifier exists, so the id is worked out from the
  // current package file and not kept from the first call.
  EXPECT_EQ(tool->Call<Text>("GetDeviceId"), "17544b226338d21beb8c3423eebb9e46");
  auto missing = DesktopNativeSdk({.machineIdPath = (dir_ / "none").string()}).FindClass(kNativeToolClass);
  EXPECT_EQ(missing->Call<Text>("GetDeviceId"), std::nullopt);
}

TEST_F(DesktopSdkTest, CallsCheckTheirShape) {
  EXPECT_THROW(tool_->Call<Text>("NoSuchMethod"), NativeCallError);
  EXPECT_THROW(tool_->Call<Text>("GetApplicationMetaData"), NativeCallError);               // count
  EXPECT_THROW(tool_->Call<Text>("GetApplicationMetaData", int32_t{1}), NativeCallError);   // kind
  EXPECT_THROW(tool_->Call<int32_t>("GetVersionName"), NativeCallError);                    // result
  EXPECT_THROW(tool_->Call<bool>("SetPersistInt", "k", int64_t{1}), NativeCallError);
  EXPECT_THROW(tool_->Call<Text>("GetPersistString", NativeArg::None()), NativeCallError);  // none key
  // The same call is already expected to throw above; this one only reads the message, which gives
  // the class, the method and the kinds of the arguments passed.
  try {
    tool_->Call<Text>("GetApplicationMetaData", int32_t{1});
  } catch (const NativeCallError& e) {
    EXPECT_STREQ(e.what(), "com.orlith.sdk.Tool has no method GetApplicationMetaData(int)");
  }
  // Looking up an unknown class gives null, while NativeSdk::OpenClass throws for one.
  EXPECT_EQ(sdk_->FindClass("com.orlith.sdk.Other"), nullptr);
}

// --- the installed bridge, answers and the fake ---

std::vector<std::string> gAnswers;

class AnswerReceiver : public ScriptBehaviour {
  ENGINE_SCRIPT(AnswerReceiver, ScriptBehaviour)
 public:
  void OnSdkInit(std::string text) {
    // The entry is recorded before anything is posted, so the list shows the order of delivery.
    // Only the text "again" posts, so the answer it causes ends the chain.
    gAnswers.push_back("init:" + text);
    // An answer posted while answers are delivered waits for the next frame.
    if (text == "again") NativeSdk::PostAnswer("sdk", "OnSdkInit", "later");
  }
};
ENGINE_DEFINE_TYPE(AnswerReceiver, "Test.NativeSdk.AnswerReceiver", "Test.NativeSdkModule")
ENGINE_REFLECT(AnswerReceiver) { r.Method("OnSdkInit", &AnswerReceiver::OnSdkInit); }

// Installing replaces the bridge for the whole process, so TearDown removes it before another test
// can call into this fake. The fixture keeps its own pointer to script the fake and to read what
// it recorded.
class NativeSdkTest : public testing::Test {
 protected:
  void SetUp() override {
    gAnswers.clear();
    fake_ = std::make_shared<FakeNativeSdk>();
    NativeSdk::Install(fake_);
  }
  void TearDown() override { NativeSdk::Install(nullptr); }
  std::shared_ptr<FakeNativeSdk> fake_;
};

TEST_F(NativeSdkTest, FakeRecordsCallsAndAnswersAsSet) {
  auto& cls = fake_->Class("com.orlith.sdk.Main");
  // The class must be set up before it is opened, since opening one the fake does not have throws.
  // A method can give a fixed result, compute one from its arguments, or fail.
  cls.Return("GetAllSdk", Text("1,2"))
      .On("Login", [](std::span<const NativeArg> args) -> NativeResult { return args[0] == NativeArg(int32_t{3}); })
      .Fail("Pay", "native failure");
  auto main = NativeSdk::OpenClass("com.orlith.sdk.Main");
  EXPECT_EQ(main->Call<Text>("GetAllSdk"), "1,2");
  EXPECT_TRUE(main->Call<bool>("Login", int32_t{3}, NativeArg::None()));
  EXPECT_FALSE(main->Call<bool>("Login", int32_t{4}, NativeArg::None()));
  EXPECT_THROW(main->Call<bool>("Pay", int32_t{3}, "order"), NativeCallError);
  EXPECT_THROW(main->Call<Text>("Unknown"), NativeCallError);
  main->Call<void>("Share", int32_t{1}, "x");  // no result asked: recorded only
  // The scripted result is a text, and it is not converted to the type asked for.
  EXPECT_THROW(main->Call<int32_t>("GetAllSdk"), NativeCallError);  // a text asked for as an int

  auto logins = fake_->CallsOf("Login");
  ASSERT_EQ(logins.size(), 2u);
  EXPECT_EQ(logins[0].cls, "com.orlith.sdk.Main");
  EXPECT_EQ(logins[0].args, (std::vector<NativeArg>{int32_t{3}, NativeArg::None()}));
  // The seven are two GetAllSdk, two Login and one each of Pay, Unknown and Share, so calls that
  // threw are recorded too.
  EXPECT_EQ(fake_->Calls().size(), 7u);
  EXPECT_EQ(fake_->Opens("com.orlith.sdk.Main"), 1);
  EXPECT_THROW(NativeSdk::OpenClass("com.orlith.sdk.Missing"), NativeCallError);

  NativeArrayPtr a = fake_->MakeArray(Bytes("x"));
  NativeArrayPtr none = fake_->MakeArray(std::nullopt);
  EXPECT_EQ(none->RawReference(), nullptr);
  // An array without data counts as well and has to be released like any other. The repeated
  // Release on the first one is counted once, which leaves 1 and not 0.
  EXPECT_EQ(fake_->UnreleasedArrays(), 2);
  a->Release();
  a->Release();
  EXPECT_EQ(fake_->UnreleasedArrays(), 1);
}

TEST_F(NativeSdkTest, AnswersReachTheNamedObjectAtTheNextFrame) {
  Player player;
  Ref<GameObject> sdk = GameObject::Create("sdk");
  sdk->AddComponent<AnswerReceiver>();
  fake_->Class(kNativeToolClass);
  NativeSdk::OpenClass(kNativeToolClass);

  NativeSdk::PostAnswer("sdk", "OnSdkInit", "0");
  NativeSdk::PostAnswer("sdk", "OnSdkInit", "again");
  EXPECT_TRUE(gAnswers.empty());  // never inside the call that posts
  EXPECT_EQ(NativeSdk::PendingAnswers(), 2u);
  player.Step(0.02f);
  // Answers arrive in the order they were posted. The one posted during this delivery is missing
  // here, which keeps a handler that posts from holding a frame in an endless loop.
  EXPECT_EQ(gAnswers, (std::vector<std::string>{"init:0", "init:again"}));
  player.Step(0.02f);
  EXPECT_EQ(gAnswers.back(), "init:later");

  LogCapture log;
  // Posting to an unknown name is accepted; the object is looked up only at delivery, which ends
  // in a warning.
  NativeSdk::PostAnswer("nobody", "OnSdkInit", "0");
  player.Step(0.02f);
  EXPECT_TRUE(log.Contains(LogType::Warning, "no object named nobody"));
}

TEST_F(NativeSdkTest, AnswersFromAnotherThreadAndANewPlayer) {
  // An empty result is enough, as the call below asks for none.
  fake_->Class("x").Return("Init", std::monostate());
  std::shared_ptr<NativeClass> cls;
  {
    Player first;
    cls = NativeSdk::OpenClass("x");  // a handle kept across Players
  }
  // The first Player's delivery went with it; a call under the next one hooks it.
  Player player;
  Ref<GameObject> sdk = GameObject::Create("sdk");
  sdk->AddComponent<AnswerReceiver>();
  // This call has to come before the step, because it ties delivery to the Player that now exists.
  cls->Call<void>("Init");
  // The join makes sure the answer is queued before the frame runs; without it the step could find
  // nothing to deliver.
  std::thread([] { NativeSdk::PostAnswer("sdk", "OnSdkInit", "from thread"); }).join();
  player.Step(0.02f);
  EXPECT_EQ(gAnswers, std::vector<std::string>{"init:from thread"});
}

}  // namespace
}  // namespace engine
