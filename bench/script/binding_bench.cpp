// The binding layer against hand-written Lua C API code, same work, one binary.
// Anchors: raw_* functions registered by hand with the C API.
//
// Every benchmark runs its work through one Batch* function (kept out of line), so
// count_instructions.sh can count the instructions of exactly that work under
// callgrind: wall-clock numbers on a shared machine drift, instruction counts do not.
#include <benchmark/benchmark.h>

#include "platform/script/bind.h"
#include "platform/script/reference.h"
#include "platform/script/registrar.h"
#include "platform/script/state.h"
#include "platform/script/universe_lock.h"

namespace {

class Counter : public engine::Object {
  ENGINE_OBJECT(Counter, engine::Object)
 public:
  double Add(double v) { return total += v; }
  double total = 0;
};
ENGINE_DEFINE_TYPE(Counter, "Bench.Counter", "Bench.Module")

// A class with a property and a registered base: lookups go through the index chain.
class Tally : public Counter {
  ENGINE_OBJECT(Tally, Counter)
};
ENGINE_DEFINE_TYPE(Tally, "Bench.Tally", "Bench.Module")

double Add(double a, double b) { return a + b; }

int GetTotal(lua_State* L) {
  Counter* c = script::CheckObject<Counter>(L, 1);
  lua_pushnumber(L, c ? c->total : 0);
  return 1;
}

int RawAdd(lua_State* L) {
  lua_pushnumber(L, luaL_checknumber(L, 1) + luaL_checknumber(L, 2));
  return 1;
}

int RawCounterAdd(lua_State* L) {
  auto* c = *static_cast<Counter**>(luaL_checkudata(L, 1, "RawCounter"));
  lua_pushnumber(L, c->Add(luaL_checknumber(L, 2)));
  return 1;
}

constexpr int kLoop = 1000;

struct Fixture {
  Fixture() {
    state = script::LuaState::Create();
    state->Start();
    L = state->L();
    script::Registrar r(L);
    r.BeginModule();
    r.BeginStaticLib("Ours");
    r.Function<script::Bind<&Add>>("Add");
    r.EndStaticLib();
    r.BeginClass<Counter>("Counter");
    r.Function<script::Bind<&Counter::Add>>("Add");
    r.EndClass();
    r.BeginClass<Tally>("Tally", "Counter");
    r.Property("total", GetTotal);
    r.EndClass();
    r.EndModule();
    // The same function registered by hand: a library table, as luaL_register makes.
    const luaL_Reg rawLib[] = {{"Add", RawAdd}, {nullptr, nullptr}};
    luaL_register(L, "RawLib", rawLib);
    lua_pop(L, 1);
    // The hand-written object: a userdata with a metatable whose __index is its method table.
    luaL_newmetatable(L, "RawCounter");
    lua_newtable(L);
    lua_pushcfunction(L, RawCounterAdd);
    lua_setfield(L, -2, "Add");
    lua_setfield(L, -2, "__index");
    lua_pop(L, 1);
    counter = engine::New<Counter>();
    tally = engine::New<Tally>();
    auto** box = static_cast<Counter**>(lua_newuserdata(L, sizeof(Counter*)));
    *box = counter.Get();
    luaL_getmetatable(L, "RawCounter");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "rawCounter");
    script::PushObject(L, counter.Get());
    lua_setglobal(L, "counter");
    script::PushObject(L, tally.Get());
    lua_setglobal(L, "tally");
    state->DoString(R"(
      function staticOurs(n) local s = 0 for i = 1, n do s = Ours.Add(s, 1) end return s end
      function staticRaw(n) local s = 0 for i = 1, n do s = RawLib.Add(s, 1) end return s end
      function methodOurs(n) local c = counter for i = 1, n do c:Add(1) end end
      function methodRaw(n) local c = rawCounter for i = 1, n do c:Add(1) end end
      function methodInherited(n) local c = tally for i = 1, n do c:Add(1) end end
      function echo(x) return x end
    )");
    echo = state->GetFunction("echo");
    lua_getglobal(L, "echo");
    rawEcho = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushcfunction(L, script::Traceback);
    rawHandler = luaL_ref(L, LUA_REGISTRYINDEX);
    script::PushObject(L, counter.Get());
    rawObject = luaL_ref(L, LUA_REGISTRYINDEX);
    co = lua_newthread(L);
    coRef = luaL_ref(L, LUA_REGISTRYINDEX);
    // A second state: the main state holds the counter's slot, so this one probes.
    other = script::LuaState::Create();
    other->Start();
    for (int i = 0; i < 2; ++i) {
      script::PushObject(other->L(), counter.Get());
      lua_pop(other->L(), 1);
    }
    // Warm up: traces are compiled before anything is measured.
    for (const char* loop : {"staticOurs", "staticRaw", "methodOurs", "methodRaw", "methodInherited"}) {
      for (int i = 0; i < 4; ++i) CallLoop(loop);
    }
  }
  void CallLoop(const char* name) {
    lua_getglobal(L, name);
    lua_pushnumber(L, kLoop);
    lua_call(L, 1, 0);
  }
  std::shared_ptr<script::LuaState> state, other;
  lua_State* L;
  lua_State* co;  // a coroutine of the main state
  int coRef = LUA_NOREF;
  engine::Ref<Counter> counter;
  engine::Ref<Tally> tally;
  script::LuaFunctionPtr echo;
  int rawEcho = LUA_NOREF, rawHandler = LUA_NOREF, rawObject = LUA_NOREF;
};

Fixture& F() {
  static Fixture f;
  return f;
}

#define BATCH __attribute__((noinline))

