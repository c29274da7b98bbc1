/*
 * Checks ENV, through which C++ code and Lua scripts ask a native tool class for device, storage
 * and memory facts, against a fake that records calls. A test registers answers on the fake, calls
 * ENV, then compares the result and the recorded method and arguments. The native class is opened
 * once, on first use, and the opening makes a SetStreamAssetPath call of its own, so tests that
 * count calls open it first and clear the record. The installed SDK, the cached class and the
 * application paths are process-wide, so the fixture resets them around each test.
 */
#include "core/env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/lua/env_lua.h"
#include "platform/engine/application.h"
#include "platform/engine/log.h"
#include "platform/engine/native_sdk_fake.h"
#include "tests/support/script_fixture.h"
#include "tests/support/lua_state.h"

namespace orlith {
namespace {

using engine::FakeNativeSdk;
using engine::NativeArg;
using engine::NativeCallError;
using engine::NativeResult;
using Text = std::optional<std::string>;

// ENV over a fake tool class.
class EnvFixture {
 protected:
  // The fake is installed before the cached class is dropped, so the next ENV call opens the class
  // on this fake. The old settings are saved before /builtin replaces the streaming path.
  EnvFixture() {
    fake = std::make_shared<FakeNativeSdk>();
    fake->Class(engine::kNativeToolClass);
    engine::NativeSdk::Install(fake);
    detail::ResetEnvClass();
    savedStream = engine::Application::streamingAssetsPath();
    savedOs = engine::Application::operatingSystem();
    engine::Application::set_streamingAssetsPath("/builtin");
  }
  // The cached class belongs to this test's fake and is dropped with it; otherwise the next test
  // could still reach the old one.
  ~EnvFixture() {
    detail::ResetEnvClass();
    engine::NativeSdk::Install(nullptr);
    engine::Application::set_streamingAssetsPath(savedStream);
    engine::Application::set_operatingSystem(savedOs);
  }
  FakeNativeSdk::FakeClass& Tool() { return fake->Class(engine::kNativeToolClass); }

  std::shared_ptr<FakeNativeSdk> fake;
  std::string savedStream, savedOs;
};

class EnvTest : public ::testing::Test, protected EnvFixture {};

// Two properties are read but three calls arrive, because the first use opens the class and passes
// it /builtin before asking GetVersionName. The second read reuses the handle, so the class is
// opened once.
TEST_F(EnvTest, ClassOpensOnceAndLearnsTheStreamingPath) {
  Tool().Return("GetVersionName", Text("1.2.3")).Return("GetVersionCode", int32_t{123});
  EXPECT_EQ(ENV::BundleVersion(), "1.2.3");
  EXPECT_EQ(ENV::BundleVersionCode(), 123);
  EXPECT_EQ(fake->Opens(engine::kNativeToolClass), 1);
  auto calls = fake->Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].method, "SetStreamAssetPath");  // right after the handle is made
  EXPECT_EQ(calls[0].args, std::vector<NativeArg>{NativeArg("/builtin")});
  EXPECT_EQ(calls[1].method, "GetVersionName");
}

