/*
 * Drives the static SDK calls against a fake native class and checks what reaches that class, what
 * comes back and what is logged. A call ends up in the fake's recorded list; an answer goes the
 * other way, posted under the module's name and delivered when the player steps a frame. The same
 * steps advance the clock that repeat calls are held against, so the frame lengths in a test are
 * part of its meaning. Module, installed native SDK and quit flag outlive a single test, so the
 * fixture resets them before and after.
 */
#include "core/sdk.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/application.h"
#include "platform/engine/log.h"
#include "platform/engine/native_sdk_desktop.h"
#include "platform/engine/native_sdk_fake.h"
#include "platform/engine/player.h"

namespace orlith {
namespace {

using engine::FakeNativeSdk;
using engine::LogType;
using engine::NativeArg;
using engine::NativeResult;
using engine::NativeSdk;
using Text = SDK::Text;

// Counts the switch's notices.
class CountingSdk : public SDK {
  ENGINE_SCRIPT(CountingSdk, SDK)
 public:
  void OnEnabledChange() override { ++changes; }
  int changes = 0;
};
ENGINE_DEFINE_TYPE(CountingSdk, "Test.Sdk.CountingSdk", "Test.SdkModule")

class SdkTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetSdkForTests();
    engine::Application::ResetRunState();
    fake_ = std::make_shared<FakeNativeSdk>();
    NativeSdk::Install(fake_);
    main_ = &fake_->Class(engine::kNativeMainClass);
    // A native call with no answer set fails with NativeCallError, so these three get true up
    // front; a test can override one through main_.
    main_->Return("Login", true).Return("Logout", true).Return("Pay", true);
  }
  void TearDown() override {
    NativeSdk::Install(nullptr);
    ResetSdkForTests();
    engine::Application::ResetRunState();
  }

  CountingSdk* Module() { return static_cast<CountingSdk*>(CoreModule<SDK>::Init<CountingSdk>()); }
  // The module exists before the switch goes on, so its first notice is already counted: changes
  // is 1 on return.
  CountingSdk* Enabled() {
    CountingSdk* sdk = Module();
    SDK::set_isEnabled(true);
    return sdk;
  }
  size_t CallsOf(std::string_view method) const { return fake_->CallsOf(method).size(); }
  // Delivers posted answers (and lets real time pass).
  void Frame(float seconds = 0.02f) { player_.Step(seconds); }
  // The receiver is the same name that SdkInit hands to the native side as its first argument.
  // Nothing happens until a Frame() follows.
  void Answer(const char* method, Text text) { NativeSdk::PostAnswer("CountingSdk", method, std::move(text)); }

  engine::Player player_;
  std::shared_ptr<FakeNativeSdk> fake_;
  FakeNativeSdk::FakeClass* main_ = nullptr;
  engine::LogCapture log_;
};

TEST_F(SdkTest, TheModuleStartsOffAndInitGoesOnWithoutTheNativeSdk) {
  Module();
  EXPECT_FALSE(SDK::isEnabled());
  SDK::SdkInit("{}");
  EXPECT_EQ(SDK::status(), 1);
  EXPECT_TRUE(fake_->Calls().empty());
  EXPECT_EQ(log_.Count(LogType::Warning), 1);
  EXPECT_TRUE(log_.Contains(LogType::Warning, "without the native SDK"));
  // Status 1 already counts as initialised, so this repeat is refused with a different warning.
  SDK::SdkInit("{}");
  EXPECT_TRUE(log_.Contains(LogType::Warning, "SDK was inited!!"));
  EXPECT_TRUE(fake_->Calls().empty());
}

TEST_F(SdkTest, InitCallsOutOnceWithinTheShortTimeOutAndAnswersSetTheStatus) {
  Enabled();
  SDK::SdkInit("conf");
  auto inits = fake_->CallsOf("Init");
  ASSERT_EQ(inits.size(), 1u);
  EXPECT_EQ(inits[0].args, (std::vector<NativeArg>{"CountingSdk", "conf"}));
  EXPECT_EQ(SDK::status(), 0);
  // Only 1 s of the hold has passed, so the repeat is refused; the later step brings the total to
  // 3.5 s.
  Frame(1);
  SDK::SdkInit("conf");
  EXPECT_TRUE(log_.Contains(LogType::Warning, "invoke to fast!!"));
  EXPECT_EQ(CallsOf("Init"), 1u);
  Frame(2.5f);  // past the 3 s hold
  SDK::SdkInit("conf");
  EXPECT_EQ(CallsOf("Init"), 2u);

  struct Case {
    Text answer;
    int status;
  };
  // Only "0" means success. The order counts too: the missing answer comes after the success and
  // takes the status from 1 back to -1.
  for (const Case& c : {Case{"1", -1}, Case{"0", 1}, Case{std::nullopt, -1}}) {
    SCOPED_TRACE(c.answer.value_or("<none>"));
    Answer("OnSdkInit", c.answer);
    Frame();
    EXPECT_EQ(SDK::status(), c.status);
    // The answer lifts the hold: a retry after a failure goes out at once.
    if (c.status == -1) {
      size_t before = CallsOf("Init");
      SDK::SdkInit("again");
      EXPECT_EQ(CallsOf("Init"), before + 1);
    }
  }
  EXPECT_FALSE(log_.Contains(LogType::Error, "has no receiver"));
}

