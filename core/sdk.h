// core/sdk.h
#pragma once
// SDK: the module through which the game talks to the native platform SDK's main
// class (engine::kNativeMainClass): accounts, payment, sharing, permissions, per-SDK
// configuration, the exit dialog and a generic call by function name. A forwarder:
// it keeps no account or order data and decides nothing about the answers; it gates
// calls (the bridge switch, the initialisation status, a call-spacing hold) and
// keeps the initialisation status.
//
//   SDK::set_isEnabled(true);
//   SDK::SdkInit("{}");        // the answer arrives later as OnSdkInit
//   SDK::Login(1);
//
// Answers come back as engine messages by method name (OnSdkInit, OnSdkLogin, ...)
// to the module's scene object, one text each (none passes none), at the start of
// the next frame; the callbacks are virtual, so the script-facing subclass sees
// them. The bridge starts off: OnInit disables the component, and only writing
// isEnabled true makes the outgoing calls reach the native side. Holds are measured
// on real time since start-up (engine::Time::realtimeSinceStartup).
//
// Outgoing calls other than Invoke let engine::NativeCallError reach the caller.
// The state is class-wide, as the module is. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/core_module.h"
#include "platform/engine/native_sdk.h"
#include "platform/engine/value.h"

namespace orlith {

class SDK : public CoreModule<SDK> {
  ENGINE_SCRIPT(SDK, CoreModule<SDK>)

 public:
  using Text = std::optional<std::string>;

  // Seconds of the hold after "Init" and after a payment request.
  inline static int shortTimeOut = 3;
  // Seconds of the hold after a login or logout request.
  static constexpr double kAccountHold = 5;

  // ---- the switch and the state
  // True when the instance lives and its component is enabled.
  static bool isEnabled();
  // On: brings up the module when needed, enables it and opens the main class; any
  // failure is logged as an error and leaves the bridge off. Off: disables it and
  // drops the class handle. OnEnabledChange runs only on a real change.
  static void set_isEnabled(bool enabled);
  // 0: not initialised or under way, 1: initialised, -1: initialisation failed.
  static int status() { return _Status; }
  // The main class's handle, opened when none.
  static std::shared_ptr<engine::NativeClass> JavaClass();

  // ---- outgoing calls (the native side's method names in the source)
  // "Init" with the module object's name and arg; its answer is OnSdkInit. Off, it
  // sets status 1 at once: the game goes on without the native SDK.
  static void SdkInit(std::string_view arg);
  static Text GetAllSdk();
  static int32_t GetSdkId(std::string_view name);
  static Text GetPermissions();
  static bool CheckPermission(std::string_view permission);
  static void RequestPermissions(std::string_view permissions);
  static Text GetConfig(int32_t sdkId);
  // False without calling when arg is none; else whether the answer is a text.
  static bool SetConfig(int32_t sdkId, const Text& arg);
  static Text GetChannel(int32_t sdkId, const Text& arg = std::nullopt);
  // Login, Logout and Pay start a hold when the native side takes them. During a
  // hold a repeat of the operation that set it answers true without a call (its
  // answer is coming); any other gated call is refused ("invoke to fast!!").
  static bool Login(int32_t sdkId, const Text& arg = std::nullopt);
  static bool Logout(int32_t sdkId, const Text& arg = std::nullopt);
  static bool Pay(int32_t sdkId, const Text& arg);
  static bool ShowAccountCenter(int32_t sdkId, const Text& arg = std::nullopt);
  static bool ShowExitView(int32_t sdkId, const Text& arg = std::nullopt);
  static void Share(int32_t sdkId, std::string_view arg);
  static void Invite(int32_t sdkId, std::string_view arg);
  // The native "Invoke"; a failure is logged as a warning and gives none.
  static Text Invoke(int32_t sdkId, std::string_view func, const Text& arg = std::nullopt);

  // ---- answers of the native side
  virtual void OnEnabledChange() {}
  // Lifts the hold; status 1 for exactly "0", else -1.
  virtual void OnSdkInit(Text ret);
  // Exactly "0" asks the application to quit.
  virtual void OnSdkExit(Text ret);
  virtual void OnSdkLogin(Text ret) {}
  virtual void OnSdkLogout(Text ret) {}
  virtual void OnSdkRelogin(Text ret) {}
  virtual void OnSdkPay(Text ret) {}
  virtual void OnSdkVerified(Text ret) {}
  virtual void OnSdkPermissionRequest(Text msg) {}
  virtual void OnSdkMessage(Text msg) {}

 protected:
  void OnInit() override;

  // Ends the call-spacing hold (the answer it waited for has come).
  static void LiftHold();

 private:
  // The operation whose request set the hold.
  enum class Hold : uint8_t { None, Init, Login, Logout, Pay };
  // False (and the warning) when a hold refuses `op`; `repeat` tells that the hold
  // is op's own.
  static bool PassesHold(Hold op, bool& repeat);
  static bool AccountCall(std::string_view method, Hold op, double hold, int32_t sdkId, const Text& arg);
  // A message's value as a text: none stays none.
  template <void (SDK::*Callback)(Text)>
  void Answer(engine::Value value);
  friend void ResetSdkForTests();

  inline static int _Status = 0;
  inline static double _NextCallTime = 0;
  inline static Hold _HoldBy = Hold::None;
  inline static bool _ToldOff = false;
  inline static std::shared_ptr<engine::NativeClass> _JavaClass;
};

// Back to the state of a fresh process (tests): status 0, no hold, no handle,
// shortTimeOut 3.
void ResetSdkForTests();

}  // namespace orlith
