// host/lua_sdk.h
#pragma once
// LuaSDK: the platform-SDK module the game runs (SDK, core/sdk.h, made with
// CoreModule<SDK>::Init<LuaSDK>(), so its scene object is "LuaSDK"). It passes every
// answer of the native side on to the function of the same name in one table of the
// scripts, the extension table, which they hand over with "SDK.SetExt":
//
//   local ext = {}
//   function ext:OnSdkInit(ret) return ret end   -- "0" means initialised
//   function ext:OnSdkLogin(ret) ... end
//   SDK.SetExt(ext)
//
// Handlers are methods: they receive the table and the native text (nil for none).
// A missing handler, or a field that is no function, is skipped. A failing handler
// throws script::ScriptError after the Lua stack is restored; the frame loop logs
// it and the base step of that answer is skipped. The table is kept by a registry
// reference in the main state of the time it was set; once that state is disposed
// the table is inert until the scripts of a new state call "SetExt". Texts that
// carry tokens or receipts (login, re-login, payment, verification) are logged by
// length only. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/sdk.h"
#include "platform/script/lua.h"
#include "platform/script/state.h"

namespace orlith {

class LuaSDK : public SDK {
  ENGINE_SCRIPT(LuaSDK, SDK)

 public:
  static SDK* Init() { return CoreModule<SDK>::Init<LuaSDK>(); }

  // Calls the extension table's `func` as a method with arg; with hasRet, its result
  // when that is a Lua string. None without a table, a live state or a function.
  static Text CallFunction(std::string_view func, const Text& arg, bool hasRet);

  // "GetExt": the extension table, or nil.
  static int GetLuaExt(lua_State* L);
  // "SetExt" (table or nil): replaces the extension table.
  static int SetLuaExt(lua_State* L);
  // Adds "GetExt" and "SetExt" to the class that is open (the Lua class SDK).
  static void Register(lua_State* L);

  void OnEnabledChange() override;
  void OnSdkInit(Text ret) override;
  void OnSdkExit(Text ret) override;
  void OnSdkLogin(Text ret) override;
  void OnSdkLogout(Text ret) override;
  void OnSdkRelogin(Text ret) override;
  void OnSdkPay(Text ret) override;
  void OnSdkVerified(Text ret) override;
  void OnSdkPermissionRequest(Text msg) override;
  void OnSdkMessage(Text msg) override;

 private:
  friend void ResetLuaSdkForTests();
  // Drops the table's reference in its state (while that runs) and records `next`.
  static void ReleaseTable(std::shared_ptr<script::LuaState> next);

  inline static std::shared_ptr<script::LuaState> _LuaState;
  inline static int _TableRef = 0;
};

// Forgets the extension table without touching any state (tests).
void ResetLuaSdkForTests();

}  // namespace orlith
