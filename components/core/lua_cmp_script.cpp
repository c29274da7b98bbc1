// The script side of LuaCmp: the class "LuaCmp", "LuaCmp.Init" (the four hooks) and
// the variable "luaTable" with its binding protocol.

#include <stdexcept>
#include <string>

#include "components/core/lua_cmp.h"
#include "components/core/lua_cmp_hooks.h"
#include "components/core/lua_cmp_members.h"
#include "host/lua_manager.h"
#include "platform/engine/log.h"
#include "platform/script/checks.h"
#include "platform/script/guard.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"
#include "platform/script/script_error.h"
#include "platform/script/stack.h"

namespace orlith {

namespace {

constexpr std::string_view kInit =
    "LuaCmp.Init(LuaFunction onLuaCmpBind, LuaFunction onLuaCmpDispose, LuaFunction onLuaCmpLoad, LuaFunction luaIs)";
constexpr std::string_view kSet = "LuaCmp.set_luaTable(LuaCmp cmp, LuaTable table = nil)";

[[noreturn]] void Raise(lua_State* L, std::string_view head, std::string_view tail) {
  script::RaiseError(L, std::string(head) + std::string(tail));
}

// The open main state when L is one of its stacks, else null.
std::shared_ptr<script::LuaState> MainOf(lua_State* L) {
  // A closed state counts as none even while its object still exists. The result is shared, so
  // SetLuaTable can store it in the component and keep the state object alive.
  std::shared_ptr<script::LuaState> main = LuaManager::mainState();
  if (!main || !main->IsOpen() || script::LuaState::From(L) != main.get()) return nullptr;
  return main;
}

// CheckObject raises for an object of another class, while nil or a destroyed component comes back
// null and throws here under the member's name, as in "LuaCmp.get_luaTable: the component is nil
// or destroyed".
LuaCmp* CheckCmp(lua_State* L, std::string_view member) {
  LuaCmp* cmp = script::CheckObject<LuaCmp>(L, 1);
  if (!cmp) throw std::invalid_argument("LuaCmp." + std::string(member) + ": the component is nil or destroyed");
  return cmp;
}

}  // namespace

struct LuaCmpScript {
  static int Init(lua_State* L) {
    if (lua_gettop(L) != 4) Raise(L, kInit, " requires 4 params");
    if (!MainOf(L)) Raise(L, kInit, ", the State was Disposed");
    static constexpr LuaCmpHook kOrder[] = {LuaCmpHook::Bind, LuaCmpHook::Dispose, LuaCmpHook::Load, LuaCmpHook::Is};
    for (int i = 1; i <= 4; ++i) {
      if (!lua_isnil(L, i) && !lua_isfunction(L, i)) {
        Raise(L, kInit, " arg " + std::to_string(i) + " must be a LuaFunction or nil");
      }
      // Argument i goes to kOrder[i - 1], so argument 3 sets Load; a nil clears what an earlier
      // Init stored.
      SetLuaCmpHook(L, kOrder[i - 1], i);
      // The hook is stored through this same stack; an extra or missing value would make the next
      // index read the wrong argument.
      if (lua_gettop(L) != 4) Raise(L, kInit, ", top exception");
    }
    return 0;
  }

  static int GetLuaTable(lua_State* L) {
    if (lua_gettop(L) != 1) script::InvalidArguments(L, "LuaCmp", "get_luaTable");
    LuaCmp* cmp = CheckCmp(L, "get_luaTable");
    if (!cmp->PushTable(L)) lua_pushnil(L);
    return 1;
  }

