/*
 * Carries engine rectangles into Lua and back through two functions written in Lua. Register makes
 * sure a global "Rect" exists, keeps Rect.New and Rect.Get in the registry and then gives the
 * binding layer hooks built on them. PushRect calls the kept constructor and ToRectValue the kept
 * reader, so scripts that later replace Rect.New or Rect.Get do not change these conversions.
 */
#include "host/lua/value_type_extend.h"

#include <string>
#include <string_view>

#include "platform/engine/log.h"
#include "platform/script/checks.h"
#include "platform/script/script_error.h"
#include "platform/script/stack.h"
#include "platform/script/state.h"
#include "platform/script/value_types.h"

namespace orlith {

namespace {

// Registry keys of the state's two rectangle functions.
char kNewRectKey;
char kGetRectKey;

// The key's address is the registry index, so one key serves several states, each with its own
// registry. Pushes nil when nothing was kept.
void PushKept(lua_State* L, char* key) {
  lua_pushlightuserdata(L, key);
  lua_rawget(L, LUA_REGISTRYINDEX);
}

bool Keep(script::LuaState& state, lua_State* L, const char* path, char* key) {
  script::LuaFunctionPtr f = state.GetFunction(path);  // logs a miss
  if (!f) return false;
  lua_pushlightuserdata(L, key);
  f->Push(L);
  lua_rawset(L, LUA_REGISTRYINDEX);
  // Releases only the wrapper; the registry entry now keeps the function alive.
  f->Dispose();
  return true;
}

bool HasGlobal(lua_State* L, const char* name) {
  lua_getglobal(L, name);
  bool present = !lua_isnil(L, -1);
  lua_pop(L, 1);
  return present;
}

// The scripts' rectangle module, when they have not defined "Rect" yet: required
// through the current loader; a module that only returns its table becomes the
// global. False when there is no "Rect" after all: scripts that ship none get one
// warning, a module that fails to load one error.
bool RequireRectModule(script::LuaState& state, lua_State* L) {
  if (HasGlobal(L, "Rect")) return true;
  try {
    state.Require("Rect");
  } catch (const script::ScriptError& e) {
    // Tells a missing module from a broken one by the message. If "Rect" exists but requires an
    // absent "Foo", the text names 'Foo' and the case is logged as an error.
    if (std::string_view(e.Message()).find("module 'Rect' not found") != std::string_view::npos) {
      engine::Log::Warning(
          "LuaValueTypeExtend.Register: the scripts have no rectangle module \"Rect\": rectangles push as nil "
          "(docs/engine-bindings.md says how to provide it)");
    } else {
      engine::Log::Error(std::string("LuaValueTypeExtend.Register: the rectangle module did not load: ") + e.what());
    }
    // Looks again even after a failure, since the module may have set the global before it raised.
    return HasGlobal(L, "Rect");
  }
  if (HasGlobal(L, "Rect")) return true;
  // require stores what a module returns in package.loaded, so a module that sets no global is
  // found there.
  lua_getglobal(L, "package");
  if (lua_istable(L, -1)) {
    lua_getfield(L, -1, "loaded");
    if (lua_istable(L, -1)) {
      lua_getfield(L, -1, "Rect");
      if (lua_istable(L, -1)) {
        // lua_setglobal pops the table just as the other branch pops its value, so the two pops
        // further down fit both ways.
        lua_setglobal(L, "Rect");
      } else {
        lua_pop(L, 1);
      }
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  if (HasGlobal(L, "Rect")) return true;
  engine::Log::Error("LuaValueTypeExtend.Register: the rectangle module \"Rect\" made no table \"Rect\"");
  return false;
}

}  // namespace

void LuaValueTypeExtend::Register(lua_State* L) {
  script::LuaState* state = script::LuaState::From(L);
  if (!state) {
    engine::Log::Error("LuaValueTypeExtend.Register: not a main Lua state");
    return;
  }
  if (!RequireRectModule(*state, L)) return;
  bool kept = Keep(*state, L, "Rect.New", &kNewRectKey);
  // Keep stands left of && so that it runs even when the first lookup failed, and both misses get
  // logged.
  kept = Keep(*state, L, "Rect.Get", &kGetRectKey) && kept;
  if (!kept) return;
  script::ValueTypeHooks<engine::Rect> hooks;
  hooks.push = [](lua_State* s, const engine::Rect& r) { PushRect(s, r); };
  hooks.check = CheckRectValue;
  hooks.to = ToRectValue;
  hooks.isType = CheckRectType;
  hooks.isNullOrType = CheckNullRectType;
  // The generic read of code 13 is ToRectTable: the layer derives it from `to`.
  script::InstallValueType<engine::Rect>(L, script::ValueTypeCode::Rect, "Rect", hooks);
}

void LuaValueTypeExtend::PushRect(lua_State* L, const engine::Rect& rect) {
  PushKept(L, &kNewRectKey);
  lua_pushnumber(L, rect.x);
  lua_pushnumber(L, rect.y);
  lua_pushnumber(L, rect.width);
  lua_pushnumber(L, rect.height);
  // Success and failure both leave one value in place of the function and its four arguments, so
  // the stack height is the same for callers.
  if (lua_pcall(L, 4, 1, 0) != 0) engine::Log::Error("Rect.New failed: " + script::ErrorText(L));
}

void LuaValueTypeExtend::PushRect(lua_State* L, const engine::Value& value) {
  if (auto rect = value.To<engine::Rect>()) return PushRect(L, *rect);
  engine::Log::Error("LuaValueTypeExtend.PushRect: a " + std::string(engine::ToString(value.code())) +
                     " value is no rectangle; pushed nil");
  lua_pushnil(L);
}

void LuaValueTypeExtend::GetPackRect(lua_State* L) { PushKept(L, &kNewRectKey); }

engine::Rect LuaValueTypeExtend::ToRectValue(lua_State* L, int pos) {
  // Must come before the push: afterwards -1 would mean the Rect.Get function and not the
  // rectangle.
  pos = script::AbsIndex(L, pos);
  PushKept(L, &kGetRectKey);
  lua_pushvalue(L, pos);
  // Asks for exactly four results. Lua fills missing ones with nil, which lua_tonumber reads as 0:
  // a Rect.Get that returns just 1, 2 gives x 1, y 2 and no width or height.
  lua_call(L, 1, 4);
  engine::Rect r(static_cast<float>(lua_tonumber(L, -4)), static_cast<float>(lua_tonumber(L, -3)),
                 static_cast<float>(lua_tonumber(L, -2)), static_cast<float>(lua_tonumber(L, -1)));
  lua_pop(L, 4);
  return r;
}

engine::Rect LuaValueTypeExtend::CheckRectValue(lua_State* L, int pos) {
  // Tested before Rect.Get is called, so the script function is not handed a value of another type
  // here.
  if (!CheckRectType(L, pos)) script::TypeError(L, pos, "Rect");
  return ToRectValue(L, pos);
}

bool LuaValueTypeExtend::CheckRectType(lua_State* L, int pos) {
  return script::ValueTypeOf(L, pos) == script::ValueTypeCode::Rect;
}

bool LuaValueTypeExtend::CheckNullRectType(lua_State* L, int pos) {
  int t = lua_type(L, pos);
  return t == LUA_TNIL || (t == LUA_TTABLE && CheckRectType(L, pos));
}

engine::Value LuaValueTypeExtend::ToRectTable(lua_State* L, int pos) { return engine::Value(ToRectValue(L, pos)); }

}  // namespace orlith
