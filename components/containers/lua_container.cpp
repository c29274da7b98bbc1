/*
 * Loads a component's Lua script through a hook kept on the Lua side, and calls Lua functions at
 * once or after a delay. Awake, native callers and the script function Load all end in the
 * three-argument Load, which passes this object, the script name and optional text to the hook in
 * a protected call. Invoke moves a function and its arguments into a HeldCall, which a coroutine
 * owns while a delay runs. Both paths take the universe guard before they touch the Lua stack.
 */
#include "components/containers/lua_container.h"

#include <stdexcept>
#include <utility>

#include "components/core/lua_cmp_hooks.h"
#include "host/lua_manager.h"
#include "platform/engine/log.h"
#include "platform/engine/reflection.h"
#include "platform/engine/routine.h"
#include "platform/script/checks.h"
#include "platform/script/guard.h"
#include "platform/script/universe_lock.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"
#include "platform/script/script_error.h"
#include "platform/script/stack.h"

namespace orlith {

ENGINE_DEFINE_TYPE(LuaContainer, "Orlith.LuaContainer", "Orlith.Components")
ENGINE_DEFINE_TYPE(LuaScene, "Orlith.LuaScene", "Orlith.Components")

ENGINE_REFLECT(LuaContainer) {
  r.Field("mScriptName", &LuaContainer::mScriptName);
  r.Field("mScript", &LuaContainer::mScript);
  // Load is overloaded; the cast picks the form without arguments, as the bare name would be
  // ambiguous.
  r.Method("Load", static_cast<void (LuaContainer::*)()>(&LuaContainer::Load));
}

ENGINE_REFLECT(LuaScene) {}

namespace {

// A function handle with its arguments, dropped (one hold each) when the owner goes.
struct HeldCall {
  script::LuaFunctionPtr function;
  std::vector<script::Any> args;

  HeldCall(script::LuaFunctionPtr f, std::vector<script::Any> a) : function(std::move(f)), args(std::move(a)) {}
  // A moved-from call must end up with a null function and no arguments, or its destructor would
  // give up the same holds a second time. Copying is deleted for the same reason.
  HeldCall(HeldCall&& o) noexcept = default;
  HeldCall(const HeldCall&) = delete;
  ~HeldCall() {
    if (function) function->Dispose();
    for (script::Any& a : args) {
      if (a.table) a.table->Dispose();
      if (a.function) a.function->Dispose();
    }
  }

