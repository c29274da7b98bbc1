#include "core/lua/env_lua.h"

#include <optional>
#include <string>
#include <vector>

#include "core/env.h"
#include "platform/script/array.h"
#include "platform/script/checks.h"
#include "platform/script/convert.h"
#include "platform/script/registrar.h"

namespace orlith {

namespace {

using Text = std::optional<std::string>;

void PushText(lua_State* L, const Text& text) { script::Convert<Text>::Push(L, text); }

void PushBytes(lua_State* L, std::optional<std::vector<uint8_t>> bytes) {
  if (!bytes) {
    lua_pushnil(L);
    return;
  }
  script::PushArray(L, std::move(*bytes));
}

// The metatable of MemoryInfo values, made once per state.
const char kMemoryInfoMeta[] = "ENV.MemoryInfo";

ENV::MemoryInfo ReadMemoryInfo(lua_State* L, int index) {
  ENV::MemoryInfo info;
  if (lua_type(L, index) != LUA_TTABLE) return info;
  auto field = [&](const char* name) {
    lua_getfield(L, index, name);
    double v = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return v;
  };
  info.totalMem = script::NumberToInt(field("totalMem"));
  info.availMem = script::NumberToInt(field("availMem"));
  info.appUseMem = script::NumberToInt(field("appUseMem"));
  return info;
}

int MemoryInfoToString(lua_State* L) {
  script::PushString(L, ReadMemoryInfo(L, 1).ToString());
  return 1;
}

void PushMemoryInfo(lua_State* L, const ENV::MemoryInfo& info) {
  script::NewTable(L, 0, 5);
  lua_pushnumber(L, info.totalMem);
  lua_setfield(L, -2, "totalMem");
  lua_pushnumber(L, info.availMem);
  lua_setfield(L, -2, "availMem");
  lua_pushnumber(L, info.appUseMem);
  lua_setfield(L, -2, "appUseMem");
  lua_pushnumber(L, info.availPercent);
  lua_setfield(L, -2, "availPercent");
  lua_pushnumber(L, info.appUsePercent);
  lua_setfield(L, -2, "appUsePercent");
  if (luaL_newmetatable(L, kMemoryInfoMeta)) {
    script::PushGuarded(L, MemoryInfoToString);
    lua_setfield(L, -2, "__tostring");
    script::NewTable(L, 0, 1);
    script::PushGuarded(L, MemoryInfoToString);
    lua_setfield(L, -2, "ToString");
    lua_setfield(L, -2, "__index");
  }
  lua_setmetatable(L, -2);
}

// Pushers for the results of one-text functions.
void PushInt(lua_State* L, int32_t v) { lua_pushnumber(L, v); }
void PushFloat(lua_State* L, float v) { lua_pushnumber(L, v); }

// A function of one text, its result pushed by Push.
template <class R, R (*F)(std::string_view), auto Push>
int OfText(lua_State* L) {
  script::CheckCount(L, 1);
  Push(L, F(script::CheckString(L, 1)));
  return 1;
}
template <Text (*F)(std::string_view)>
int TextOfText(lua_State* L) { return OfText<Text, F, PushText>(L); }
template <int32_t (*F)(std::string_view)>
int IntOfText(lua_State* L) { return OfText<int32_t, F, PushInt>(L); }

// A function of one path, which reaches the device's files. A path holding a NUL
// byte is refused by the path check: -1 (the length of no file) or nil, without a
// call.
template <int32_t (*F)(std::string_view), const char* kName>
int IntOfPath(lua_State* L) {
  script::CheckCount(L, 1);
  auto path = script::CheckPath(L, 1, kName);
  lua_pushnumber(L, path ? F(*path) : -1);
  return 1;
}
template <std::optional<std::vector<uint8_t>> (*F)(std::string_view), const char* kName>
int BytesOfPath(lua_State* L) {
  script::CheckCount(L, 1);
  auto path = script::CheckPath(L, 1, kName);
  PushBytes(L, path ? F(*path) : std::nullopt);
  return 1;
}
constexpr char kGetFileLength[] = "ENV.GetFileLength", kGetFileData[] = "ENV.GetFileData",
               kGetStreamAssetLength[] = "ENV.GetStreamAssetLength", kLoadStreamAsset[] = "ENV.LoadStreamAsset";

float CheckFloat(lua_State* L, int index) { return static_cast<float>(script::CheckNumber(L, index)); }

// Set<Kind>(name, value): the value read by Read; true when stored.
template <class T, bool (*Set)(std::string_view, T), T (*Read)(lua_State*, int)>
int SetPersist(lua_State* L) {
  script::CheckCount(L, 2);
  std::string name(script::CheckString(L, 1));
  lua_pushboolean(L, Set(name, Read(L, 2)));
  return 1;
}

template <Text (*F)()>
int TextOfNothing(lua_State* L) {
  script::CheckCount(L, 0);
  PushText(L, F());
  return 1;
}

int GetBatteryLevel(lua_State* L) {
  script::CheckCount(L, 0);
  lua_pushnumber(L, ENV::GetBatteryLevel());
  return 1;
}

int GetSystemAvailableMemory(lua_State* L) {
  script::CheckCount(L, 0);
  script::PushInt64(L, ENV::GetSystemAvailableMemory());
  return 1;
}

int GetMemoryInfo(lua_State* L) {
  script::CheckCount(L, 0);
  PushMemoryInfo(L, ENV::GetMemoryInfo());
  return 1;
}

int InstallAPK(lua_State* L) {
  script::CheckCount(L, 1);
  if (auto path = script::CheckPath(L, 1, "ENV.InstallAPK")) ENV::InstallAPK(*path);
  return 0;
}

int CopyToClipboard(lua_State* L) {
  int n = lua_gettop(L);
  if (n != 1 && n != 2) script::InvalidArguments(L, "ENV", "CopyToClipboard");
  std::string txt(script::CheckString(L, 1));
  Text tip;
  if (n == 2) {
    if (auto t = script::CheckStringOrNil(L, 2)) tip = std::string(*t);
  }
  ENV::CopyToClipboard(std::move(txt), std::move(tip));
  return 0;
}

int SetStreamAssetPath(lua_State* L) {
  int n = lua_gettop(L);
  if (n > 1) script::InvalidArguments(L, "ENV", "SetStreamAssetPath");
  Text path;
  if (n == 1 && !lua_isnil(L, 1)) {
    auto p = script::CheckPath(L, 1, "ENV.SetStreamAssetPath");
    if (!p) return 0;
    path = std::string(*p);
  }
  ENV::SetStreamAssetPath(std::move(path));
  return 0;
}

int IntPtrToUTF8String(lua_State* L) {
  script::CheckCount(L, 1);
  PushText(L, ENV::IntPtrToUTF8String(script::CheckPointer(L, 1)));
  return 1;
}

}  // namespace

void EnvLua::Register(lua_State* L) {
  script::Registrar r(L);
  r.BeginModule();
  r.BeginStaticLib("ENV");
  r.StaticProperty<&ENV::BundleIdentifier>("BundleIdentifier");
  r.StaticProperty<&ENV::BundleVersion>("BundleVersion");
  r.StaticProperty<&ENV::BundleVersionCode>("BundleVersionCode");
  r.Function("GetAppMetaData", TextOfText<&ENV::GetAppMetaData>);
  r.Function("GetActivityMetaData", TextOfText<&ENV::GetActivityMetaData>);
  r.StaticProperty<&ENV::GetDownloadPath>("GetDownloadPath");
  r.Function("GetCountryCode", TextOfNothing<&ENV::GetCountryCode>);
  r.Function("GetLanguage", TextOfNothing<&ENV::GetLanguage>);
  r.StaticProperty<&ENV::DeviceId>("DeviceId");
  r.StaticProperty<&ENV::GetPhoneNum>("GetPhoneNum");
  r.StaticProperty<&ENV::WifiEnabled>("WifiEnabled");
  r.Function("GetBatteryLevel", GetBatteryLevel);
  r.Function("GetSystemAvailableMemory", GetSystemAvailableMemory);
  r.Function("GetMemoryInfo", GetMemoryInfo);
  r.Function("InstallAPK", InstallAPK);
  r.Function("CopyToClipboard", CopyToClipboard);
  r.Function("GetFileLength", IntOfPath<&ENV::GetFileLength, kGetFileLength>);
  r.Function("GetFileData", BytesOfPath<&ENV::GetFileData, kGetFileData>);
  r.Function("SetStreamAssetPath", SetStreamAssetPath);
  r.Function("GetStreamAssetLength", IntOfPath<&ENV::GetStreamAssetLength, kGetStreamAssetLength>);
  r.Function("LoadStreamAsset", BytesOfPath<&ENV::LoadStreamAsset, kLoadStreamAsset>);
  r.Function("GetPersistString", TextOfText<&ENV::GetPersistString>);
  r.Function("GetPersistInt", IntOfText<&ENV::GetPersistInt>);
  r.Function("GetPersistLong", OfText<int64_t, &ENV::GetPersistLong, script::PushInt64>);
  r.Function("GetPersistFloat", OfText<float, &ENV::GetPersistFloat, PushFloat>);
  r.Function("SetPersistString", SetPersist<std::string_view, &ENV::SetPersistString, script::CheckString>);
  r.Function("SetPersistInt", SetPersist<int32_t, &ENV::SetPersistInt, script::CheckInteger>);
  r.Function("SetPersistLong", SetPersist<int64_t, &ENV::SetPersistLong, script::CheckInt64>);
  r.Function("SetPersistFloat", SetPersist<float, &ENV::SetPersistFloat, CheckFloat>);
  r.StaticProperty<&ENV::DeviceInfo>("DeviceInfo");
  r.Function("IntPtrToUTF8String", IntPtrToUTF8String);
  r.EndStaticLib();
  r.EndModule();
}

}  // namespace orlith
