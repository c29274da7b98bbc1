// The script class "Win": "Open" and "Close" by name (a string first) or on a
// window, "CreateWin" from a template, "Get", "CloseAll", "State" and "IsOpen", and
// the class-wide "onEvent": one Lua function told the hooks of plain windows as
// (window, hook name, argument).

#include <string>
#include <string_view>

#include "platform/engine/game_object.h"
#include "platform/script/any.h"
#include "platform/script/checks.h"
#include "platform/script/delegate.h"
#include "platform/script/objects.h"
#include "platform/script/reference.h"
#include "platform/script/registrar.h"
#include "ui/win/win.h"

namespace orlith {

namespace {

constexpr std::string_view kClass = "Win";

// The event sink made from a script function; the getter finds the function again.
struct LuaEvents {
  script::LuaFunctionPtr function;
  void operator()(Win* win, std::string_view hook, const engine::Value& arg) const {
    if (!function || !function->IsAlive()) return;  // the state is gone
    const script::Delegate<void(Win*, std::string, engine::Value)> call(function);
    call(win, std::string(hook), arg);
  }
};

Win* Self(lua_State* L, std::string_view member) {
  Win* self = lua_gettop(L) >= 1 ? script::CheckObject<Win>(L, 1) : nullptr;
  if (!self) script::InvalidArguments(L, kClass, member);
  return self;
}

// The optional argument at `index`: none when absent.
engine::Value ArgAt(lua_State* L, int index) {
  return lua_gettop(L) >= index ? script::Convert<engine::Value>::Check(L, index) : engine::Value();
}

// Open(name[, arg]) or window:Open([arg]).
int LuaOpen(lua_State* L) {
  const int top = lua_gettop(L);
  if (top < 1 || top > 2) script::InvalidArguments(L, kClass, "Open");
  if (lua_type(L, 1) == LUA_TSTRING) {
    const std::string name(script::CheckString(L, 1));
    Win::Open(name, ArgAt(L, 2));
  } else {
    Self(L, "Open")->Open(ArgAt(L, 2));
  }
  return 0;
}

// Close(name) or window:Close().
int LuaClose(lua_State* L) {
  script::CheckArgs(L, 1, kClass, "Close");
  if (lua_type(L, 1) == LUA_TSTRING) {
    Win::Close(script::CheckString(L, 1));
  } else {
    Self(L, "Close")->Close();
  }
  return 0;
}

// CreateWin(name, template[, arg]): the template's copy registered under the name
// and opened, as a load by name does once the asset is there.
int LuaCreateWin(lua_State* L) {
  const int top = lua_gettop(L);
  if (top < 2 || top > 3) script::InvalidArguments(L, kClass, "CreateWin");
  const std::string name(script::CheckString(L, 1));
  auto* prefab = lua_isnil(L, 2) ? nullptr : script::CheckObject<engine::GameObject>(L, 2);
  Win::CreateWin(name, ArgAt(L, 3), prefab);
  return 0;
}

// Get(name[, includeClosed]) → the window or nil.
int LuaGet(lua_State* L) {
  const int top = lua_gettop(L);
  if (top < 1 || top > 2) script::InvalidArguments(L, kClass, "Get");
  const std::string_view name = script::CheckString(L, 1);
  const bool includeClosed = top == 2 && script::CheckBoolean(L, 2);
  script::PushObject(L, Win::Get(name, includeClosed));
  return 1;
}

int LuaCloseAll(lua_State* L) {
  script::CheckArgs(L, 0, kClass, "CloseAll");
  Win::CloseAll();
  return 0;
}

int GetState(lua_State* L) {
  lua_pushinteger(L, static_cast<int32_t>(Self(L, "get_State")->State()));
  return 1;
}

int GetIsOpen(lua_State* L) {
  lua_pushboolean(L, Self(L, "get_IsOpen")->IsOpen());
  return 1;
}

int GetOnEvent(lua_State* L) {
  const LuaEvents* events = Win::GetEventSink().target<LuaEvents>();
  if (events && events->function) {
    events->function->Push(L);
  } else {
    lua_pushnil(L);
  }
  return 1;
}

// A function replaces the handler (the old one let go), nil clears it.
int SetOnEvent(lua_State* L) {
  const int value = lua_gettop(L);
  if (value < 1) script::InvalidArguments(L, kClass, "set_onEvent");
  if (!lua_isnil(L, value) && !lua_isfunction(L, value)) script::TypeError(L, value, "function");
  if (const LuaEvents* old = Win::GetEventSink().target<LuaEvents>(); old && old->function) old->function->Dispose();
  if (lua_isnil(L, value)) {
    Win::SetEventSink(nullptr);
  } else {
    Win::SetEventSink(LuaEvents{script::ToLuaFunction(L, value)});
  }
  return 0;
}

}  // namespace

void Win::Register(lua_State* L) {
  script::Registrar r(L);
  r.BeginClass<Win>("Win");
  r.Metamethod("__eq", &script::ObjectEquals);
  r.Metamethod("__tostring", &script::ObjectToString);
  r.Function("Open", &LuaOpen);
  r.Function("Close", &LuaClose);
  r.Function("CreateWin", &LuaCreateWin);
  r.Function("Get", &LuaGet);
  r.Function("CloseAll", &LuaCloseAll);
  r.Property("State", &GetState);
  r.Property("IsOpen", &GetIsOpen);
  r.StaticProperty("onEvent", &GetOnEvent, &SetOnEvent);
  r.EndClass();
}

}  // namespace orlith
