#include "host/lua_sdk.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "debug/debug_cmp.h"
#include "host/lua/lua_binder.h"
#include "host/lua_file_loader.h"
#include "host/lua_manager.h"
#include "platform/engine/application.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/native_sdk_fake.h"
#include "platform/engine/player.h"
#include "platform/script/loader.h"
#include "platform/script/script_error.h"
#include "tests/support/host_fixture.h"
#include "tests/support/lua_state.h"

namespace orlith {
namespace {

using engine::FakeNativeSdk;
using engine::LogType;
using engine::NativeArg;
using engine::NativeResult;
using engine::NativeSdk;
using Text = SDK::Text;

// The host with the game's bridge (LuaSDK) over the fake native SDK.
class LuaSdk : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSdkForTests();
    ResetLuaSdkForTests();
    LuaBinder::RegisterType();
    engine::Application::ResetRunState();
    engine::Application::set_persistentDataPath(tree_.Path("data"));
    engine::Application::set_streamingAssetsPath(tree_.Path("builtin"));
    script::Loader::Install(std::make_unique<script::Loader>());
    LuaFileLoader::AllowUnsignedScripts(true);  // the scripts packed here are unsigned
    fake_ = std::make_shared<FakeNativeSdk>();
    NativeSdk::Install(fake_);
    main_ = &fake_->Class(engine::kNativeMainClass);
    main_->Return("Login", true).Return("Pay", true).Return("Invoke", Text("invoked"));
  }
  void TearDown() override {
    LuaFileLoader::AllowUnsignedScripts(false);
    NativeSdk::Install(nullptr);
    ResetSdkForTests();
    ResetLuaSdkForTests();
    engine::Application::ResetRunState();
  }

  // A new host running `entry`, and the bridge beside it.
  void Start(std::string_view entry = "") {
    tree_.Write("src/entry.lua", entry);
    ASSERT_EQ(PackScriptFolder({tree_.Path("src"), tree_.Path("data")}).error, "");
    LuaManager::Init();
    sdk_ = LuaSDK::Init();
    Frame();
    Frame();
    ASSERT_TRUE(LuaManager::isStart());
  }
  void Frame(float seconds = 0.02f) { player_.Step(seconds); }

  void Run(const std::string& code) { LuaManager::mainState()->DoString(code, "test"); }
  std::string ErrorOf(const std::string& code) { return test::ScriptErrorOf(*LuaManager::mainState(), code); }
  std::string Value(const std::string& expr) { return test::ScriptValueOf(*LuaManager::mainState(), expr); }
  void Answer(const char* method, Text text) { NativeSdk::PostAnswer("LuaSDK", method, std::move(text)); }
  size_t CallsOf(std::string_view method) const { return fake_->CallsOf(method).size(); }

  // Records every handler's call as "name:self-is-ext:text".
  static constexpr const char* kRecorder = R"(
    seen = {}
    ext = {}
    for _, name in ipairs({"OnEnabledChange", "OnSdkInit", "OnSdkExit", "OnSdkLogin", "OnSdkRelogin",
                           "OnSdkLogout", "OnSdkPay", "OnSdkVerified", "OnSdkMessage",
                           "OnSdkPermissionRequest"}) do
      ext[name] = function(self, text)
        seen[#seen + 1] = name .. ":" .. tostring(self == ext) .. ":" .. tostring(text)
        return ext.answer
      end
    end
    SDK.SetExt(ext)
  )";

  test::TempTree tree_;
  engine::Player player_;
  std::shared_ptr<FakeNativeSdk> fake_;
  FakeNativeSdk::FakeClass* main_ = nullptr;
  SDK* sdk_ = nullptr;
};

