#include "host/lua_sdk.h"

#include <string>

#include "host/lua_manager.h"
#include "platform/engine/log.h"
#include "platform/script/checks.h"
#include "platform/script/guard.h"
#include "platform/script/registrar.h"
#include "platform/script/script_error.h"
#include "platform/script/stack.h"
#include "platform/script/universe_lock.h"

namespace orlith {

ENGINE_DEFINE_TYPE(LuaSDK, "LuaSDK", "Orlith.Host")

namespace {

constexpr const char* kSetExtArg = "SDK.SetLuaExt(LuaTable table = null), the arg 1 must be LuaTable or nil";
constexpr const char* kSetExtDisposed = "SDK.SetLuaExt(LuaTable table = null), the State was Disposed";

// t[k] with t and k as arguments, run protected: the scripts' table may have an
// __index that fails, and an error outside a protected call would end the process.
int FieldOf(lua_State* L) {
  lua_gettable(L, 1);
  return 1;
}

// Restores the stack top on every way out.
class TopGuard {
 public:
  explicit TopGuard(lua_State* L) : L_(L), top_(lua_gettop(L)) {}
  ~TopGuard() { lua_settop(L_, top_); }
  TopGuard(const TopGuard&) = delete;
  TopGuard& operator=(const TopGuard&) = delete;

 private:
  lua_State* L_;
  int top_;
};

[[noreturn]] void ThrowScriptError(lua_State* L) {
  std::string text = script::ErrorText(L);
  throw script::ScriptError(text, script::TakeLastNativeError(L));
}

// "OnSdkPay : [812 chars]": these texts carry tokens and receipts, and the log
// reaches files and the debug console's screen.
void LogLength(std::string_view prefix, const SDK::Text& text) {
  engine::Log::Info(std::string(prefix) + (text ? "[" + std::to_string(text->size()) + " chars]" : "[none]"));
}

}  // namespace

SDK::Text LuaSDK::CallFunction(std::string_view func, const Text& arg, bool hasRet) {
  if (_TableRef <= 0 || !_LuaState || !_LuaState->IsOpen()) return std::nullopt;
  lua_State* L = _LuaState->L();
  script::UniverseGuard universe(L);
  TopGuard guard(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, _TableRef);
  int table = lua_gettop(L);
  lua_pushcfunction(L, FieldOf);
  lua_pushvalue(L, table);
  script::PushString(L, func);
  if (lua_pcall(L, 2, 1, 0) != 0) ThrowScriptError(L);
  if (!lua_isfunction(L, -1)) return std::nullopt;
  lua_pushvalue(L, table);
  if (arg) {
    script::PushString(L, *arg);
  } else {
    lua_pushnil(L);
  }
  if (lua_pcall(L, 2, hasRet ? 1 : 0, 0) != 0) ThrowScriptError(L);
  if (hasRet && lua_type(L, -1) == LUA_TSTRING) {
    size_t size = 0;
    const char* s = lua_tolstring(L, -1, &size);
    return std::string(s, size);
  }
  return std::nullopt;
}

void LuaSDK::ReleaseTable(std::shared_ptr<script::LuaState> next) {
  if (_TableRef >= 1 && _LuaState && _LuaState->IsOpen()) luaL_unref(_LuaState->L(), LUA_REGISTRYINDEX, _TableRef);
  _TableRef = 0;
  _LuaState = std::move(next);
}

int LuaSDK::GetLuaExt(lua_State* L) {
  // Only into the state that holds the reference: an index of one state's registry
  // means nothing in another.
  if (_TableRef > 0 && _LuaState && _LuaState->IsOpen() && script::LuaState::From(L) == _LuaState.get()) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, _TableRef);
  } else {
    lua_pushnil(L);
  }
  return 1;
}

int LuaSDK::SetLuaExt(lua_State* L) {
  if (lua_gettop(L) != 1) script::InvalidArguments(L, "SDK", "SetLuaExt");
  if (lua_isnil(L, 1)) {
    ReleaseTable(nullptr);
    return 0;
  }
  if (!lua_istable(L, 1)) return luaL_error(L, "%s", kSetExtArg);
  std::shared_ptr<script::LuaState> state = LuaManager::mainState();
  if (!state || !state->IsOpen()) return luaL_error(L, "%s", kSetExtDisposed);
  // A table of another state (a worker's) cannot be kept in the main state's registry.
  if (script::LuaState::From(L) != state.get()) {
    return luaL_error(L, "%s", "SDK.SetLuaExt(LuaTable table = null), the table is not of the main state");
  }
  ReleaseTable(state);
  lua_pushvalue(L, 1);
  _TableRef = luaL_ref(L, LUA_REGISTRYINDEX);
  return 0;
}

void LuaSDK::Register(lua_State* L) {
  script::Registrar r(L);
  r.Function<&GetLuaExt>("GetExt");
  r.Function<&SetLuaExt>("SetExt");
}

void LuaSDK::OnEnabledChange() { CallFunction("OnEnabledChange", isEnabled() ? Text("1") : std::nullopt, false); }

void LuaSDK::OnSdkInit(Text ret) { SDK::OnSdkInit(CallFunction("OnSdkInit", ret, true)); }

void LuaSDK::OnSdkExit(Text ret) { SDK::OnSdkExit(CallFunction("OnSdkExit", ret, true)); }

void LuaSDK::OnSdkLogin(Text ret) {
  LiftHold();
  LogLength("OnSdkLogin : ", ret);
  CallFunction("OnSdkLogin", ret, false);
}

void LuaSDK::OnSdkRelogin(Text ret) {
  LiftHold();
  LogLength("OnSdkRelogin : ", ret);
  CallFunction("OnSdkRelogin", ret, false);
}

void LuaSDK::OnSdkLogout(Text ret) {
  LiftHold();
  LogLength("OnSdkLogout : ", ret);  // account answers may carry tokens too
  CallFunction("OnSdkLogout", ret, false);
}

void LuaSDK::OnSdkPay(Text ret) {
  LiftHold();
  LogLength("OnSdkPay : ", ret);
  CallFunction("OnSdkPay", ret, false);
}

void LuaSDK::OnSdkVerified(Text ret) {
  LogLength("OnSdkVerified : ", ret);
  CallFunction("OnSdkVerified", ret, false);
}

void LuaSDK::OnSdkMessage(Text msg) {
  engine::Log::Info("OnSdkMessage : " + msg.value_or(""));
  CallFunction("OnSdkMessage", msg, false);
}

void LuaSDK::OnSdkPermissionRequest(Text msg) {
  engine::Log::Info("OnSdkPermissionRequest = " + msg.value_or(""));
  CallFunction("OnSdkPermissionRequest", msg, false);
}

void ResetLuaSdkForTests() {
  LuaSDK::_TableRef = 0;
  LuaSDK::_LuaState.reset();
}

}  // namespace orlith