  void Call() const {
    script::UniverseGuard universe(function->L());
    function->BeginPCall();
    lua_State* L = function->L();
    // Lua does not grow its stack on a push, so room for all arguments is requested first. If that
    // fails, the call already begun is ended before the throw.
    if (!lua_checkstack(L, static_cast<int>(args.size()))) {
      function->EndPCall();
      throw script::ScriptError("LuaContainer.Invoke: the Lua stack cannot grow");
    }
    for (const script::Any& a : args) script::PushAny(L, a);
    function->PCall();
    function->EndPCall();
  }
};

// The frame owns the call: stopping the routine destroys the frame and drops it.
engine::Routine DelayedCall(HeldCall call, float delay) {
  co_await engine::WaitForSeconds(delay);
  // The function may have died during the wait. The call is then skipped, and the frame still
  // drops its holds as it ends.
  if (call.function->IsAlive()) call.Call();
}

}  // namespace

void LuaContainer::Awake() {
  LuaCmp::Awake();
  if (NoTable()) Load(LuaManager::mainState(), mScriptName, mScript);
}

// Does nothing once a table is bound, so repeating it is harmless. The overload below has no such
// test and runs the hook each time it gets a name.
void LuaContainer::Load() {
  if (NoTable()) Load(LuaManager::mainState(), mScriptName, mScript);
}

// An empty name returns silently, while a closed state or an absent hook is logged. None of these
// cases throws or changes the stored name.
void LuaContainer::Load(const std::shared_ptr<script::LuaState>& state, std::string_view scriptName,
                        std::optional<std::string_view> script) {
  if (scriptName.empty()) return;
  if (!state || !state->IsOpen()) {
    engine::Log::Error("LuaContainer.Load(string scriptName, string script = null), the LuaMain.mainState not ready");
    return;
  }
  lua_State* L = state->L();
  script::UniverseGuard universe(L);
  if (!HasLuaCmpHook(L, LuaCmpHook::Load)) {
    engine::Log::Error("LuaContainer.Load(string scriptName, string script = null).onLuaCmpLoad not set");
    return;
  }
  // The hook runs script code that may destroy this container, and mScriptName is still written
  // afterwards.
  engine::Ref<LuaContainer> keep(this);
  const std::string name(scriptName);  // the hook may change what scriptName views
  // Puts the stack height back on every way out, including the error message a failed call leaves.
  // It is declared after the guard, so it is destroyed first, while the guard is still held.
  struct Restore {
    lua_State* L;
    int top;
    ~Restore() { lua_settop(L, top); }
  } restore{L, lua_gettop(L)};
  PushLuaCmpHook(L, LuaCmpHook::Load);
  script::PushObject(L, this);
  script::PushString(L, name);
  // Empty text counts as none, so the hook has only nil to test for.
  if (script && !script->empty()) {
    script::PushString(L, *script);
  } else {
    lua_pushnil(L);
  }
  if (lua_pcall(L, 3, 0, 0) != 0) {
    std::string text = script::ErrorText(L);
    engine::Log::Exception(script::ScriptError(text, script::TakeLastNativeError(L)));
    return;
  }
  // Reached only when the hook succeeded; after a failed load the earlier name stays.
  mScriptName = name;
}

// A delay of 0 or less runs the function before this returns; 0.5 starts a routine instead. The
// HeldCall is built before that choice, so the holds are dropped on either path, even if the call
// throws.
void LuaContainer::Invoke(script::LuaFunctionPtr function, float delay, std::vector<script::Any> args) {
  if (!function || function->Ref() <= 0) return;
  HeldCall call(std::move(function), std::move(args));
  if (delay > 0) {
    StartCoroutine(DelayedCall(std::move(call), delay));
    return;
  }
  call.Call();
}

// ---------------------------------------------------------------------------
// Script functions

namespace {

// Callers use the result without testing it, so they depend on InvalidArguments not returning.
LuaContainer* CheckContainer(lua_State* L, std::string_view cls, std::string_view member) {
  LuaContainer* c = script::CheckObject<LuaContainer>(L, 1);
  if (!c) script::InvalidArguments(L, cls, member);
  return c;
}

int ScriptLoad(lua_State* L) {
  const int n = lua_gettop(L);
  if (n < 1 || n > 3) script::InvalidArguments(L, "LuaContainer", "Load");
  LuaContainer* c = CheckContainer(L, "LuaContainer", "Load");
  if (n == 1) {
    c->Load();
    return 0;
  }
  // The count includes the object itself, so 2 means a name and 3 a name with text. A nil name
  // becomes empty, on which Load does nothing.
  std::optional<std::string_view> name = script::CheckStringOrNil(L, 2);
  std::optional<std::string_view> text = n == 3 ? script::CheckStringOrNil(L, 3) : std::nullopt;
  // Copies: the hook may run the collector over the strings viewed here.
  std::string nameCopy(name.value_or(""));
  std::optional<std::string> textCopy;
  if (text) textCopy.emplace(*text);
  c->Load(LuaManager::mainState(), nameCopy,
          textCopy ? std::optional<std::string_view>(*textCopy) : std::nullopt);
  return 0;
}

// Accepts two forms: a method name with a delay and nothing more, or a function with a delay and
// any further arguments. A name followed by extra arguments fails the function test below and is
// rejected.
int ScriptInvoke(lua_State* L) {
  const int n = lua_gettop(L);
  if (n < 3) script::InvalidArguments(L, "Scene", "Invoke");
  LuaContainer* c = CheckContainer(L, "Scene", "Invoke");
  if (lua_type(L, 2) == LUA_TSTRING && n == 3) {
    std::string method(script::CheckString(L, 2));
    // The base is named explicitly because this class's own Invoke hides it.
    c->engine::Behaviour::Invoke(method, static_cast<float>(script::CheckNumber(L, 3)));
    return 0;
  }
  if (lua_type(L, 2) != LUA_TFUNCTION) script::InvalidArguments(L, "Scene", "Invoke");
  // Read before any argument is converted, so a bad delay is reported before holds are taken.
  const float delay = static_cast<float>(script::CheckNumber(L, 3));
  std::vector<script::Any> args;
  args.reserve(static_cast<size_t>(n - 3));
  // For object, function, 0.5, "a", 7 the count is 5, and indices 4 and 5 become the two
  // arguments.
  for (int i = 4; i <= n; ++i) args.push_back(script::ToAny(L, i));
  c->Invoke(script::ToLuaFunction(L, 2), delay, std::move(args));
  return 0;
}

}  // namespace

void LuaContainer::Register(lua_State* L) {
  script::Registrar r(L);
  r.BeginClass<LuaContainer>("LuaContainer", "LuaCmp");
  r.Metamethod("__eq", &LuaManager::op_Equality);
  r.Metamethod("__tostring", &script::ObjectToString);
  r.Function("Load", &ScriptLoad);
  r.Function("Invoke", &ScriptInvoke);
  // The null setter makes the name read-only to scripts; they change it by a successful Load.
  r.Property<&LuaContainer::mScriptName, nullptr>("scriptName");
  r.EndClass();
}

}  // namespace orlith