TEST_F(LuaSdk, TheModuleIsTheLuaSdkObjectAndItsClassesAreBound) {
  Start();
  ASSERT_NE(sdk_, nullptr);
  EXPECT_EQ(sdk_->gameObject()->name(), "LuaSDK");
  EXPECT_EQ(Value("SDK.Instance == CoreModule_SDK.Instance"), "true");
  EXPECT_EQ(Value("SDK.Init() == SDK.Instance"), "true");
  EXPECT_EQ(Value("tostring(SDK.Instance):find('LuaSDK') ~= nil"), "true");
  EXPECT_EQ(Value("SDK.isEnabled"), "false");
  EXPECT_EQ(Value("SDK.shortTimeOut"), "3");
  Run("SDK.shortTimeOut = 7");
  EXPECT_EQ(SDK::shortTimeOut, 7);
  EXPECT_EQ(Value("SDK.status"), "0");
  EXPECT_NE(ErrorOf("SDK.status = 1"), "");
  EXPECT_EQ(SDK::status(), 0);
}

TEST_F(LuaSdk, SetExtChecksItsArgumentsAndReleasesTheOldTable) {
  Start();
  struct Case {
    const char* code;
    const char* error;
  };
  const Case cases[] = {
      {"SDK.SetExt(1)", "SDK.SetLuaExt(LuaTable table = null), the arg 1 must be LuaTable or nil"},
      {"SDK.SetExt('t')", "SDK.SetLuaExt(LuaTable table = null), the arg 1 must be LuaTable or nil"},
      {"SDK.SetExt()", "invalid arguments to method: SDK.SetLuaExt"},
      {"SDK.SetExt({}, {})", "invalid arguments to method: SDK.SetLuaExt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(ErrorOf(c.code), c.error);
  }
  Run(R"(
    kept = setmetatable({}, {__mode = "k"})
    local first = {}
    kept[first] = true
    SDK.SetExt(first)
    assert(SDK.GetExt() == first)
    local second = {}
    SDK.SetExt(second)
    assert(SDK.GetExt() == second)
    SDK.SetExt(nil)
    assert(SDK.GetExt() == nil)
    first, second = nil, nil
    collectgarbage()
    collectgarbage()
  )");
  EXPECT_EQ(Value("next(kept)"), "nil");  // no reference left behind

  // Another state's table cannot be kept in the main state's registry, and the main
  // state's reference means nothing in another one.
  auto other = script::LuaState::Create();
  LuaBinder::Bind(other->L());
  other->Start();
  EXPECT_EQ(test::ScriptErrorOf(*other, "SDK.SetExt({})"),
            "SDK.SetLuaExt(LuaTable table = null), the table is not of the main state");
  Run("mine = {}; SDK.SetExt(mine)");
  other->DoString("assert(SDK.GetExt() == nil)", "test");
  other->Dispose();
  EXPECT_EQ(Value("SDK.GetExt() == mine"), "true");
}

TEST_F(LuaSdk, HandlersAreMethodsAndTheScriptDecidesTheInitStatus) {
  Start(kRecorder);
  SDK::set_isEnabled(true);
  EXPECT_EQ(Value("seen[1]"), "OnEnabledChange:true:1");
  struct Case {
    const char* answer;  // what the script's OnSdkInit returns
    Text native;
    int status;
  };
  const Case cases[] = {
      {"'0'", "native failure", 1},
      {"0", "0", -1},  // a number is no answer
      {"nil", "0", -1},
      {"'1'", std::nullopt, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    Run(std::string("seen = {}; ext.answer = ") + c.answer);
    Answer("OnSdkInit", c.native);
    Frame();
    EXPECT_EQ(SDK::status(), c.status);
    EXPECT_EQ(Value("seen[1]"), "OnSdkInit:true:" + c.native.value_or("nil"));
  }
  // Without the handler the status is -1 whatever the native text.
  Run("ext.answer = '0'; SDK.SetExt({})");
  Answer("OnSdkInit", "0");
  Frame();
  EXPECT_EQ(SDK::status(), -1);

  Run("seen = {}; SDK.SetExt(ext)");
  SDK::set_isEnabled(false);
  EXPECT_EQ(Value("seen[1]"), "OnEnabledChange:true:nil");
  for (const char* name : {"OnSdkMessage", "OnSdkPermissionRequest", "OnSdkVerified", "OnSdkLogout"}) {
    SCOPED_TRACE(name);
    Run("seen = {}");
    Answer(name, "text");
    Frame();
    EXPECT_EQ(Value("seen[1]"), std::string(name) + ":true:text");
  }
}

TEST_F(LuaSdk, TheExitHandlersAnswerDecidesTheQuit) {
  Start(kRecorder);
  for (const char* answer : {"'1'", "0", "nil", "'0'"}) {
    SCOPED_TRACE(answer);
    Run(std::string("ext.answer = ") + answer);
    Answer("OnSdkExit", "0");
    Frame();
    EXPECT_EQ(engine::Application::quitRequested(), std::string(answer) == "'0'");
  }
}

TEST_F(LuaSdk, AFailingHandlerIsLoggedAndChangesNoStatus) {
  Start(R"(
    ext = { OnSdkInit = function() error("init handler broke") end, OnSdkLogin = 5 }
    SDK.SetExt(ext)
  )");
  engine::LogCapture log;
  Answer("OnSdkInit", "0");
  Answer("OnSdkLogin", "x");  // not a function: skipped
  Frame();
  EXPECT_TRUE(log.Contains(LogType::Exception, "init handler broke"));
  EXPECT_EQ(log.Count(LogType::Exception), 1);
  EXPECT_EQ(SDK::status(), 0);

  lua_State* L = LuaManager::mainState()->L();
  int top = lua_gettop(L);
  EXPECT_THROW(LuaSDK::CallFunction("OnSdkInit", Text("0"), true), script::ScriptError);
  EXPECT_EQ(lua_gettop(L), top);
  EXPECT_EQ(LuaSDK::CallFunction("OnSdkLogin", Text("0"), true), std::nullopt);
  EXPECT_EQ(lua_gettop(L), top);
  // A table whose lookups fail is a script error too, not the end of the process.
  Run("SDK.SetExt(setmetatable({}, {__index = function() error('lookup broke') end}))");
  EXPECT_THROW(LuaSDK::CallFunction("OnSdkInit", Text("0"), true), script::ScriptError);
  EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(LuaSdk, FunctionsCheckTheirArgumentCounts) {
  Start();
  Run("SDK.isEnabled = true");
  EXPECT_TRUE(SDK::isEnabled());
  EXPECT_EQ(Value("SDK.Login(1)"), "true");
  EXPECT_EQ(fake_->CallsOf("Login")[0].args, (std::vector<NativeArg>{int32_t{1}, NativeArg::None()}));
  struct Case {
    const char* code;
    const char* error;
  };
  const Case cases[] = {
      {"SDK.Pay(1)", "no overload for method takes '1' arguments"},
      {"SDK.SdkInit()", "no overload for method takes '0' arguments"},
      {"SDK.Login()", "invalid arguments to method: SDK.Login"},
      {"SDK.Logout(1, 'a', 'b')", "invalid arguments to method: SDK.Logout"},
      {"SDK.GetChannel()", "invalid arguments to method: SDK.GetChannel"},
      {"SDK.ShowAccountCenter()", "invalid arguments to method: SDK.ShowAccountCenter"},
      {"SDK.ShowExitView(1, 2, 3)", "invalid arguments to method: SDK.ShowExitView"},
      {"SDK.Invoke(1)", "invalid arguments to method: SDK.Invoke"},
      {"SDK.Invoke('a', 'b', 'c')", "invalid arguments to method: SDK.Invoke"},
      {"SDK.Login('one')", "number expected, got string"},
      {"SDK.Share(1, {})", "string expected, got table"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(ErrorOf(c.code), c.error);
  }
}

TEST_F(LuaSdk, InvokeHasThreeForms) {
  Start("delayed = 'not yet'; SDK.SetExt({ OnSdkMessage = function(self, text) delayed = tostring(text) end })");
  SDK::set_isEnabled(true);
  EXPECT_EQ(Value("SDK.Invoke(2, 'fn')"), "invoked");
  EXPECT_EQ(Value("SDK.Invoke(2, 'fn', 'arg')"), "invoked");
  auto calls = fake_->CallsOf("Invoke");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].args, (std::vector<NativeArg>{int32_t{2}, "fn", NativeArg::None()}));
  EXPECT_EQ(calls[1].args, (std::vector<NativeArg>{int32_t{2}, "fn", "arg"}));
  // The engine's delayed call of a method by name.
  Run("SDK.Instance:Invoke('OnSdkMessage', 0.5)");
  EXPECT_EQ(fake_->CallsOf("Invoke").size(), 2u);
  Frame(0.3f);
  EXPECT_EQ(Value("delayed"), "not yet");
  Frame(0.3f);
  EXPECT_EQ(Value("delayed"), "nil");  // called with no text
}

TEST_F(LuaSdk, LoginAnswersLiftTheHoldAndTheirTokensStayOutOfTheLog) {
  const std::string token = "tok-3f9a1c-secret-receipt";
  main_->On("Login", [token](std::span<const NativeArg>) -> NativeResult {
    NativeSdk::PostAnswer("LuaSDK", "OnSdkLogin", token);
    return true;
  });
  Start(kRecorder);
  SDK::set_isEnabled(true);
  engine::LogCapture log;
  EXPECT_EQ(Value("SDK.Login(1, 'x')"), "true");
  EXPECT_EQ(Value("SDK.Pay(1, 'order')"), "false");  // during the login hold
  EXPECT_EQ(CallsOf("Pay"), 0u);
  Frame();
  EXPECT_EQ(Value("seen[#seen]"), "OnSdkLogin:true:" + token);  // the scripts get it whole
  EXPECT_EQ(Value("SDK.Pay(1, 'order')"), "true");
  EXPECT_EQ(CallsOf("Pay"), 1u);
  Answer("OnSdkPay", token);
  Answer("OnSdkVerified", token);
  Answer("OnSdkRelogin", token);
  Frame();
  EXPECT_EQ(Value("SDK.Login(1)"), "true");  // the payment answer lifted its hold
  EXPECT_EQ(CallsOf("Login"), 2u);
  Frame();
  for (const auto& e : log.Entries()) EXPECT_EQ(e.message.find(token), std::string::npos) << e.message;
  const std::string length = "[" + std::to_string(token.size()) + " chars]";
  for (const char* prefix : {"OnSdkLogin : ", "OnSdkPay : ", "OnSdkVerified : ", "OnSdkRelogin : "}) {
    EXPECT_TRUE(log.Contains(LogType::Log, prefix + length)) << prefix;
  }
}

TEST_F(LuaSdk, TheDebugConsoleShowsLoginAndPaymentAnswersAsTheirLengthOnly) {
  const std::string token = "tok-77b1-secret-receipt";
  engine::Ref<DebugCmp> console = engine::GameObject::Create("Debug")->AddComponent<DebugCmp>();
  ASSERT_TRUE(console->console());
  Start(kRecorder);
  for (const char* answer : {"OnSdkLogin", "OnSdkRelogin", "OnSdkLogout", "OnSdkPay", "OnSdkVerified"}) {
    Answer(answer, token);
  }
  Frame();
  Frame();
  int lengths = 0;
  for (const auto& info : console->console()->mInfos) {
    EXPECT_EQ(info->condition.find(token), std::string::npos) << info->condition;
    EXPECT_EQ(info->stackTrace.find(token), std::string::npos) << info->condition;
    lengths += info->condition.find("[" + std::to_string(token.size()) + " chars]") != std::string::npos;
  }
  EXPECT_EQ(lengths, 5);
}

TEST_F(LuaSdk, ADisposedStateLeavesTheTableInertUntilANewSetExt) {
  Start(kRecorder);
  Run("seen = {}");
  std::shared_ptr<script::LuaState> old = LuaManager::mainState();
  LuaManager::Instance()->DestroyImmediate();
  ASSERT_FALSE(old->IsOpen());
  Answer("OnSdkMessage", "to nobody");
  engine::LogCapture log;
  Frame();
  EXPECT_EQ(log.Count(LogType::Exception), 0);
  EXPECT_EQ(LuaSDK::CallFunction("OnSdkInit", Text("0"), true), std::nullopt);

  Start("first = tostring(SDK.GetExt())");
  EXPECT_EQ(Value("first"), "nil");
  Run("got = {}; SDK.SetExt({ OnSdkMessage = function(self, text) got[#got + 1] = text end })");
  Answer("OnSdkMessage", "to the new state");
  Frame();
  EXPECT_EQ(Value("got[1]"), "to the new state");
}

}  // namespace
}  // namespace orlith