// Each row pairs a native method with the answer the fake gives, the ENV call to make and the
// arguments that must arrive. Answers of none, false and -1 must come back unchanged, not turn
// into an error or a default.
TEST_F(EnvTest, EachOperationIsOneCallOfItsMethod) {
  struct Case {
    const char* method;
    NativeResult answer;
    std::function<void()> call;
    std::vector<NativeArg> args;
  };
  const Case cases[] = {
      {"GetBundleIdentifier", Text("com.g"), [] { EXPECT_EQ(ENV::BundleIdentifier(), "com.g"); }, {}},
      {"GetApplicationMetaData", Text("v"), [] { EXPECT_EQ(ENV::GetAppMetaData("k"), "v"); }, {"k"}},
      {"GetActivityMetaData", Text(), [] { EXPECT_EQ(ENV::GetActivityMetaData("k"), std::nullopt); }, {"k"}},
      {"GetDownloadPath", Text("/dl"), [] { EXPECT_EQ(ENV::GetDownloadPath(), "/dl"); }, {}},
      {"GetCountryCode", Text("CN"), [] { EXPECT_EQ(ENV::GetCountryCode(), "CN"); }, {}},
      {"GetLanguage", Text("zh"), [] { EXPECT_EQ(ENV::GetLanguage(), "zh"); }, {}},
      {"GetDeviceId", Text("id"), [] { EXPECT_EQ(ENV::DeviceId(), "id"); }, {}},
      {"GetPhoneNum", Text(), [] { EXPECT_EQ(ENV::GetPhoneNum(), std::nullopt); }, {}},
      {"GetWifiEnabled", true, [] { EXPECT_TRUE(ENV::WifiEnabled()); }, {}},
      {"GetBatteryLevel", int32_t{77}, [] { EXPECT_EQ(ENV::GetBatteryLevel(), 77); }, {}},
      {"GetSystemAvailableMemory", int64_t{5} << 32,
       [] { EXPECT_EQ(ENV::GetSystemAvailableMemory(), int64_t{5} << 32); }, {}},
      {"InstallAPK", std::monostate(), [] { ENV::InstallAPK("/a.apk"); }, {"/a.apk"}},
      {"CopyToClipboard", std::monostate(), [] { ENV::CopyToClipboard("t"); }, {"t", ""}},
      {"GetAssetsDataLength", int32_t{9}, [] { EXPECT_EQ(ENV::GetAssetsDataLength("f"), 9); }, {"f"}},
      {"GetFileLength", int32_t{-1}, [] { EXPECT_EQ(ENV::GetFileLength("/p"), -1); }, {"/p"}},
      {"GetStreamAssetLength", int32_t{4}, [] { EXPECT_EQ(ENV::GetStreamAssetLength("a"), 4); }, {"a"}},
      {"GetPersistString", Text("s"), [] { EXPECT_EQ(ENV::GetPersistString("k"), "s"); }, {"k"}},
      {"GetPersistInt", int32_t{3}, [] { EXPECT_EQ(ENV::GetPersistInt("k"), 3); }, {"k"}},
      {"GetPersistLong", int64_t{1} << 40, [] { EXPECT_EQ(ENV::GetPersistLong("k"), int64_t{1} << 40); }, {"k"}},
      {"GetPersistFloat", 0.5f, [] { EXPECT_EQ(ENV::GetPersistFloat("k"), 0.5f); }, {"k"}},
      {"SetPersistString", true, [] { EXPECT_TRUE(ENV::SetPersistString("k", "v")); }, {"k", "v"}},
      {"SetPersistInt", false, [] { EXPECT_FALSE(ENV::SetPersistInt("k", 2)); }, {"k", int32_t{2}}},
      {"SetPersistLong", true, [] { EXPECT_TRUE(ENV::SetPersistLong("k", int64_t{7})); }, {"k", int64_t{7}}},
      {"SetPersistFloat", true, [] { EXPECT_TRUE(ENV::SetPersistFloat("k", 1.5f)); }, {"k", 1.5f}},
  };
  // Opening the class here keeps its own SetStreamAssetPath call out of the first row, which would
  // otherwise see two calls instead of one.
  ENV::EnvClass();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    Tool().Return(c.method, c.answer);
    fake->ClearCalls();
    c.call();
    auto calls = fake->Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, c.method);
    EXPECT_EQ(calls[0].args, c.args);
  }
}

TEST_F(EnvTest, OptionalArgumentsAndFailures) {
  ENV::EnvClass();
  fake->ClearCalls();
  // A tip of none reaches the native side as an empty string, just like the tip left out in the
  // table above.
  ENV::CopyToClipboard("t", std::nullopt);
  ENV::CopyToClipboard("t", "tip");
  ENV::SetStreamAssetPath();
  ENV::SetStreamAssetPath("/other");
  auto calls = fake->Calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].args, (std::vector<NativeArg>{"t", ""}));
  EXPECT_EQ(calls[1].args, (std::vector<NativeArg>{"t", "tip"}));
  EXPECT_EQ(calls[2].args, std::vector<NativeArg>{"/builtin"});
  EXPECT_EQ(calls[3].args, std::vector<NativeArg>{"/other"});

  // Failures of the bridge reach the caller; a missing class as well.
  Tool().Fail("GetVersionName", "no such method");
  EXPECT_THROW(ENV::BundleVersion(), NativeCallError);
  Tool().Return("GetVersionCode", Text("12"));  // answers of another type fail too
  EXPECT_THROW(ENV::BundleVersionCode(), NativeCallError);
  // This new fake has no tool class registered. The reset is needed too, since a cached handle
  // could go on answering from the old fake.
  engine::NativeSdk::Install(std::make_shared<FakeNativeSdk>());
  detail::ResetEnvClass();
  EXPECT_THROW(ENV::BundleVersion(), NativeCallError);
}