  static int SetLuaTable(lua_State* L) {
    if (lua_gettop(L) != 2) script::InvalidArguments(L, "LuaCmp", "set_luaTable");
    LuaCmp* cmp = CheckCmp(L, "set_luaTable");
    engine::Ref<LuaCmp> keep(cmp);  // the hooks may destroy it; its memory stays
    if (lua_isnil(L, 2)) {
      cmp->Dispose();
      return 0;
    }
    if (!lua_istable(L, 2)) Raise(L, kSet, ", the arg 2 must be LuaTable or nil");
    std::shared_ptr<script::LuaState> main = MainOf(L);
    if (!main) Raise(L, kSet, ", the State was Disposed");
    auto checkTop = [&] {
      if (lua_gettop(L) != 2) Raise(L, kSet, ", top exception");
    };
    // Setting the table already bound changes nothing and runs no hook. With a different table the
    // old binding stays for now and is disposed further down, after the Bind hook if there is one.
    if (IsBound(cmp)) {
      if (IsBoundTo(L, cmp)) return 0;
      checkTop();
    }
    if (!HasLuaCmpHook(L, LuaCmpHook::Bind)) {
      cmp->Dispose();
      checkTop();
    } else {
      script::PushTraceback(L);  // 3
      // The hook sits at 4 with the table and the component above it; lua_pcall consumes those
      // three and uses the traceback at 3 as its error handler.
      PushLuaCmpHook(L, LuaCmpHook::Bind);
      lua_pushvalue(L, 2);
      script::PushObject(L, cmp);
      if (lua_pcall(L, 2, 0, 3) != 0) {
        // Read before lua_settop drops the error value. A failing hook is logged instead of raised
        // to the script that set the table, and the binding below is skipped.
        std::string text = script::ErrorText(L);
        lua_settop(L, 2);
        engine::Log::Exception(script::ScriptError(text, script::TakeLastNativeError(L)));
        return 0;
      }
      lua_settop(L, 2);
      if (!keep.Live()) return 0;  // destroyed by the hook: nothing to bind
      // Still bound after the hook means one of two things: this table was bound meanwhile, so
      // OnBindLua is all that remains, or another table is attached and must be disposed before
      // its reference is overwritten.
      if (IsBound(cmp)) {
        if (IsBoundTo(L, cmp)) {
          cmp->OnBindLua();
          return 0;
        }
        cmp->Dispose();
        checkTop();
      }
    }
    lua_pushvalue(L, 2);
    // luaL_ref pops the copy and keeps the table from being collected. The number has meaning only
    // in its own state, so mLuaState and mTableRef are set as a pair.
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    cmp->mLuaState = std::move(main);
    cmp->mTableRef = ref;
    return 0;
  }

  // luaL_ref numbers a table above 0, so 0 and negative values mean no table; a reference into a
  // closed state counts as unbound too.
  static bool IsBound(const LuaCmp* cmp) { return cmp->mTableRef > 0 && cmp->mLuaState && cmp->mLuaState->IsOpen(); }
  // Whether the bound table is the value at 2 (raw identity).
  static bool IsBoundTo(lua_State* L, const LuaCmp* cmp) {
    if (!cmp->PushTable(L)) return false;
    bool same = lua_rawequal(L, -1, 2) != 0;
    lua_settop(L, -2);
    return same;
  }
};

void LuaCmp::Register(lua_State* L) {
  script::Registrar r(L);
  r.BeginClass<LuaCmp>("LuaCmp");
  r.Metamethod("__eq", &LuaManager::op_Equality);
  r.Metamethod("__tostring", &script::ObjectToString);
  r.Function("Init", &LuaCmpScript::Init);
  r.Function("GetSrf", &LuaCmpMembers::GetSrf);
  r.Function("LoadAssetAsync", &LuaCmpMembers::LoadAssetAsync);
  r.Function("LoadAsset", &LuaCmpMembers::LoadAsset);
  r.Function("GetAsset", &LuaCmpMembers::GetAsset);
  r.Function("DisposeAsset", &LuaCmpMembers::DisposeAsset);
  r.Property("luaTable", &LuaCmpScript::GetLuaTable, &LuaCmpScript::SetLuaTable);
  r.Property("srf", &LuaCmpMembers::GetSrf);
  r.Property("assetLoader", &LuaCmpMembers::GetAssetLoader);
  r.Property("onAssetLoad", &LuaCmpMembers::GetOnAssetLoad, &LuaCmpMembers::SetOnAssetLoad);
  r.EndClass();
}

}  // namespace orlith
