// components/core/lua_cmp.h
#pragma once
// LuaCmp: the scene component whose behaviour is a Lua table of the main state. A
// component binds at most one table, through a registry reference it owns and
// releases once (Dispose), and calls the table's functions by name: the name-only
// and list forms, and typed forms of up to five arguments with or without one
// result (Convert<T> per kind; value kinds are pushed as they are).
//
// Every call runs on the main state's own stack, whatever coroutine bound the table,
// under the traceback handler, and sets the stack back to its height on every path.
// A failing function leaves as script::ScriptError (message, traceback, the last
// native error as cause); a missing name, table or function is no error and makes no
// call. Nothing here raises a Lua error outside a protected call: field reads that
// may run script code and result reads are protected.
//
// The state is held as the host's LuaState and counts as gone once it is closed:
// a component of a closed state reads NoTable, its calls answer false, and Dispose
// does nothing. Main thread only.

#include <memory>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/callback.h"
#include "host/lua_srf.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/value.h"
#include "platform/script/any.h"
#include "platform/script/convert.h"
#include "platform/script/guard.h"
#include "platform/script/script_error.h"
#include "platform/script/state.h"
#include "platform/script/universe_lock.h"

namespace orlith {

class LuaAssetLoader;

namespace detail {
template <class T>
concept LuaPushable = requires(lua_State* L, const T& v) { script::Convert<script::Plain<T>>::Push(L, v); };

// Runs a result's checked read inside a protected call: (out pointer, value).
template <class R>
struct LuaResultReader {
  static int Run(lua_State* L) {
    *static_cast<R*>(lua_touserdata(L, 1)) = script::Convert<R>::Check(L, 2);
    return 0;
  }
};
}  // namespace detail

class LuaCmp : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(LuaCmp, engine::ScriptBehaviour)

 public:
  // The result slot of a typed call: cmp->CallFunction("HasMore", LuaCmp::Out(more), view).
  template <class R>
  struct Out {
    explicit Out(R& v) : value(v) {}
    R& value;
  };

  LuaCmp();
  ~LuaCmp() override;

  // Set in a scene file, else looked up on the same object when created.
  engine::Ref<LuaSrf> mSrf;
  // The component's LuaAssetLoader: set in a scene file, else looked up on the same
  // object when created; the asset functions make one on demand (EnsureAssetLoader).
  engine::Ref<engine::Component> mAssetLoader;
  // Registry reference of the bound table; 0 while unbound.
  int mTableRef = 0;
  // The state whose registry holds mTableRef; null while unbound.
  std::shared_ptr<script::LuaState> mLuaState;
  // Run by OnBindLua / OnDispose, in the order added, over a copy of the list;
  // handlers of destroyed targets are skipped.
  std::vector<Callback<void()>> onBindLua;
  std::vector<Callback<void()>> onDispose;

  bool NoTable() const { return mTableRef <= 0 || !mLuaState || !mLuaState->IsOpen(); }
  // The bound state's native handle, null when unbound.
  lua_State* CallState() const { return NoTable() ? nullptr : mLuaState->L(); }
  int tableRef() const { return mTableRef; }
  const std::shared_ptr<script::LuaState>& LuaState() const { return mLuaState; }

  // mAssetLoader when it is a live LuaAssetLoader, else null.
  LuaAssetLoader* assetLoader() const;
  // That loader, else the one on this object, else a new one there; stored in
  // mAssetLoader. Null only without a scene object.
  LuaAssetLoader* EnsureAssetLoader();

  // ---- calls of the table's functions: true when the function existed and ran
  bool CallFunction(std::string_view name);
  // Each value pushed by its run-time kind (PushAny); none pushes nil.
  bool CallFunction(std::string_view name, std::span<const engine::Value> args);
  template <class... A>
    requires(sizeof...(A) >= 1 && sizeof...(A) <= 5 && (detail::LuaPushable<A> && ...))
  bool CallFunction(std::string_view name, const A&... args);
  // With one result: set on success; the zero value when no call was made. A result of
  // the wrong kind (nil included) is a ScriptError with the type error.
  template <class R, class... A>
    requires(sizeof...(A) <= 5 && (detail::LuaPushable<A> && ...))
  bool CallFunction(std::string_view name, Out<R> result, const A&... args);
  template <class R>
  bool CallFunction(std::string_view name, Out<R> result, std::span<const engine::Value> args);

