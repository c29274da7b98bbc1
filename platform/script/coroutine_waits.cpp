#include "platform/script/coroutine_waits.h"

#include <memory>
#include <string>

#include "platform/engine/log.h"
#include "platform/engine/routine.h"
#include "platform/script/checks.h"
#include "platform/script/detail/state_data.h"
#include "platform/script/detail/state_link.h"
#include "platform/script/stack.h"

namespace script {

namespace {

// The host lives in the state as a userdata upvalue of the wait functions.
struct HostBox {
  engine::Ref<engine::Behaviour> host;
};

int CollectHost(lua_State* L) {
  static_cast<HostBox*>(lua_touserdata(L, 1))->~HostBox();
  return 0;
}

// Holds the waiting coroutine; releases it when the routine ends or is dropped.
struct Waiter {
  std::shared_ptr<detail::StateLink> link;
  int ref = LUA_NOREF;
  lua_State* co = nullptr;
  ~Waiter() {
    lua_State* L = link ? link->L.load() : nullptr;
    if (L && ref != LUA_NOREF) luaL_unref(L, LUA_REGISTRYINDEX, ref);
  }
};

void Resume(lua_State* co, int nargs) {
  int status = lua_resume(co, nargs);
  if (status == 0 || status == LUA_YIELD) return;
  std::string message = ErrorText(co);
  luaL_traceback(co, co, message.c_str(), 0);
  std::string text = lua_tostring(co, -1) ? lua_tostring(co, -1) : message;
  lua_settop(co, 0);
  engine::Log::Error("coroutine error: " + text);
}

engine::Routine WaitThenResume(std::shared_ptr<Waiter> waiter, engine::Wait wait) {
  co_await std::move(wait);
  lua_State* L = waiter->link->L.load();
  if (!L) co_return;
  lua_State* co = waiter->co;
  Resume(co, 0);
  // Released by the waiter; the coroutine may have taken a new wait meanwhile.
}

int Yield(lua_State* L, engine::Wait wait) {
  if (lua_pushthread(L)) {
    lua_pop(L, 1);
    return luaL_error(L, "attempt to wait outside a coroutine");
  }
  auto* box = static_cast<HostBox*>(lua_touserdata(L, lua_upvalueindex(1)));
  engine::Behaviour* host = box->host.Get();
  if (!host) {
    lua_pop(L, 1);
    return luaL_error(L, "the coroutine host is destroyed");
  }
  auto waiter = std::make_shared<Waiter>();
  waiter->link = detail::Data(L).link;
  waiter->co = L;
  waiter->ref = luaL_ref(L, LUA_REGISTRYINDEX);  // pops the thread
  if (!waiter->link) {
    return luaL_error(L, "coroutine waits need a main state");
  }
  host->StartCoroutine(WaitThenResume(std::move(waiter), std::move(wait)));
  return lua_yield(L, 0);
}

int Step(lua_State* L) { return Yield(L, engine::Wait::Frame()); }
int WaitSeconds(lua_State* L) {
  double s = luaL_checknumber(L, 1);
  return Yield(L, engine::Wait::Seconds(static_cast<float>(s)));
}
int WaitEndOfFrame(lua_State* L) { return Yield(L, engine::Wait::EndOfFrame()); }
int WaitFixed(lua_State* L) { return Yield(L, engine::Wait::FixedUpdate()); }

// coroutine.start(f, ...): creates the coroutine and runs it up to its first wait.
int Start(lua_State* L) {
  luaL_checktype(L, 1, LUA_TFUNCTION);
  int n = lua_gettop(L);
  lua_State* co = lua_newthread(L);
  lua_insert(L, 1);  // keep the thread below the function while it starts
  lua_xmove(L, co, n);
  Resume(co, n - 1);
  return 1;  // the coroutine
}

}  // namespace

void RegisterCoroutineWaits(lua_State* L, engine::Ref<engine::Behaviour> host) {
  lua_getglobal(L, "coroutine");
  auto* box = static_cast<HostBox*>(lua_newuserdata(L, sizeof(HostBox)));
  new (box) HostBox{std::move(host)};
  lua_createtable(L, 0, 1);
  lua_pushcfunction(L, CollectHost);
  lua_setfield(L, -2, "__gc");
  lua_setmetatable(L, -2);
  const struct { const char* name; lua_CFunction f; } waits[] = {
      {"step", Step}, {"wait", WaitSeconds}, {"waitforendofframe", WaitEndOfFrame},
      {"waitforfixedupdate", WaitFixed}};
  for (const auto& w : waits) {
    lua_pushvalue(L, -1);
    lua_pushcclosure(L, w.f, 1);
    lua_setfield(L, -3, w.name);
  }
  lua_pop(L, 1);
  lua_pushcfunction(L, Start);
  lua_setfield(L, -2, "start");
  lua_pop(L, 1);
}

}  // namespace script
