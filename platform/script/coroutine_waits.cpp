#include "platform/script/coroutine_waits.h"

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>

#include "platform/engine/log.h"
#include "platform/engine/routine.h"
#include "platform/script/checks.h"
#include "platform/script/detail/state_data.h"
#include "platform/script/detail/state_link.h"
#include "platform/script/stack.h"
#include "platform/script/universe_lock.h"

namespace script {

namespace {

// Which started coroutine is parked in which scheduled wait, for one state.
struct Parking {
  std::unordered_map<lua_State*, uint64_t> parked;  // coroutine -> the wait it is in
  uint64_t last = 0;

  // Ends co's wait, if it is parked in one.
  void Leave(lua_State* co) { parked.erase(co); }
  bool IsParked(lua_State* co) const { return parked.count(co) != 0; }
};

// The host lives in the state as a userdata upvalue of the wait functions.
struct HostBox {
  engine::Ref<engine::Behaviour> host;
  std::shared_ptr<Parking> parking;
};

int CollectHost(lua_State* L) {
  static_cast<HostBox*>(lua_touserdata(L, 1))->~HostBox();
  return 0;
}

HostBox& BoxOf(lua_State* L, int upvalue) {
  return *static_cast<HostBox*>(lua_touserdata(L, lua_upvalueindex(upvalue)));
}

// The registry holds a weak-keyed table: each coroutine coroutine.start made, to
// its mark. The mark is armed while the coroutine is left in a plain yield, and an
// armed mark that is collected (after its coroutine) was never resumed.
char kStartedKey;
constexpr const char* kMarkMeta = "script.coroutine_start_mark";

struct StartMark {
  bool armed = false;
  std::string where;  // where the coroutine's function is defined
};

int CollectMark(lua_State* L) {
  auto* mark = static_cast<StartMark*>(lua_touserdata(L, 1));
  if (mark->armed) {
    engine::Log::Warning("coroutine.start: the coroutine of " + mark->where +
                         " was left in a plain coroutine.yield and never resumed");
  }
  mark->~StartMark();
  return 0;
}

// The mark of the coroutine at `index` when coroutine.start made it, else null.
StartMark* MarkAt(lua_State* L, int index) {
  index = AbsIndex(L, index);
  lua_pushlightuserdata(L, &kStartedKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  StartMark* mark = nullptr;
  if (lua_istable(L, -1)) {
    lua_pushvalue(L, index);
    lua_rawget(L, -2);
    mark = static_cast<StartMark*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return mark;
}

// Records the coroutine at `coIndex` as started, for its function at `fnIndex`.
void MarkStarted(lua_State* L, int coIndex, int fnIndex) {
  coIndex = AbsIndex(L, coIndex);
  lua_Debug ar;
  lua_pushvalue(L, fnIndex);
  lua_getinfo(L, ">S", &ar);
  std::string where = std::string(ar.short_src) + ":" + std::to_string(ar.linedefined);
  lua_pushlightuserdata(L, &kStartedKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  lua_pushvalue(L, coIndex);
  new (lua_newuserdata(L, sizeof(StartMark))) StartMark{false, std::move(where)};
  if (luaL_newmetatable(L, kMarkMeta)) {
    lua_pushcfunction(L, CollectMark);
    lua_setfield(L, -2, "__gc");
  }
  lua_setmetatable(L, -2);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

// After a run of a started coroutine: armed when it is left suspended outside a wait.
void Rearm(StartMark* mark, lua_State* co, const Parking& parking) {
  if (mark) mark->armed = lua_status(co) == LUA_YIELD && !parking.IsParked(co);
}

// Holds the waiting coroutine; releases it when the routine ends or is dropped.
struct Waiter {
  std::shared_ptr<detail::StateLink> link;
  std::shared_ptr<Parking> parking;
  uint64_t wait = 0;  // the wait this is
  int ref = LUA_NOREF;
  lua_State* co = nullptr;

  // True, and the wait over, when the coroutine is still parked in this wait.
  bool Claim() {
    auto it = parking->parked.find(co);
    if (it == parking->parked.end() || it->second != wait || lua_status(co) != LUA_YIELD) return false;
    parking->parked.erase(it);
    return true;
  }
  ~Waiter() {
    if (parking) {
      auto it = parking->parked.find(co);
      if (it != parking->parked.end() && it->second == wait) parking->parked.erase(it);
    }
    lua_State* L = link ? link->L.load() : nullptr;
    if (L && ref != LUA_NOREF) {
      // Dropped by the routine on the main thread, outside any call into Lua.
      UniverseGuard universe(L);
      luaL_unref(L, LUA_REGISTRYINDEX, ref);
    }
  }
};

void Resume(lua_State* co, int nargs) {
  AssertEntered(co);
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
  // The routine resumes from the frame loop, not from inside a call into Lua: a run
  // on another thread may hold the universe.
  UniverseGuard universe(L);
  // The script may have resumed the coroutine meanwhile: it is then no longer in
  // this wait, wherever it is parked now.
  if (!waiter->Claim()) co_return;
  lua_State* co = waiter->co;
  Resume(co, 0);
  lua_rawgeti(L, LUA_REGISTRYINDEX, waiter->ref);
  Rearm(MarkAt(L, -1), co, *waiter->parking);
  lua_pop(L, 1);
  // Released by the waiter; the coroutine may have taken a new wait meanwhile.
}

// Upvalues: the host box, the wait's name.
int Yield(lua_State* L, engine::Wait wait) {
  if (lua_pushthread(L)) {
    lua_pop(L, 1);
    return luaL_error(L, "attempt to wait outside a coroutine");
  }
  if (!MarkAt(L, -1)) {
    lua_pop(L, 1);
    return luaL_error(L, "%s: only a coroutine started by coroutine.start can wait",
                      lua_tostring(L, lua_upvalueindex(2)));
  }
  HostBox& box = BoxOf(L, 1);
  engine::Behaviour* host = box.host.Get();
  if (!host) {
    lua_pop(L, 1);
    return luaL_error(L, "the coroutine host is destroyed");
  }
  auto waiter = std::make_shared<Waiter>();
  waiter->link = detail::Data(L).link;
  waiter->parking = box.parking;
  waiter->co = L;
  waiter->ref = luaL_ref(L, LUA_REGISTRYINDEX);  // pops the thread
  if (!waiter->link) {
    return luaL_error(L, "coroutine waits need a main state");
  }
  waiter->wait = ++box.parking->last;
  box.parking->parked[L] = waiter->wait;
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
// Upvalue: the host box.
int Start(lua_State* L) {
  luaL_checktype(L, 1, LUA_TFUNCTION);
  int n = lua_gettop(L);
  lua_State* co = lua_newthread(L);
  lua_insert(L, 1);  // keep the thread below the function while it starts
  MarkStarted(L, 1, 2);
  lua_xmove(L, co, n);
  Resume(co, n - 1);
  Rearm(MarkAt(L, 1), co, *BoxOf(L, 1).parking);
  return 1;  // the coroutine
}

// coroutine.resume(co, ...): the library's resume, which for a started coroutine
// also ends the wait it is parked in (the script took over) and notes where it is
// left. Upvalues: the library's resume, the host box.
int ResumeTracked(lua_State* L) {
  lua_State* co = lua_tothread(L, 1);
  if (!co) return luaL_argerror(L, 1, "coroutine expected");  // named after this call, as the library's
  StartMark* mark = MarkAt(L, 1);
  Parking& parking = *BoxOf(L, 2).parking;
  if (mark) {
    parking.Leave(co);
    mark->armed = false;
  }
  int n = lua_gettop(L);
  lua_pushvalue(L, 1);
  lua_insert(L, 1);  // the coroutine stays below the call and its results
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 2);
  lua_call(L, n, LUA_MULTRET);
  if (mark) Rearm(mark, co, parking);  // the mark stays: its key is on this stack
  lua_remove(L, 1);
  return lua_gettop(L);
}

}  // namespace

void RegisterCoroutineWaits(lua_State* L, engine::Ref<engine::Behaviour> host) {
  lua_pushlightuserdata(L, &kStartedKey);
  lua_newtable(L);
  lua_createtable(L, 0, 1);
  lua_pushliteral(L, "k");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);

  lua_getglobal(L, "coroutine");
  auto* box = static_cast<HostBox*>(lua_newuserdata(L, sizeof(HostBox)));
  new (box) HostBox{std::move(host), std::make_shared<Parking>()};
  lua_createtable(L, 0, 1);
  lua_pushcfunction(L, CollectHost);
  lua_setfield(L, -2, "__gc");
  lua_setmetatable(L, -2);
  const struct { const char* name; lua_CFunction f; } waits[] = {
      {"step", Step}, {"wait", WaitSeconds}, {"waitforendofframe", WaitEndOfFrame},
      {"waitforfixedupdate", WaitFixed}};
  for (const auto& w : waits) {
    lua_pushvalue(L, -1);
    lua_pushstring(L, (std::string("coroutine.") + w.name).c_str());
    lua_pushcclosure(L, w.f, 2);
    lua_setfield(L, -3, w.name);
  }
  lua_pushvalue(L, -1);
  lua_pushcclosure(L, Start, 1);
  lua_setfield(L, -3, "start");
  // A second registration wraps the library's resume, not the first wrapper.
  lua_getfield(L, -2, "resume");
  if (lua_tocfunction(L, -1) == ResumeTracked) {
    lua_getupvalue(L, -1, 1);
    lua_remove(L, -2);
  }
  lua_insert(L, -2);
  lua_pushcclosure(L, ResumeTracked, 2);
  lua_setfield(L, -2, "resume");
  lua_pop(L, 1);
}

}  // namespace script