// LoadStreamAsset meets four outcomes here: an array with data, an array object holding none, a
// null pointer and a thrown failure. The last three all give the caller none, and the arrays that
// were made must still be released.
TEST_F(EnvTest, ByteArraysAreCopiedAndAlwaysReleased) {
  Tool().On("LoadStreamAsset", [this](std::span<const NativeArg> args) -> NativeResult {
    if (*args[0].Text() == "none") return fake->MakeArray(std::nullopt);
    if (*args[0].Text() == "null") return engine::NativeArrayPtr();
    if (*args[0].Text() == "boom") throw NativeCallError("native failure");
    return fake->MakeArray(std::vector<uint8_t>{1, 2, 3});
  });
  Tool().Return("GetFileData", fake->MakeArray(std::vector<uint8_t>{}));
  // A text where an array is due gives none here, unlike BundleVersionCode above, which throws on
  // an answer of the wrong type.
  Tool().Return("GetAssetsData", Text("not an array"));
  engine::LogCapture log;
  EXPECT_EQ(ENV::LoadStreamAsset("a"), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(ENV::LoadStreamAsset("none"), std::nullopt);
  EXPECT_EQ(ENV::LoadStreamAsset("null"), std::nullopt);
  EXPECT_EQ(ENV::LoadStreamAsset("boom"), std::nullopt);
  EXPECT_EQ(ENV::GetFileData("/empty"), std::vector<uint8_t>{});  // empty, not none
  EXPECT_EQ(ENV::GetAssetsData("x"), std::nullopt);
  // The count includes the array holding none and the empty one, so the release has to happen on
  // the paths without data too.
  EXPECT_EQ(fake->UnreleasedArrays(), 0);
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "LoadStreamAsset(boom) failed"));
}

