#include "components/core/lua_cmp.h"

#include <exception>
#include <optional>
#include <string>

#include "components/core/lua_asset_loader.h"
#include "components/core/lua_cmp_hooks.h"
#include "host/lua_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/reflection.h"
#include "platform/script/checks.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"
#include "platform/script/stack.h"

namespace orlith {

ENGINE_DEFINE_TYPE(LuaCmp, "Orlith.LuaCmp", "Orlith.Components")

ENGINE_REFLECT(LuaCmp) {
  r.Field("mSrf", &LuaCmp::mSrf);
  r.Field("mAssetLoader", &LuaCmp::mAssetLoader);
  r.Method("Dispose", &LuaCmp::Dispose);
}

namespace {

// Lua's own bound on __index chains ("loop in gettable").
constexpr int kMaxIndexChain = 100;

// Stack room a call needs beyond its arguments: table, handler, function, table.
constexpr int kCallSlots = 4;

int GetTable(lua_State* L) {
  lua_gettable(L, 1);
  return 1;
}

// Sets the value at `key` (the field name) to t[key] for the table t on top, and the
// top back to `key`, honouring metatables. Chains of __index tables are walked with
// raw reads, as the VM walks them, so the usual case runs no script code and cannot
// raise; a handler that is no table is left to a protected read.
void ReadField(lua_State* L, int key) {
  auto finish = [&] {  // the value on top
    lua_replace(L, key);
    lua_settop(L, key);
  };
  for (int i = 0; i < kMaxIndexChain; ++i) {
    lua_pushvalue(L, key);
    lua_rawget(L, -2);  // t, v
    if (!lua_isnil(L, -1)) return finish();
    lua_settop(L, -2);
    if (!lua_getmetatable(L, -1)) {  // t, mt
      lua_pushnil(L);
      return finish();
    }
    lua_pushliteral(L, "__index");
    lua_rawget(L, -2);  // t, mt, handler
    if (lua_isnil(L, -1)) return finish();
    if (!lua_istable(L, -1)) {
      lua_settop(L, -3);  // t
      break;
    }
    lua_replace(L, -3);  // handler, mt
    lua_settop(L, -2);   // the next table
  }
  script::PushTraceback(L);  // t, handler
  const int handler = lua_gettop(L);
  lua_pushcfunction(L, &GetTable);
  lua_pushvalue(L, handler - 1);
  lua_pushvalue(L, key);
  if (lua_pcall(L, 2, 1, handler) != 0) {
    std::string text = script::ErrorText(L);
    throw script::ScriptError(text, script::TakeLastNativeError(L));
  }
  finish();
}

}  // namespace

LuaCmp::LuaCmp() = default;
LuaCmp::~LuaCmp() = default;

// ---------------------------------------------------------------------------
// Calls

lua_State* LuaCmp::BeginCall(std::string_view name, int& h) const {
  if (name.empty() || NoTable()) return nullptr;
  lua_State* L = mLuaState->L();
  h = lua_gettop(L);
  if (!lua_checkstack(L, kCallSlots + 5)) throw script::ScriptError("LuaCmp.CallFunction: the Lua stack cannot grow");
  RestoreTop restore{L, h};
  lua_rawgeti(L, LUA_REGISTRYINDEX, mTableRef);  // h+1
  script::PushTraceback(L);                      // h+2
  lua_pushlstring(L, name.data(), name.size());
  lua_rawget(L, h + 1);  // h+3: the table's own field, read without metamethods
  int type = lua_type(L, h + 3);
  if (type == LUA_TNIL) {  // maybe inherited: the full read
    lua_settop(L, h + 2);
    lua_pushlstring(L, name.data(), name.size());
    lua_pushvalue(L, h + 1);
    ReadField(L, h + 3);
    type = lua_type(L, h + 3);
  }
  if (type != LUA_TFUNCTION) return nullptr;  // a callable table counts as none
  lua_pushvalue(L, h + 1);
  restore.L = nullptr;
  return L;
}

void LuaCmp::RunCall(lua_State* L, int h, int nargs, int nresults) {
  if (lua_pcall(L, nargs + 1, nresults, h + 2) != 0) [[unlikely]] {
    std::string text = script::ErrorText(L);
    throw script::ScriptError(text, script::TakeLastNativeError(L));
  }
}

void LuaCmp::ThrowReadError(lua_State* L) {
  std::string text = script::ErrorText(L);
  throw script::ScriptError(text, script::TakeLastNativeError(L));
}

void LuaCmp::CheckStack(lua_State* L, int n) {
  if (!lua_checkstack(L, n + kCallSlots)) throw script::ScriptError("LuaCmp.CallFunction: the Lua stack cannot grow");
}

bool LuaCmp::CallFunction(std::string_view name) {
  script::UniverseGuard universe(CallState());  // held until the stack is restored
  int h = 0;
  lua_State* L = BeginCall(name, h);
  if (!L) return false;
  RestoreTop restore{L, h};
  RunCall(L, h, 0, 0);
  return true;
}

bool LuaCmp::CallFunction(std::string_view name, std::span<const engine::Value> args) {
  script::UniverseGuard universe(CallState());  // held until the stack is restored
  int h = 0;
  lua_State* L = BeginCall(name, h);
  if (!L) return false;
  RestoreTop restore{L, h};
  CheckStack(L, static_cast<int>(args.size()));
  for (const engine::Value& v : args) script::PushAny(L, v);
  RunCall(L, h, static_cast<int>(args.size()), 0);
  return true;
}

// ---------------------------------------------------------------------------
// Binding

bool LuaCmp::CheckTable(int& tableRef, lua_State*& L) const {
  if (NoTable()) {
    tableRef = 0;
    L = nullptr;
    return false;
  }
  tableRef = mTableRef;
  L = mLuaState->L();
  return true;
}

bool LuaCmp::PushTable(lua_State* L) const {
  if (mTableRef <= 0 || !mLuaState || !mLuaState->IsOpen()) return false;
  lua_rawgeti(L, LUA_REGISTRYINDEX, mTableRef);
  return true;
}

void LuaCmp::Dispose() {
  if (!mLuaState || !mLuaState->IsOpen()) return;
  engine::Ref<LuaCmp> keep(this);  // the hook may destroy the component
  std::shared_ptr<script::LuaState> state = mLuaState;
  lua_State* L = state->L();
  script::UniverseGuard universe(L);
  if (mTableRef > 0) {
    const int h = lua_gettop(L);
    script::PushTraceback(L);
    if (PushLuaCmpHook(L, LuaCmpHook::Dispose)) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, mTableRef);
      script::PushObject(L, this);
      std::optional<script::ScriptError> error;
      if (lua_pcall(L, 2, 0, h + 1) != 0) {
        std::string text = script::ErrorText(L);
        error.emplace(text, script::TakeLastNativeError(L));
      }
      lua_settop(L, h);
      // The hook may have bound or released meanwhile: release what stands now.
      if (mTableRef > 0 && state->IsOpen()) luaL_unref(L, LUA_REGISTRYINDEX, mTableRef);
      mLuaState.reset();
      mTableRef = 0;
      OnDispose();
      if (error) throw *error;
      return;
    }
    lua_settop(L, h);
    luaL_unref(L, LUA_REGISTRYINDEX, mTableRef);
  }
  mTableRef = 0;
  mLuaState.reset();
  OnDispose();
}

