/*
 * Turns Lua calls into calls of SDK's static operations. A binding reads its arguments from stack
 * slot 1 upward, converts them, calls the operation and returns how many results it pushed, 0 for
 * none. RegisterSdk ties the bindings to their Lua names and sets up "CoreModule_SDK" first,
 * because "SDK" names it as its base. The bindings keep no state of their own: settings such as
 * shortTimeOut live in SDK itself.
 */
#include "host/lua/sdk_lua.h"

#include <optional>
#include <string>

#include "core/sdk.h"
#include "host/lua_sdk.h"
#include "host/lua_manager.h"
#include "platform/script/checks.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"

namespace orlith {
namespace {

constexpr const char* kClass = "SDK";
using Text = SDK::Text;

// No text becomes nil while a present but empty text stays a string, so scripts can tell the two
// apart.
void PushText(lua_State* L, const Text& text) {
  if (text) {
    script::PushString(L, *text);
  } else {
    lua_pushnil(L);
  }
}

int32_t Id(lua_State* L, int index) { return script::CheckInteger(L, index); }
// Copies the characters, so the result no longer depends on the Lua value staying on the stack.
std::string Str(lua_State* L, int index) { return std::string(script::CheckString(L, index)); }
Text OptStr(lua_State* L, int index) {
  auto s = script::CheckStringOrNil(L, index);
  return s ? Text(std::string(*s)) : std::nullopt;
}

// The optional last text of the "1 or 2" functions; other counts are no call.
Text ChoiceArg(lua_State* L, const char* name) {
  // Counts stack slots, not values: Login(7) and Login(7, nil) both end up without a text, the
  // first by the count and the second through OptStr, while Login() and Login(7, "a", "b") raise.
  int n = lua_gettop(L);
  if (n != 1 && n != 2) script::InvalidArguments(L, kClass, name);
  return n == 2 ? OptStr(L, 2) : std::nullopt;
}

// ---- CoreModule_SDK

int ModuleInit(lua_State* L) {
  script::CheckCount(L, 0);
  script::PushObject(L, CoreModule<SDK>::Init());
  return 1;
}
int GetInstance(lua_State* L) {
  script::PushObject(L, SDK::Instance());
  return 1;
}

// ---- SDK

int SdkInit(lua_State* L) {
  script::CheckCount(L, 1);
  SDK::SdkInit(script::CheckString(L, 1));
  return 0;
}
int GetAllSdk(lua_State* L) {
  script::CheckCount(L, 0);
  PushText(L, SDK::GetAllSdk());
  return 1;
}
int GetSdkId(lua_State* L) {
  script::CheckCount(L, 1);
  lua_pushinteger(L, SDK::GetSdkId(script::CheckString(L, 1)));
  return 1;
}
int GetPermissions(lua_State* L) {
  script::CheckCount(L, 0);
  PushText(L, SDK::GetPermissions());
  return 1;
}
int CheckPermission(lua_State* L) {
  script::CheckCount(L, 1);
  lua_pushboolean(L, SDK::CheckPermission(script::CheckString(L, 1)));
  return 1;
}
int RequestPermissions(lua_State* L) {
  script::CheckCount(L, 1);
  SDK::RequestPermissions(script::CheckString(L, 1));
  return 0;
}
int GetConfig(lua_State* L) {
  script::CheckCount(L, 1);
  PushText(L, SDK::GetConfig(Id(L, 1)));
  return 1;
}
int SetConfig(lua_State* L) {
  script::CheckCount(L, 2);
  // The id is read in a statement of its own because C++ leaves the order of evaluating call
  // arguments open; this way a call with two bad arguments reports the first one. Pay, Share,
  // Invite and Invoke do the same.
  int32_t id = Id(L, 1);
  lua_pushboolean(L, SDK::SetConfig(id, OptStr(L, 2)));
  return 1;
}
int GetChannel(lua_State* L) {
  // ChoiceArg has to run first, since it holds the count check. It also reads slot 2, so when both
  // arguments are wrong the second is the one reported.
  Text arg = ChoiceArg(L, "GetChannel");
  PushText(L, SDK::GetChannel(Id(L, 1), arg));
  return 1;
}
int Login(lua_State* L) {
  Text arg = ChoiceArg(L, "Login");
  lua_pushboolean(L, SDK::Login(Id(L, 1), arg));
  return 1;
}
int Logout(lua_State* L) {
  Text arg = ChoiceArg(L, "Logout");
  lua_pushboolean(L, SDK::Logout(Id(L, 1), arg));
  return 1;
}
int Pay(lua_State* L) {
  script::CheckCount(L, 2);
  int32_t id = Id(L, 1);
  lua_pushboolean(L, SDK::Pay(id, Str(L, 2)));
  return 1;
}
int ShowAccountCenter(lua_State* L) {
  Text arg = ChoiceArg(L, "ShowAccountCenter");
  lua_pushboolean(L, SDK::ShowAccountCenter(Id(L, 1), arg));
  return 1;
}
int ShowExitView(lua_State* L) {
  Text arg = ChoiceArg(L, "ShowExitView");
  lua_pushboolean(L, SDK::ShowExitView(Id(L, 1), arg));
  return 1;
}
// Gives scripts no result, so unlike Login or Pay there is no success flag to test.
int Share(lua_State* L) {
  script::CheckCount(L, 2);
  int32_t id = Id(L, 1);
  SDK::Share(id, script::CheckString(L, 2));
  return 0;
}
int Invite(lua_State* L) {
  script::CheckCount(L, 2);
  int32_t id = Id(L, 1);
  SDK::Invite(id, script::CheckString(L, 2));
  return 0;
}
// (sdkId, func), (sdkId, func, arg), or the engine's delayed call (object, method,
// delay in seconds).
int Invoke(lua_State* L) {
  int n = lua_gettop(L);
  if (n == 2) {
    int32_t id = Id(L, 1);
    PushText(L, SDK::Invoke(id, Str(L, 2)));
    return 1;
  }
  // lua_type looks at the real type, so a numeric string such as "3" does not count as a number
  // here. The order of the two tests decides when slots 1 and 3 are both numbers: (3, "f", 5) is
  // an SDK call with an argument, not a delayed call.
  if (n == 3 && lua_type(L, 1) == LUA_TNUMBER) {
    int32_t id = Id(L, 1);
    std::string func = Str(L, 2);
    PushText(L, SDK::Invoke(id, func, OptStr(L, 3)));
    return 1;
  }
  if (n == 3 && lua_type(L, 3) == LUA_TNUMBER) {
    SDK* self = script::CheckObject<SDK>(L, 1);
    // The delayed call runs on an instance, so a null object is turned into a type error before it
    // is used.
    if (!self) script::TypeError(L, 1, kClass);
    std::string method = Str(L, 2);
    // The qualified name is needed: the SDK operation called Invoke hides the engine's method of
    // the same name.
    self->engine::Behaviour::Invoke(method, static_cast<float>(script::CheckNumber(L, 3)));
    return 0;
  }
  // Reached for other counts and for three arguments with no number in slot 1 or 3. No return
  // follows, so InvalidArguments must not come back.
  script::InvalidArguments(L, kClass, "Invoke");
}

int GetShortTimeOut(lua_State* L) {
  lua_pushinteger(L, SDK::shortTimeOut);
  return 1;
}
int SetShortTimeOut(lua_State* L) {
  // A static property has no receiver, so the new value is in slot 1 and not in slot 2.
  SDK::shortTimeOut = script::CheckInteger(L, 1);
  return 0;
}
int GetIsEnabled(lua_State* L) {
  lua_pushboolean(L, SDK::isEnabled());
  return 1;
}
int SetIsEnabled(lua_State* L) {
  SDK::set_isEnabled(script::CheckBoolean(L, 1));
  return 0;
}
int GetStatus(lua_State* L) {
  lua_pushinteger(L, SDK::status());
  return 1;
}

}  // namespace

void RegisterSdk(lua_State* L) {
  script::Registrar r(L);
  r.BeginModule();
  r.BeginClass("CoreModule_SDK", nullptr, "Engine.Behaviour");
  r.Function<&ModuleInit>("Init");
  // Without a setter the property can only be read; "status" below is registered the same way.
  r.StaticProperty("Instance", GetInstance);
  r.Metamethod("__eq", LuaManager::op_Equality);
  r.Metamethod("__tostring", script::ObjectToString);
  r.EndClass();

  r.BeginClass<SDK>(kClass, "CoreModule_SDK");
  r.Function<&SdkInit>("SdkInit");
  r.Function<&GetAllSdk>("GetAllSdk");
  r.Function<&GetSdkId>("GetSdkId");
  r.Function<&GetPermissions>("GetPermissions");
  r.Function<&CheckPermission>("CheckPermission");
  r.Function<&RequestPermissions>("RequestPermissions");
  r.Function<&GetConfig>("GetConfig");
  r.Function<&SetConfig>("SetConfig");
  r.Function<&GetChannel>("GetChannel");
  r.Function<&Login>("Login");
  r.Function<&Logout>("Logout");
  r.Function<&Pay>("Pay");
  r.Function<&ShowAccountCenter>("ShowAccountCenter");
  r.Function<&ShowExitView>("ShowExitView");
  r.Function<&Share>("Share");
  r.Function<&Invite>("Invite");
  r.Function<&Invoke>("Invoke");
  // Registered again although the base class has it: Lua looks for a metamethod in the value's own
  // metatable and does not follow __index to a base.
  r.Metamethod("__eq", LuaManager::op_Equality);
  r.Metamethod("__tostring", script::ObjectToString);
  r.StaticProperty("shortTimeOut", GetShortTimeOut, SetShortTimeOut);
  r.StaticProperty("isEnabled", GetIsEnabled, SetIsEnabled);
  r.StaticProperty("status", GetStatus);
  // Adds to the class that is open at this moment, so it has to stay before EndClass.
  LuaSDK::Register(L);
  r.EndClass();
  r.EndModule();
}

}  // namespace orlith
