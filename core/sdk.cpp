#include "core/sdk.h"

#include <exception>
#include <string>

#include "platform/engine/application.h"
#include "platform/engine/log.h"
#include "platform/engine/reflection.h"
#include "platform/engine/time.h"

namespace orlith {

ENGINE_DEFINE_TYPE(SDK, "Orlith.SDK", "Orlith.Core")

// A message's text; none stays none.
template <void (SDK::*Callback)(SDK::Text)>
void SDK::Answer(engine::Value value) {
  Text text;
  if (auto s = value.To<std::string>(); s && !value.IsNone()) text = std::move(*s);
  (this->*Callback)(std::move(text));
}

ENGINE_REFLECT(SDK) {
  // Virtual behind the thunks, so a subclass's overrides receive the messages.
  r.Method("OnEnabledChange", &SDK::OnEnabledChange);
  r.Method("OnSdkInit", &SDK::Answer<&SDK::OnSdkInit>);
  r.Method("OnSdkExit", &SDK::Answer<&SDK::OnSdkExit>);
  r.Method("OnSdkLogin", &SDK::Answer<&SDK::OnSdkLogin>);
  r.Method("OnSdkLogout", &SDK::Answer<&SDK::OnSdkLogout>);
  r.Method("OnSdkRelogin", &SDK::Answer<&SDK::OnSdkRelogin>);
  r.Method("OnSdkPay", &SDK::Answer<&SDK::OnSdkPay>);
  r.Method("OnSdkVerified", &SDK::Answer<&SDK::OnSdkVerified>);
  r.Method("OnSdkPermissionRequest", &SDK::Answer<&SDK::OnSdkPermissionRequest>);
  r.Method("OnSdkMessage", &SDK::Answer<&SDK::OnSdkMessage>);
}

namespace {

double Now() { return engine::Time::realtimeSinceStartup(); }

}  // namespace

void SDK::OnInit() { set_enabled(false); }

bool SDK::isEnabled() {
  SDK* inst = Instance();
  return inst && inst->enabled();
}

void SDK::set_isEnabled(bool enabled) {
  if (enabled) {
    try {
      if (!Instance()) Init();
      if (SDK* inst = Instance()) {
        bool was = inst->enabled();
        inst->set_enabled(true);
        if (!_JavaClass) _JavaClass = engine::NativeSdk::OpenClass(engine::kNativeMainClass);
        if (!was) inst->OnEnabledChange();
        return;
      }
    } catch (const std::exception& e) {
      engine::Log::Error(e.what());
    }
  }
  bool was = false;
  if (SDK* inst = Instance()) {
    was = inst->enabled();
    inst->set_enabled(false);
  }
  _JavaClass.reset();
  if (was) {
    if (SDK* inst = Instance()) inst->OnEnabledChange();
  }
}

std::shared_ptr<engine::NativeClass> SDK::JavaClass() {
  if (!_JavaClass) _JavaClass = engine::NativeSdk::OpenClass(engine::kNativeMainClass);
  return _JavaClass;
}

void SDK::LiftHold() {
  _NextCallTime = 0;
  _HoldBy = Hold::None;
}

bool SDK::PassesHold(Hold op, bool& repeat) {
  repeat = false;
  if (_NextCallTime <= Now()) return true;
  // A hold for another operation used to answer true here without calling: a payment
  // made during a login hold was lost and reported as sent.
  repeat = op == _HoldBy && op != Hold::Init;
  if (!repeat) engine::Log::Warning("invoke to fast!!");
  return false;
}

void SDK::SdkInit(std::string_view arg) {
  if (_Status == 1) {
    engine::Log::Warning("SDK was inited!!");
    return;
  }
  bool repeat = false;
  if (!PassesHold(Hold::Init, repeat)) return;
  if (!isEnabled()) {
    _Status = 1;
    if (!_ToldOff) {
      _ToldOff = true;
      engine::Log::Warning("SDK is off: the game goes on without the native SDK");
    }
    return;
  }
  _Status = 0;
  _NextCallTime = Now() + shortTimeOut;
  _HoldBy = Hold::Init;
  JavaClass()->Call<void>("Init", Instance()->gameObject()->name(), arg);
}

SDK::Text SDK::GetAllSdk() { return JavaClass()->Call<Text>("GetAllSdk"); }

int32_t SDK::GetSdkId(std::string_view name) {
  if (!isEnabled()) return 0;
  return JavaClass()->Call<int32_t>("getSdkId", name);
}

SDK::Text SDK::GetPermissions() {
  if (!isEnabled()) return std::nullopt;
  return JavaClass()->Call<Text>("GetPermissions");
}

bool SDK::CheckPermission(std::string_view permission) {
  if (!isEnabled()) return false;
  return JavaClass()->Call<bool>("CheckPermission", permission);
}

void SDK::RequestPermissions(std::string_view permissions) {
  if (!isEnabled()) return;
  JavaClass()->Call<void>("RequestPermissions", permissions);
}

SDK::Text SDK::GetConfig(int32_t sdkId) {
  if (!isEnabled()) return std::nullopt;
  return JavaClass()->Call<Text>("SdkConfig", sdkId, engine::NativeArg::None());
}

bool SDK::SetConfig(int32_t sdkId, const Text& arg) {
  if (!isEnabled() || !arg) return false;
  return JavaClass()->Call<Text>("SdkConfig", sdkId, arg).has_value();
}

SDK::Text SDK::GetChannel(int32_t sdkId, const Text& arg) {
  if (!isEnabled()) return std::nullopt;
  return JavaClass()->Call<Text>("GetChannel", sdkId, arg);
}

bool SDK::AccountCall(std::string_view method, Hold op, double hold, int32_t sdkId, const Text& arg) {
  bool repeat = false;
  if (!PassesHold(op, repeat)) return repeat;
  if (!isEnabled()) return false;
  if (!JavaClass()->Call<bool>(method, sdkId, arg)) return false;
  _NextCallTime = Now() + hold;
  _HoldBy = op;
  return true;
}

bool SDK::Login(int32_t sdkId, const Text& arg) { return AccountCall("Login", Hold::Login, kAccountHold, sdkId, arg); }

bool SDK::Logout(int32_t sdkId, const Text& arg) {
  return AccountCall("Logout", Hold::Logout, kAccountHold, sdkId, arg);
}

bool SDK::Pay(int32_t sdkId, const Text& arg) { return AccountCall("Pay", Hold::Pay, shortTimeOut, sdkId, arg); }

bool SDK::ShowAccountCenter(int32_t sdkId, const Text& arg) {
  if (!isEnabled()) return false;
  return JavaClass()->Call<bool>("ShowAccountCenter", sdkId, arg);
}

bool SDK::ShowExitView(int32_t sdkId, const Text& arg) {
  if (!isEnabled()) return false;
  return JavaClass()->Call<bool>("ShowExitView", sdkId, arg);
}

void SDK::Share(int32_t sdkId, std::string_view arg) {
  if (!isEnabled()) return;
  JavaClass()->Call<void>("Share", sdkId, arg);
}

void SDK::Invite(int32_t sdkId, std::string_view arg) {
  if (!isEnabled()) return;
  JavaClass()->Call<void>("Invite", sdkId, arg);
}

SDK::Text SDK::Invoke(int32_t sdkId, std::string_view func, const Text& arg) {
  if (!isEnabled()) return std::nullopt;
  try {
    return JavaClass()->Call<Text>("Invoke", sdkId, func, arg);
  } catch (const std::exception& e) {
    engine::Log::Warning("Invoke " + std::to_string(sdkId) + "." + std::string(func) + " failed!" + e.what());
    return std::nullopt;
  }
}

void SDK::OnSdkInit(Text ret) {
  engine::Log::Info("OnSdkInit = " + ret.value_or(""));
  LiftHold();
  _Status = ret == "0" ? 1 : -1;
}

void SDK::OnSdkExit(Text ret) {
  engine::Log::Info("OnSdkExit = " + ret.value_or(""));
  if (ret == "0") engine::Application::Quit();
}

void ResetSdkForTests() {
  SDK::shortTimeOut = 3;
  SDK::_Status = 0;
  SDK::LiftHold();
  SDK::_ToldOff = false;
  SDK::_JavaClass.reset();
}

}  // namespace orlith