// A report is up to three byte counts, total, available and used, turned into whole megabytes:
// 4294967296 / 1048576 = 4096. A total or available figure of 0 is replaced, by the system's
// memory size and by the native available memory (2 << 30 bytes, 2048 MB); the used figure has no
// substitute.
TEST_F(EnvTest, MemoryReport) {
  Tool().Return("GetSystemAvailableMemory", int64_t{2} << 30);
  struct Case {
    const char* report;
    int32_t total, avail, used;
  };
  const int32_t system = engine::Application::systemMemorySize();
  // Substitution follows the rounded megabytes: 1048575 bytes round down to 0 and so count as no
  // reading. A total too large for 32 bits stops at 2147483647.
  const Case cases[] = {
      {"4294967296,1073741824,268435456", 4096, 1024, 256},
      {"0,1073741824", system, 1024, 0},
      {"5368709120", 5120, 2048, 0},        // one reading: the total; available from the system
      {" 1048576 ,x,2097152", 1, 2048, 2},  // white space allowed; a bad reading counts 0
      {"-5,-1,-1", system, 2048, 0},
      {"1048575,1,1", system, 2048, 0},     // below one MB
      {"9223372036854775807,1,1", 2147483647, 2048, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    ENV::MemoryInfo info(c.report);
    EXPECT_EQ(info.totalMem, c.total);
    EXPECT_EQ(info.availMem, c.avail);
    EXPECT_EQ(info.appUseMem, c.used);
  }
  ENV::MemoryInfo quarter("4294967296,1073741824,268435456");
  EXPECT_EQ(quarter.availPercent, 0.25f);
  EXPECT_EQ(quarter.appUsePercent, 0.0625f);
  EXPECT_EQ(quarter.ToString(), "totalMem:4096MB  availMem:1024MB  appUseMem:256MB");

  // An empty report asks for no substitute.
  ENV::EnvClass();
  fake->ClearCalls();
  ENV::MemoryInfo empty("");
  EXPECT_EQ(empty.totalMem + empty.availMem + empty.appUseMem, 0);
  // With a total of 0 the share is 0 as well, not the result of a division by zero.
  EXPECT_EQ(empty.availPercent, 0.0f);
  EXPECT_TRUE(fake->Calls().empty());
  Tool().Return("GetMemoryInfo", Text());
  EXPECT_EQ(ENV::GetMemoryInfo().totalMem, 0);

  // Parse reads one field and moves the cursor i past its comma. In "2097152," the comma is at
  // index 7, so i becomes 8; the text ends there, so the next field gives 0 and i becomes -1. A
  // further call with -1 gives 0 again.
  int32_t i = 0;
  EXPECT_EQ(ENV::MemoryInfo::Parse("2097152,", i), 2);
  EXPECT_EQ(i, 8);
  EXPECT_EQ(ENV::MemoryInfo::Parse("2097152,", i), 0);  // the empty last field
  EXPECT_EQ(i, -1);
  EXPECT_EQ(ENV::MemoryInfo::Parse("2097152,", i), 0);

  ENV::MemoryInfo bytes(int64_t{8} << 30, int64_t{2} << 30, int64_t{1} << 30);
  EXPECT_EQ(bytes.totalMem, 8192);
  EXPECT_EQ(bytes.availPercent, 0.25f);
  EXPECT_EQ(bytes.appUsePercent, 0.125f);
}

// The unit changes at 10000 bytes, 1000 * 1024 and 1000 * 1048576. So 1023999 / 1024 still prints
// as 1000.00KB, while one byte more gives 1024000 / 1048576 = 0.98MB. Sizes beyond that stay in
// GB, and a negative count prints in plain bytes.
TEST_F(EnvTest, MemoryTexts) {
  struct Case {
    int64_t bytes;
    const char* text;
  };
  const Case cases[] = {{0, "0B"},           {9999, "9999B"},        {10000, "9.77KB"},
                        {12345, "12.06KB"},  {1023999, "1000.00KB"}, {1024000, "0.98MB"},
                        {1048575999, "1000.00MB"}, {1048576000, "0.98GB"}, {int64_t{3} << 40, "3072.00GB"},
                        {-1, "-1B"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(ENV::MemoryInfo::GetMemoryStr(c.bytes), c.text);
  }
}

// DeviceInfo is the operating system text cut to 48 UTF-16 units. The last case has 47 letters and
// two characters of one unit each, so the second one goes; a cut at 48 bytes would split the
// first.
TEST_F(EnvTest, ComputedHere) {
  engine::Application::set_operatingSystem(std::string(60, 'x'));
  EXPECT_EQ(ENV::DeviceInfo(), std::string(48, 'x'));
  engine::Application::set_operatingSystem(std::string(48, 'y'));
  EXPECT_EQ(ENV::DeviceInfo(), std::string(48, 'y'));
  engine::Application::set_operatingSystem(std::string(47, 'z') + "中文");  // counted in UTF-16 units
  EXPECT_EQ(ENV::DeviceInfo(), std::string(47, 'z') + "中");

  const char zero[] = "";
  const char text[] = "h\xC3\xA9llo";
  const char bad[] = "a\xFF";
  // Null gives none, while a pointer to an empty text gives the empty text. The byte 0xFF cannot
  // occur in UTF-8 and becomes one replacement character.
  EXPECT_EQ(ENV::IntPtrToUTF8String(nullptr), std::nullopt);
  EXPECT_EQ(ENV::IntPtrToUTF8String(zero), "");
  EXPECT_EQ(ENV::IntPtrToUTF8String(text), "héllo");
  EXPECT_EQ(ENV::IntPtrToUTF8String(bad), "a\uFFFD");
  EXPECT_TRUE(fake->Calls().empty());  // neither goes to the native side
}

// Runs with no SDK installed, so the figures are the machine's own and only their bounds can be
// checked. The first reset drops a class left by an earlier test, the last one keeps this test's
// state from later ones.
TEST(EnvDesktop, RealMemoryFigures) {
  detail::ResetEnvClass();
  engine::NativeSdk::Install(nullptr);
  ENV::MemoryInfo info = ENV::GetMemoryInfo();
  EXPECT_GT(info.totalMem, 0);
  EXPECT_GT(info.availMem, 0);
  EXPECT_GT(info.appUseMem, 0);
  EXPECT_GT(info.availPercent, 0.0f);
  EXPECT_LE(info.availPercent, 1.0f);
  detail::ResetEnvClass();
}

class EnvLuaTest : public test::ScriptTest, protected EnvFixture {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    EnvLua::Register(L);
  }
};

TEST_F(EnvLuaTest, FromScripts) {
  Tool()
      .Return("GetBundleIdentifier", Text("com.g"))
      .Return("GetVersionName", Text("1.0"))
      .Return("GetVersionCode", int32_t{10})
      .Return("GetPhoneNum", Text())
      .Return("GetWifiEnabled", false)
      .Return("GetApplicationMetaData", Text("meta"))
      .Return("GetSystemAvailableMemory", int64_t{1} << 40)
      .Return("GetMemoryInfo", Text("4294967296,1073741824,268435456"))
      .Return("GetPersistLong", int64_t{-3})
      .Return("SetPersistLong", true)
      .Return("GetPersistFloat", 0.25f)
      .Return("SetPersistFloat", true)
      .Return("SetPersistInt", false)
      .Return("SetPersistString", true)
      .Return("GetStreamAssetLength", int32_t{3})
      .On("LoadStreamAsset", [this](std::span<const NativeArg> args) -> NativeResult {
        return fake->MakeArray(*args[0].Text() == "a" ? std::optional(std::vector<uint8_t>{7, 8, 9}) : std::nullopt);
      });
  engine::Application::set_operatingSystem("Linux test");
  // Values of 64 bits are compared through tostring, so 1 << 40 reads as 1099511627776. Byte
  // arrays are indexed from 0 here, unlike ordinary Lua tables. The two methods with an optional
  // argument run once without it and once with nil, and the checks below count those calls.
  Run(R"(
    assert(ENV.BundleIdentifier == "com.g")
    assert(ENV.BundleVersion == "1.0" and ENV.BundleVersionCode == 10)
    assert(ENV.GetPhoneNum == nil and ENV.WifiEnabled == false)
    assert(ENV.DeviceInfo == "Linux test")
    assert(ENV.GetAppMetaData("k") == "meta")
    assert(tostring(ENV.GetSystemAvailableMemory()) == "1099511627776")
    local m = ENV.GetMemoryInfo()
    assert(m.totalMem == 4096 and m.availMem == 1024 and m.appUseMem == 256)
    assert(m.availPercent == 0.25 and m.appUsePercent == 0.0625)
    assert(tostring(m) == "totalMem:4096MB  availMem:1024MB  appUseMem:256MB")
    assert(m:ToString() == tostring(m))
    assert(tostring(ENV.GetPersistLong("k")) == "-3")
    assert(ENV.SetPersistLong("k", 5) == true)
    assert(ENV.GetPersistFloat("f") == 0.25)
    assert(ENV.SetPersistFloat("f", 1.5) == true)
    assert(ENV.SetPersistInt("i", 7) == false)
    assert(ENV.SetPersistString("s", "v") == true)
    assert(ENV.GetStreamAssetLength("a") == 3)
    local bytes = ENV.LoadStreamAsset("a")
    assert(bytes.length == 3 and bytes[0] == 7 and bytes[2] == 9)
    assert(ENV.LoadStreamAsset("b") == nil)
    ENV.CopyToClipboard("text")
    ENV.CopyToClipboard("text", nil)
    ENV.SetStreamAssetPath()
    ENV.SetStreamAssetPath(nil)
    assert(ENV.IntPtrToUTF8String(nil) == nil)
  )");
  auto clip = fake->CallsOf("CopyToClipboard");
  ASSERT_EQ(clip.size(), 2u);
  EXPECT_EQ(clip[1].args, (std::vector<NativeArg>{"text", ""}));
  auto paths = fake->CallsOf("SetStreamAssetPath");
  ASSERT_EQ(paths.size(), 3u);  // the first one when the class was opened
  EXPECT_EQ(paths[2].args, std::vector<NativeArg>{"/builtin"});
  // The script passes plain numbers and the method decides the native type, so 5 arrives as 64-bit
  // and 7 as 32-bit.
  EXPECT_EQ(fake->CallsOf("SetPersistLong")[0].args, (std::vector<NativeArg>{"k", int64_t{5}}));
  EXPECT_EQ(fake->CallsOf("SetPersistFloat")[0].args, (std::vector<NativeArg>{"f", 1.5f}));
  EXPECT_EQ(fake->CallsOf("SetPersistInt")[0].args, (std::vector<NativeArg>{"i", int32_t{7}}));
  EXPECT_EQ(fake->CallsOf("SetPersistString")[0].args, (std::vector<NativeArg>{"s", "v"}));
  EXPECT_EQ(fake->UnreleasedArrays(), 0);

  // Methods with an optional argument name the member in their error, while those with a fixed
  // count report how many arguments came. With the right count, a wrong type names the expected
  // and the given type.
  EXPECT_EQ(ErrorOf("ENV.CopyToClipboard()"), "invalid arguments to method: ENV.CopyToClipboard");
  EXPECT_EQ(ErrorOf("ENV.CopyToClipboard('a', 'b', 'c')"), "invalid arguments to method: ENV.CopyToClipboard");
  EXPECT_EQ(ErrorOf("ENV.SetStreamAssetPath('a', 'b')"), "invalid arguments to method: ENV.SetStreamAssetPath");
  EXPECT_EQ(ErrorOf("ENV.GetAppMetaData()"), "no overload for method takes '0' arguments");
  EXPECT_EQ(ErrorOf("ENV.GetLanguage(1)"), "no overload for method takes '1' arguments");
  EXPECT_EQ(ErrorOf("ENV.SetPersistInt('i')"), "no overload for method takes '1' arguments");
  EXPECT_EQ(ErrorOf("ENV.GetAppMetaData({})"), "string expected, got table");
  EXPECT_EQ(ErrorOf("ENV.IntPtrToUTF8String('x')"), "lightuserdata expected, got string");
  EXPECT_EQ(ErrorOf("ENV.BundleVersion = 'x'"), "property 'ENV.BundleVersion' is read-only");
  Tool().Fail("GetLanguage", "native failure");
  EXPECT_EQ(ErrorOf("ENV.GetLanguage()"), "native failure");
}

// A Lua string may hold a NUL byte, but a C string ends there, so '/d/victim\0.tmp' would name
// /d/victim, another file. Such calls are refused with a warning and give -1, nil or no result at
// all.
TEST_F(EnvLuaTest, APathHoldingANulByteIsRefusedWithoutACall) {
  Tool()
      .Return("GetFileLength", int32_t{5})
      .Return("GetStreamAssetLength", int32_t{3})
      .On("GetFileData", [this](std::span<const NativeArg>) -> NativeResult { return fake->MakeArray(std::vector<uint8_t>{1}); })
      .On("LoadStreamAsset", [this](std::span<const NativeArg>) -> NativeResult { return fake->MakeArray(std::vector<uint8_t>{2}); });
  Run(test::kShowResults);
  // The class opens on its first use, with a call of its own.
  Tool().Return("GetLanguage", Text("en"));
  Run("ENV.GetLanguage()");
  fake->ClearCalls();
  struct Case {
    const char* call;
    const char* result;  // the results as "v1,v2#count"
  };
  // The count tells one nil result, nil#1, from no result, #0.
  const Case cases[] = {
      {"ENV.GetFileLength('/d/victim\\0.tmp')", "-1#1"},
      {"ENV.GetFileData('/d/victim\\0.tmp')", "nil#1"},
      {"ENV.GetStreamAssetLength('a\\0.txt')", "-1#1"},
      {"ENV.LoadStreamAsset('a\\0.txt')", "nil#1"},
      {"ENV.InstallAPK('/d/app\\0.apk')", "#0"},
      {"ENV.SetStreamAssetPath('/d/stream\\0')", "#0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // A new capture for each row, so that the count of 1 belongs to this call alone.
    engine::LogCapture log;
    Run(std::string("shown = show(") + c.call + ")");
    lua_getglobal(L, "shown");
    EXPECT_STREQ(lua_tostring(L, -1), c.result);
    lua_pop(L, 1);
    EXPECT_EQ(log.Count(engine::LogType::Warning), 1);
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "it holds a NUL byte"));
  }
  EXPECT_TRUE(fake->Calls().empty());
  Run("assert(ENV.GetFileLength('/d/victim') == 5)");
  EXPECT_EQ(fake->CallsOf("GetFileLength").size(), 1u);
}

}  // namespace
}  // namespace orlith