TEST_F(SdkTest, ALoginHoldsFiveSecondsAndOnlyItsOwnRepeatsPass) {
  Enabled();
  EXPECT_TRUE(SDK::Login(1));
  EXPECT_EQ(fake_->CallsOf("Login")[0].args, (std::vector<NativeArg>{int32_t{1}, NativeArg::None()}));
  // 2 s into the hold a repeated login answers true without a native call, while other operations
  // are refused. The 3.1 s step further down makes 5.1 s, and the next login goes out.
  Frame(2);
  EXPECT_TRUE(SDK::Login(1));  // the first one's answer is coming
  EXPECT_EQ(CallsOf("Login"), 1u);

  // A payment during the login hold used to answer true without calling: the
  // order was lost and reported as sent.
  EXPECT_FALSE(SDK::Pay(1, "order"));
  EXPECT_FALSE(SDK::Logout(1));
  EXPECT_EQ(CallsOf("Pay") + CallsOf("Logout"), 0u);
  EXPECT_TRUE(log_.Contains(LogType::Warning, "invoke to fast!!"));

  Frame(3.1f);  // 5 s, not shortTimeOut
  EXPECT_TRUE(SDK::Login(1, "again"));
  EXPECT_EQ(CallsOf("Login"), 2u);

  // A refused login starts no hold.
  main_->Return("Login", false);
  // Lets the previous login's hold run out, so the refusal below comes from the native answer
  // alone.
  Frame(5.1f);
  EXPECT_FALSE(SDK::Login(2));
  EXPECT_TRUE(SDK::Pay(2, "order"));
  EXPECT_EQ(CallsOf("Pay"), 1u);
  // 1 s falls inside the payment's hold; 2.1 s more makes 3.1 s, and the same order is sent again.
  Frame(1);
  EXPECT_TRUE(SDK::Pay(2, "order"));  // its own repeat within shortTimeOut
  EXPECT_EQ(CallsOf("Pay"), 1u);
  Frame(2.1f);
  EXPECT_TRUE(SDK::Pay(2, "order"));
  EXPECT_EQ(CallsOf("Pay"), 2u);
}

TEST_F(SdkTest, WhileOffEveryCallAnswersItsDefaultWithoutCalling) {
  Module();
  EXPECT_EQ(SDK::GetSdkId("x"), 0);
  EXPECT_EQ(SDK::GetPermissions(), std::nullopt);
  EXPECT_FALSE(SDK::CheckPermission("camera"));
  SDK::RequestPermissions("camera");
  EXPECT_EQ(SDK::GetConfig(1), std::nullopt);
  EXPECT_FALSE(SDK::SetConfig(1, "x"));
  EXPECT_EQ(SDK::GetChannel(1), std::nullopt);
  EXPECT_FALSE(SDK::Login(1));
  EXPECT_FALSE(SDK::Logout(1));
  EXPECT_FALSE(SDK::Pay(1, "x"));
  EXPECT_FALSE(SDK::ShowAccountCenter(1));
  EXPECT_FALSE(SDK::ShowExitView(1));
  SDK::Share(1, "x");
  SDK::Invite(1, "x");
  EXPECT_EQ(SDK::Invoke(1, "f"), std::nullopt);
  EXPECT_TRUE(fake_->Calls().empty());
  // Unlike SdkInit, which warns while the switch is off, these calls stay silent.
  EXPECT_EQ(log_.Count(LogType::Warning), 0);
  // GetAllSdk asks whatever the switch.
  main_->Return("GetAllSdk", Text("1,2"));
  EXPECT_EQ(SDK::GetAllSdk(), "1,2");
}