namespace {
void RunList(const std::vector<Callback<void()>>& list) {
  if (list.empty()) return;
  const std::vector<Callback<void()>> copy = list;  // a handler may change the list
  for (const Callback<void()>& handler : copy) {
    if (handler && !handler.TargetDestroyed()) handler();
  }
}
}  // namespace

void LuaCmp::OnBindLua() { RunList(onBindLua); }
void LuaCmp::OnDispose() { RunList(onDispose); }

// ---------------------------------------------------------------------------
// Life cycle

void LuaCmp::Awake() {
  if (!mSrf.Live() && gameObject()) mSrf = gameObject()->GetComponent<LuaSrf>();
  if (!mAssetLoader.Live() && gameObject()) mAssetLoader = gameObject()->GetComponent<LuaAssetLoader>();
}

LuaAssetLoader* LuaCmp::assetLoader() const { return dynamic_cast<LuaAssetLoader*>(mAssetLoader.Get()); }

LuaAssetLoader* LuaCmp::EnsureAssetLoader() {
  if (LuaAssetLoader* l = assetLoader()) return l;
  engine::GameObject* go = gameObject();
  if (!go) return nullptr;
  engine::Ref<LuaAssetLoader> l = go->GetComponent<LuaAssetLoader>();
  if (!l.Live()) l = go->AddComponent<LuaAssetLoader>();
  mAssetLoader = l;
  return l.Get();
}

void LuaCmp::Start() { CallFunction("Start"); }
void LuaCmp::OnEnable() { CallFunction("OnEnable"); }
void LuaCmp::OnDisable() { CallFunction("OnDisable"); }

void LuaCmp::OnDestroy() {
  onBindLua.clear();
  // Let go of the loader on every way out: its `lua` points back here, and the two
  // handles would keep each other after both are gone.
  struct Release {
    LuaCmp* cmp;
    ~Release() { cmp->mAssetLoader = nullptr; }
  } release{this};
  Dispose();
}

void LuaCmp::ReleaseHeld() {
  // The lists pin their handlers' objects, which may hold this one back.
  onBindLua.clear();
  onDispose.clear();
  mSrf = nullptr;
  mAssetLoader = nullptr;
  engine::ScriptBehaviour::ReleaseHeld();
}

}  // namespace orlith
