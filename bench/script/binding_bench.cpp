// The binding layer against hand-written Lua C API code, same work, one binary.
// Anchors: raw_* functions registered by hand with the C API.
#include <benchmark/benchmark.h>

#include "platform/script/bind.h"
#include "platform/script/reference.h"
#include "platform/script/registrar.h"
#include "platform/script/state.h"

namespace {

class Counter : public engine::Object {
  ENGINE_OBJECT(Counter, engine::Object)
 public:
  double Add(double v) { return total += v; }
  double total = 0;
};
ENGINE_DEFINE_TYPE(Counter, "Bench.Counter", "Bench.Module")

double Add(double a, double b) { return a + b; }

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
    r.EndModule();
    lua_register(L, "RawAdd", RawAdd);
    // The hand-written object: a userdata with a metatable whose __index is its method table.
    luaL_newmetatable(L, "RawCounter");
    lua_newtable(L);
    lua_pushcfunction(L, RawCounterAdd);
    lua_setfield(L, -2, "Add");
    lua_setfield(L, -2, "__index");
    lua_pop(L, 1);
    counter = engine::New<Counter>();
    auto** box = static_cast<Counter**>(lua_newuserdata(L, sizeof(Counter*)));
    *box = counter.Get();
    luaL_getmetatable(L, "RawCounter");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "rawCounter");
    script::PushObject(L, counter.Get());
    lua_setglobal(L, "counter");
    state->DoString(R"(
      function staticOurs(n) local s = 0 for i = 1, n do s = Ours.Add(s, 1) end return s end
      function staticRaw(n) local s = 0 for i = 1, n do s = RawAdd(s, 1) end return s end
      function methodOurs(n) local c = counter for i = 1, n do c:Add(1) end end
      function methodRaw(n) local c = rawCounter for i = 1, n do c:Add(1) end end
      function echo(x) return x end
    )");
  }
  void CallLoop(const char* name) {
    lua_getglobal(L, name);
    lua_pushnumber(L, kLoop);
    lua_call(L, 1, 0);
  }
  std::shared_ptr<script::LuaState> state;
  lua_State* L;
  engine::Ref<Counter> counter;
};

Fixture& F() {
  static Fixture f;
  return f;
}

void BM_StaticCall_Ours(benchmark::State& s) {
  for (auto _ : s) F().CallLoop("staticOurs");
  s.SetItemsProcessed(s.iterations() * kLoop);
}
void BM_StaticCall_RawCApi(benchmark::State& s) {
  for (auto _ : s) F().CallLoop("staticRaw");
  s.SetItemsProcessed(s.iterations() * kLoop);
}
void BM_MethodCall_Ours(benchmark::State& s) {
  for (auto _ : s) F().CallLoop("methodOurs");
  s.SetItemsProcessed(s.iterations() * kLoop);
}
void BM_MethodCall_RawCApi(benchmark::State& s) {
  for (auto _ : s) F().CallLoop("methodRaw");
  s.SetItemsProcessed(s.iterations() * kLoop);
}

void BM_CallIntoLua_Ours(benchmark::State& s) {
  lua_State* L = F().L;
  script::LuaFunctionPtr f = F().state->GetFunction("echo");
  for (auto _ : s) {
    f->BeginPCall();
    lua_pushnumber(L, 1);
    f->PCall();
    benchmark::DoNotOptimize(lua_tonumber(L, f->FirstResult()));
    f->EndPCall();
  }
}
void BM_CallIntoLua_RawPcall(benchmark::State& s) {
  lua_State* L = F().L;
  lua_getglobal(L, "echo");
  int fn = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_pushcfunction(L, script::Traceback);
  int handler = luaL_ref(L, LUA_REGISTRYINDEX);
  for (auto _ : s) {
    int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, handler);
    lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
    lua_pushnumber(L, 1);
    if (lua_pcall(L, 1, LUA_MULTRET, top + 1) != 0) s.SkipWithError("pcall failed");
    benchmark::DoNotOptimize(lua_tonumber(L, top + 2));
    lua_settop(L, top);
  }
  luaL_unref(L, LUA_REGISTRYINDEX, fn);
  luaL_unref(L, LUA_REGISTRYINDEX, handler);
}

void BM_PushCachedObject_Ours(benchmark::State& s) {
  lua_State* L = F().L;
  engine::Object* o = F().counter.Get();
  for (auto _ : s) {
    script::PushObject(L, o);
    benchmark::DoNotOptimize(lua_touserdata(L, -1));
    lua_pop(L, 1);
  }
}
void BM_PushCachedObject_RawRegistryRead(benchmark::State& s) {
  lua_State* L = F().L;
  script::PushObject(L, F().counter.Get());
  int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  for (auto _ : s) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    benchmark::DoNotOptimize(lua_touserdata(L, -1));
    lua_pop(L, 1);
  }
  luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

BENCHMARK(BM_StaticCall_Ours);
BENCHMARK(BM_StaticCall_RawCApi);
BENCHMARK(BM_MethodCall_Ours);
BENCHMARK(BM_MethodCall_RawCApi);
BENCHMARK(BM_CallIntoLua_Ours);
BENCHMARK(BM_CallIntoLua_RawPcall);
BENCHMARK(BM_PushCachedObject_Ours);
BENCHMARK(BM_PushCachedObject_RawRegistryRead);

}  // namespace