  // Releases the binding: the dispose hook (table, component), the reference, then
  // OnDispose. A failing hook still releases; its ScriptError leaves afterwards.
  void Dispose();
  // The reference and the state's native handle when bound, else 0 and null.
  bool CheckTable(int& tableRef, lua_State*& L) const;
  // Pushes the bound table onto L (a stack of the same state); false, nothing pushed,
  // when unbound.
  bool PushTable(lua_State* L) const;

  // Registers the script class "LuaCmp" in the open module.
  static void Register(lua_State* L);

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void ReleaseHeld() override;

 public:
  // After a bind completed; after the binding was released. The base runs the lists.
  virtual void OnBindLua();
  virtual void OnDispose();

 private:
  friend struct LuaCmpScript;

  // Steps shared by every call. Begin: nothing when no call is due (null returned,
  // stack untouched); else the table, the traceback handler and the function stand
  // at h+1..h+3 and the table is pushed again as the first argument.
  lua_State* BeginCall(std::string_view name, int& h) const;
  // Calls with the table and nargs arguments above h+3; ScriptError on failure.
  static void RunCall(lua_State* L, int h, int nargs, int nresults);
  template <class R>
  static void ReadResult(lua_State* L, int index, R& out);
  // The checked read of a result under protection (its type error as ScriptError).
  template <class R>
  static void ProtectedRead(lua_State* L, int index, R& out);
  [[noreturn]] static void ThrowReadError(lua_State* L);
  // Room for n arguments; ScriptError when the stack cannot grow.
  static void CheckStack(lua_State* L, int n);

  struct RestoreTop {
    lua_State* L;
    int top;
    ~RestoreTop() {
      if (L) lua_settop(L, top);
    }
  };
};

// ---------------------------------------------------------------------------

template <class... A>
  requires(sizeof...(A) >= 1 && sizeof...(A) <= 5 && (detail::LuaPushable<A> && ...))
bool LuaCmp::CallFunction(std::string_view name, const A&... args) {
  script::UniverseGuard universe(CallState());  // held until the stack is restored
  int h = 0;
  lua_State* L = BeginCall(name, h);
  if (!L) return false;
  RestoreTop restore{L, h};
  (script::Convert<script::Plain<A>>::Push(L, args), ...);
  RunCall(L, h, static_cast<int>(sizeof...(A)), 0);
  return true;
}

template <class R, class... A>
  requires(sizeof...(A) <= 5 && (detail::LuaPushable<A> && ...))
bool LuaCmp::CallFunction(std::string_view name, Out<R> result, const A&... args) {
  script::UniverseGuard universe(CallState());  // held until the stack is restored
  int h = 0;
  lua_State* L = BeginCall(name, h);
  if (!L) {
    result.value = R{};
    return false;
  }
  RestoreTop restore{L, h};
  (script::Convert<script::Plain<A>>::Push(L, args), ...);
  RunCall(L, h, static_cast<int>(sizeof...(A)), 1);
  ReadResult(L, h + 3, result.value);
  return true;
}

template <class R>
bool LuaCmp::CallFunction(std::string_view name, Out<R> result, std::span<const engine::Value> args) {
  script::UniverseGuard universe(CallState());  // held until the stack is restored
  int h = 0;
  lua_State* L = BeginCall(name, h);
  if (!L) {
    result.value = R{};
    return false;
  }
  RestoreTop restore{L, h};
  CheckStack(L, static_cast<int>(args.size()));
  for (const engine::Value& v : args) script::PushAny(L, v);
  RunCall(L, h, static_cast<int>(args.size()), 1);
  ReadResult(L, h + 3, result.value);
  return true;
}

template <class R>
void LuaCmp::ReadResult(lua_State* L, int index, R& out) {
  // Kinds whose check cannot fail once the kind test passed are read directly.
  if constexpr (std::is_same_v<R, bool>) {
    if (lua_type(L, index) == LUA_TBOOLEAN) [[likely]] {
      out = lua_toboolean(L, index) != 0;
      return;
    }
  } else if constexpr (std::is_arithmetic_v<R> || std::is_enum_v<R>) {
    if (script::Convert<R>::Is(L, index)) {
      out = script::Convert<R>::Check(L, index);
      return;
    }
  }
  ProtectedRead(L, index, out);
}

template <class R>
void LuaCmp::ProtectedRead(lua_State* L, int index, R& out) {
  R read{};
  lua_pushcfunction(L, script::Guarded<&detail::LuaResultReader<R>::Run>);
  lua_pushlightuserdata(L, &read);
  lua_pushvalue(L, index);
  if (lua_pcall(L, 2, 0, 0) != 0) ThrowReadError(L);
  out = std::move(read);
}

}  // namespace orlith