BATCH void BatchStaticOurs(Fixture& f) { f.CallLoop("staticOurs"); }
BATCH void BatchStaticRaw(Fixture& f) { f.CallLoop("staticRaw"); }
BATCH void BatchMethodOurs(Fixture& f) { f.CallLoop("methodOurs"); }
BATCH void BatchMethodRaw(Fixture& f) { f.CallLoop("methodRaw"); }
BATCH void BatchMethodInherited(Fixture& f) { f.CallLoop("methodInherited"); }

BATCH void BatchCallIntoLuaOurs(Fixture& f) {
  lua_State* L = f.L;
  script::LuaFunction& echo = *f.echo;
  for (int i = 0; i < kLoop; ++i) {
    echo.BeginPCall();
    lua_pushnumber(L, i);
    echo.PCall();
    benchmark::DoNotOptimize(lua_tonumber(L, echo.FirstResult()));
    echo.EndPCall();
  }
}

// The call as the host's entries make it, each under the universe guard: with no
// run queued (the guard only reads the mark) and with one queued (each entry takes
// the universe's lock).
void GuardedCalls(Fixture& f) {
  lua_State* L = f.L;
  script::LuaFunction& echo = *f.echo;
  for (int i = 0; i < kLoop; ++i) {
    script::UniverseGuard universe(L);
    echo.BeginPCall();
    lua_pushnumber(L, i);
    echo.PCall();
    benchmark::DoNotOptimize(lua_tonumber(L, echo.FirstResult()));
    echo.EndPCall();
  }
}

BATCH void BatchCallIntoLuaGuarded(Fixture& f) { GuardedCalls(f); }

BATCH void BatchCallIntoLuaShared(Fixture& f) {
  script::MarkShared(f.L, true);
  GuardedCalls(f);
  script::MarkShared(f.L, false);
}

BATCH void BatchCallIntoLuaRaw(Fixture& f) {
  lua_State* L = f.L;
  for (int i = 0; i < kLoop; ++i) {
    int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, f.rawHandler);
    lua_rawgeti(L, LUA_REGISTRYINDEX, f.rawEcho);
    lua_pushnumber(L, i);
    if (lua_pcall(L, 1, LUA_MULTRET, top + 1) != 0) std::abort();
    benchmark::DoNotOptimize(lua_tonumber(L, top + 2));
    lua_settop(L, top);
  }
}

BATCH void BatchPushOurs(Fixture& f) {
  lua_State* L = f.L;
  engine::Object* o = f.counter.Get();
  for (int i = 0; i < kLoop; ++i) {
    script::PushObject(L, o);
    benchmark::DoNotOptimize(lua_touserdata(L, -1));
    lua_pop(L, 1);
  }
}

BATCH void BatchPushOtherState(Fixture& f) {
  lua_State* L = f.other->L();
  engine::Object* o = f.counter.Get();
  for (int i = 0; i < kLoop; ++i) {
    script::PushObject(L, o);
    benchmark::DoNotOptimize(lua_touserdata(L, -1));
    lua_pop(L, 1);
  }
}

BATCH void BatchPushCoroutine(Fixture& f) {
  lua_State* L = f.co;
  engine::Object* o = f.counter.Get();
  for (int i = 0; i < kLoop; ++i) {
    script::PushObject(L, o);
    benchmark::DoNotOptimize(lua_touserdata(L, -1));
    lua_pop(L, 1);
  }
}

BATCH void BatchPushRaw(Fixture& f) {
  lua_State* L = f.L;
  for (int i = 0; i < kLoop; ++i) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, f.rawObject);
    benchmark::DoNotOptimize(lua_touserdata(L, -1));
    lua_pop(L, 1);
  }
}

template <void (*Batch)(Fixture&)>
void Run(benchmark::State& s) {
  Fixture& f = F();
  for (auto _ : s) Batch(f);
  s.SetItemsProcessed(s.iterations() * kLoop);
}

BENCHMARK(Run<BatchStaticOurs>)->Name("BM_StaticCall_Ours");
BENCHMARK(Run<BatchStaticRaw>)->Name("BM_StaticCall_RawCApi");
BENCHMARK(Run<BatchMethodOurs>)->Name("BM_MethodCall_Ours");
BENCHMARK(Run<BatchMethodRaw>)->Name("BM_MethodCall_RawCApi");
// No target: a method found through a base class of a class with properties.
BENCHMARK(Run<BatchMethodInherited>)->Name("BM_MethodCallInherited_Ours");
BENCHMARK(Run<BatchCallIntoLuaOurs>)->Name("BM_CallIntoLua_Ours");
BENCHMARK(Run<BatchCallIntoLuaRaw>)->Name("BM_CallIntoLua_RawPcall");
// No target: the guarded call with no run queued (against the unguarded call of
// before the universe lock: at most 5% apart) and with a run queued; report.
BENCHMARK(Run<BatchCallIntoLuaGuarded>)->Name("BM_CallIntoLuaGuarded_Ours");
BENCHMARK(Run<BatchCallIntoLuaShared>)->Name("BM_CallIntoLuaShared_Ours");
BENCHMARK(Run<BatchPushOurs>)->Name("BM_PushCachedObject_Ours");
BENCHMARK(Run<BatchPushRaw>)->Name("BM_PushCachedObject_RawRegistryRead");
// No target: the same push from a coroutine, and from a state that does not hold
// the object's slot.
BENCHMARK(Run<BatchPushCoroutine>)->Name("BM_PushCachedObjectCoroutine_Ours");
BENCHMARK(Run<BatchPushOtherState>)->Name("BM_PushCachedObjectOtherState_Ours");

}  // namespace