TEST_F(SdkTest, CallsPassTheirArgumentsAndFailuresReachTheCaller) {
  Enabled();
  main_->Return("SdkConfig", Text("cfg")).Return("getSdkId", int32_t{7}).Fail("Invoke", "boom").Fail("Share", "gone");
  // GetConfig and SetConfig share the native SdkConfig, where None as second argument reads and a
  // text writes. A missing text is therefore turned away before the call.
  EXPECT_FALSE(SDK::SetConfig(3, std::nullopt));
  EXPECT_EQ(CallsOf("SdkConfig"), 0u);
  EXPECT_EQ(SDK::GetConfig(3), "cfg");
  EXPECT_TRUE(SDK::SetConfig(3, "x"));
  auto config = fake_->CallsOf("SdkConfig");
  ASSERT_EQ(config.size(), 2u);
  EXPECT_EQ(config[0].args, (std::vector<NativeArg>{int32_t{3}, NativeArg::None()}));
  EXPECT_EQ(config[1].args, (std::vector<NativeArg>{int32_t{3}, "x"}));
  // SetConfig reports success by whether a text came back: "cfg" gave true above, no text gives
  // false.
  main_->Return("SdkConfig", Text());
  EXPECT_FALSE(SDK::SetConfig(3, "x"));
  EXPECT_EQ(SDK::GetSdkId("name"), 7);
  EXPECT_EQ(fake_->CallsOf("getSdkId")[0].args, (std::vector<NativeArg>{"name"}));

  // Invoke turns a native failure into a warning and an empty result; Share and ShowExitView let
  // the exception through to the caller.
  EXPECT_EQ(SDK::Invoke(4, "fn", "a"), std::nullopt);
  EXPECT_TRUE(log_.Contains(LogType::Warning, "Invoke 4.fn failed!boom"));
  EXPECT_THROW(SDK::Share(1, "x"), engine::NativeCallError);
  EXPECT_THROW(SDK::ShowExitView(1), engine::NativeCallError);  // no answer set
}

TEST_F(SdkTest, TheSwitchNotifiesOnlyRealChangesAndHoldsTheClassWhileOn) {
  CountingSdk* sdk = Enabled();
  SDK::set_isEnabled(true);
  EXPECT_EQ(sdk->changes, 1);
  EXPECT_TRUE(SDK::isEnabled());
  EXPECT_EQ(fake_->Opens(engine::kNativeMainClass), 1);
  SDK::set_isEnabled(false);
  SDK::set_isEnabled(false);
  EXPECT_EQ(sdk->changes, 2);
  SDK::set_isEnabled(true);  // the handle was dropped: a new one
  EXPECT_EQ(fake_->Opens(engine::kNativeMainClass), 2);
  // Off first: with the switch still on, the set below would be no change and would not look for
  // the class.
  SDK::set_isEnabled(false);

  // No main class: logged as an error and left off.
  NativeSdk::Install(std::make_shared<FakeNativeSdk>());
  SDK::set_isEnabled(true);
  EXPECT_FALSE(SDK::isEnabled());
  EXPECT_TRUE(log_.Contains(LogType::Error, "native class not found: com.orlith.sdk.Main"));
}

TEST_F(SdkTest, OnlyAnExitAnswerOfZeroQuits) {
  Enabled();
  // "00" shows that the answer is compared as text, not as a number. The quitting answer comes
  // last because nothing in the loop lowers the flag again.
  for (Text answer : {Text("1"), Text(), Text("00"), Text("0")}) {
    SCOPED_TRACE(answer.value_or("<none>"));
    Answer("OnSdkExit", answer);
    Frame();
    EXPECT_EQ(engine::Application::quitRequested(), answer == "0");
  }
}

// The desktop's main class refuses: its init answer leaves the status at -1.
TEST_F(SdkTest, OnTheDesktopInitEndsFailed) {
  // Replaces the fixture's fake before Enabled(), because switching on opens the main class of
  // whatever is installed.
  NativeSdk::Install(std::make_shared<engine::DesktopNativeSdk>());
  Enabled();
  SDK::SdkInit("{}");
  // Still 0 right after the call: the desktop's refusal also takes effect only with the next
  // frame.
  EXPECT_EQ(SDK::status(), 0);
  Frame();
  EXPECT_EQ(SDK::status(), -1);
  EXPECT_TRUE(log_.Contains(LogType::Log, "OnSdkInit = -1: no platform SDK on a desktop"));
  EXPECT_FALSE(SDK::Login(1));
}

}  // namespace
}  // namespace orlith
