/*
 * Connects Lua code to worker states through class members, which take the state object in slot 1,
 * and worker globals, of which GetData and SetData look the state up by the calling handle. Each
 * binding checks its stack slots, hands plain C++ values to LuaStateThread or ThreadManager, and
 * returns the number of results it pushed. RunOnMain and RunOnMainAsync serve both sets. Values
 * entering the data slot go through CheckPassData and come back through PushAny, so a table or
 * function cannot cross between states.
 */
#include "host/threads/lua/lua_state_thread_lua.h"

#include <string>

#include "core/thread_manager.h"
#include "host/lua_manager.h"
#include "host/threads/lua_state_thread.h"
#include "platform/script/any.h"
#include "platform/script/checks.h"
#include "platform/script/guard.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"

namespace orlith {
namespace {

constexpr const char* kClass = "LuaStateThread";

LuaStateThread* Self(lua_State* L) { return script::CheckObject<LuaStateThread>(L, 1); }

// A string argument as text; an object or anything else as no text.
std::string TextOf(lua_State* L, int index) {
  // The type test comes first because lua_tolstring would accept a number and turn it into a
  // string in the caller's stack slot.
  if (lua_type(L, index) != LUA_TSTRING) return {};
  size_t len = 0;
  const char* s = lua_tolstring(L, index, &len);
  return std::string(s, len);
}

int Run(lua_State* L) {
  script::CheckArgs(L, 1, kClass, "Run");
  std::optional<std::string_view> text = script::CheckStringOrNil(L, 1);
  if (!text || text->empty()) return 0;
  if (!ThreadManager::onMainThread()) script::RaiseError(L, "LuaStateThread.Run must call on main thread");
  script::PushObject(L, LuaStateThread::Run(std::string(*text)));
  return 1;
}

int Start(lua_State* L) {
  if (lua_gettop(L) != 2 || !script::IsObjectUserdata(L, 1) ||
      (lua_type(L, 2) != LUA_TSTRING && !script::IsObjectUserdata(L, 2))) {
    script::InvalidArguments(L, kClass, "Start");
  }
  LuaStateThread* state = Self(L);
  if (!state) script::InvalidArguments(L, kClass, "Start");
  // Runs the chunk on the calling thread, not the pool, and only if the state is still ready; in
  // another status the call just logs an error.
  state->Start(TextOf(L, 2));
  return 0;
}

// Hands the text to the main state and pushes what crosses back.
int RunOnMain(lua_State* L) {
  script::CheckArgs(L, 1, kClass, "RunOnMain");
  std::string text = TextOf(L, 1);
  if (text.empty()) return 0;
  // A wait that runs out withdraws the call: a late run would answer no one.
  engine::Value result = ThreadManager::RunOnMainThreadOrWithdraw(
      [text = std::move(text)](std::span<const engine::Value>) { return LuaStateThread::RunOnMain(text); }, {});
  if (result.IsNone()) return 0;
  script::PushAny(L, result);
  return 1;
}

int RunOnMainAsync(lua_State* L) {
  script::CheckArgs(L, 1, kClass, "RunOnMainAsync");
  if (lua_type(L, 1) != LUA_TSTRING && !script::IsObjectUserdata(L, 1)) {
    script::InvalidArguments(L, kClass, "RunOnMainAsync");
  }
  // The text is passed as an owned string because the call may run after this stack frame is gone;
  // whatever the chunk returns is dropped.
  ThreadManager::CallOnMainThreadAsync([](std::string script) { LuaStateThread::RunOnMain(script); },
                                       TextOf(L, 1));
  return 0;
}

int GetLifeTime(lua_State* L) {
  script::CheckArgs(L, 1, kClass, "get_lifeTime");
  LuaStateThread* state = Self(L);
  // One tick is 1e-7 seconds, so 25000000 ticks read as 2.5; the product is taken in double and
  // narrowed last.
  lua_pushnumber(L, state ? static_cast<float>(static_cast<double>(state->lifeTimeTicks()) * 1e-7) : 0.0f);
  return 1;
}

int SetLifeTime(lua_State* L) {
  script::CheckArgs(L, 2, kClass, "set_lifeTime");
  LuaStateThread* state = Self(L);
  double seconds = script::CheckNumber(L, 2);
  // The deadline keeps its value until the next run ends.
  if (state) state->setLifeTimeTicks(script::NumberToInt64(seconds * 1e7));
  return 0;
}

// kNone is the answer for a null object. isDone uses true there, so a script polling it stops
// waiting.
template <bool (LuaStateThread::*Get)() const, bool kNone, const char* kName>
int GetFlag(lua_State* L) {
  script::CheckArgs(L, 1, kClass, kName);
  LuaStateThread* state = Self(L);
  lua_pushboolean(L, state ? (state->*Get)() : kNone);
  return 1;
}
constexpr char kIsReady[] = "get_isReady";
constexpr char kIsRuning[] = "get_isRuning";
constexpr char kIsDone[] = "get_isDone";

int GetDataProperty(lua_State* L) {
  script::CheckArgs(L, 1, kClass, "get_data");
  LuaStateThread* state = Self(L);
  if (!state) {
    lua_pushnil(L);
    return 1;
  }
  script::PushAny(L, state->data());
  return 1;
}

int SetDataProperty(lua_State* L) {
  script::CheckArgs(L, 2, kClass, "set_data");
  // A table, function or coroutine converts to an empty value, so assigning one clears the slot.
  if (LuaStateThread* state = Self(L)) state->setData(LuaStateThread::CheckPassData(L, 2));
  return 0;
}

// ---- worker globals: the state is found by its exact native handle.

int GetData(lua_State* L) {
  // A coroutine has a handle of its own, so a call from inside one matches no state and raises the
  // error below.
  engine::Ref<LuaStateThread> state = LuaStateThread::Find(L);
  if (!state) script::RaiseError(L, "LuaStateThread.GetData can not find L");
  script::PushAny(L, state->data());
  return 1;
}

int SetData(lua_State* L) {
  int top = lua_gettop(L);
  if (top == 0) return 0;
  engine::Ref<LuaStateThread> state = LuaStateThread::Find(L);
  if (!state) script::RaiseError(L, "LuaStateThread.SetData can not find L");
  state->setData(LuaStateThread::CheckPassData(L, 1));
  // SetData(1, 2) stores 1 and returns 2; with a single argument the script gets that argument
  // back, even when only an empty value could be stored.
  lua_pushvalue(L, top);
  return 1;
}

}  // namespace

void LuaStateThreadLua::Register(lua_State* L) {
  script::Registrar r(L);
  r.BeginModule();
  r.BeginClass<LuaStateThread>(kClass);
  r.Metamethod("__eq", LuaManager::op_Equality);
  r.Metamethod("__tostring", script::ObjectToString);
  r.Function<&Run>("Run");
  r.Function<&Start>("Start");
  r.Function<&RunOnMain>("RunOnMain");
  r.Function<&RunOnMainAsync>("RunOnMainAsync");
  r.Property("lifeTime", GetLifeTime, SetLifeTime);
  r.Property("isReady", GetFlag<&LuaStateThread::isReady, false, kIsReady>);
  r.Property("isRuning", GetFlag<&LuaStateThread::isRuning, false, kIsRuning>);
  r.Property("isDone", GetFlag<&LuaStateThread::isDone, true, kIsDone>);
  r.Property("data", GetDataProperty, SetDataProperty);
  r.EndClass();
  r.EndModule();
}

void LuaStateThreadLua::SetWorkerGlobals(lua_State* L) {
  const struct {
    const char* name;
    lua_CFunction f;
  } globals[] = {
      {"RunOnMain", RunOnMain}, {"RunOnMainAsync", RunOnMainAsync}, {"GetData", GetData}, {"SetData", SetData}};
  for (const auto& g : globals) {
    // Each turn leaves the stack level: lua_setglobal pops the function just pushed.
    script::PushGuarded(L, g.f);
    lua_setglobal(L, g.name);
  }
}

}  // namespace orlith
