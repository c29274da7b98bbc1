// LuaCmp::CallFunction by name against the hand-written C API sequence that does the
// same work (registry read of the table, traceback handler, field read, lua_pcall,
// lua_settop), for the forms that fire per frame or per event.

#include <benchmark/benchmark.h>

#include <memory>

#include "components/core/lua_cmp.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/player.h"
#include "platform/script/state.h"

namespace {

using orlith::LuaCmp;

// Sets up one Lua table with four methods and a component bound to it. The component and the C API
// anchor reach that table through the same registry reference, so each pair runs the same Lua
// function on the same data.
struct Fixture {
  engine::Player player;
  std::shared_ptr<script::LuaState> state = script::LuaState::Create();
  engine::Ref<LuaCmp> cmp;
  engine::Ref<engine::GameObject> go;

  Fixture() {
    state->Start();
    state->DoString(R"(
      bench = {n = 0}
      function bench:Tick() self.n = self.n + 1 end
      function bench:Flag(b) if b then self.n = self.n + 1 end end
      function bench:Drag(v, o) self.n = self.n + v.x end
      function bench:More() return self.n >= 0 end
    )");
    go = engine::GameObject::Create("bench");
    cmp = go->AddComponent<LuaCmp>();
    lua_State* L = state->L();
    lua_getglobal(L, "bench");
    // luaL_ref pops the table and returns its registry key, which also keeps the table alive for
    // as long as the reference is held.
    cmp->mTableRef = luaL_ref(L, LUA_REGISTRYINDEX);
    cmp->mLuaState = state;
  }
  lua_State* L() const { return state->L(); }
};

// All benchmarks share this fixture, so bench.n carries over from one to the next. It starts at 0
// and only grows, so More returns true throughout.
Fixture& Shared() {
  static Fixture f;
  return f;
}

// The anchor: what a careful hand-written call does, no checks beyond the Lua ones.
template <class PushArgs>
bool CApiCall(lua_State* L, int ref, const char* name, int nargs, int nresults, PushArgs push, bool* result) {
  // Slots are counted from this height: h + 1 is the table, h + 2 the traceback handler, h + 3 the
  // function, h + 4 self, then the arguments.
  int h = lua_gettop(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
  script::PushTraceback(L);
  lua_getfield(L, h + 1, name);
  // A missing method is reported as false with the stack restored, instead of raising an error
  // inside lua_pcall.
  if (!lua_isfunction(L, -1)) {
    lua_settop(L, h);
    return false;
  }
  // The methods are declared with a colon, so the table goes in again as self, ahead of the
  // arguments.
  lua_pushvalue(L, h + 1);
  push(L);
  // The extra argument is self, so Drag with nargs 2 passes 3 values. push must leave exactly
  // nargs values, or lua_pcall takes the wrong slot for the function.
  if (lua_pcall(L, nargs + 1, nresults, h + 2) != 0) {
    lua_settop(L, h);
    return false;
  }
  // Results replace the function and its arguments, so the first is at h + 3. A caller that passes
  // result must ask for at least one, as More does.
  if (result) *result = lua_toboolean(L, h + 3) != 0;
  // Drops the table, the handler and any results, so repeated calls don't grow the stack.
  lua_settop(L, h);
  return true;
}

void BM_Name_Ours(benchmark::State& s) {
  Fixture& f = Shared();
  for (auto _ : s) benchmark::DoNotOptimize(f.cmp->CallFunction("Tick"));
}
void BM_Name_CApi(benchmark::State& s) {
  Fixture& f = Shared();
  for (auto _ : s) {
    benchmark::DoNotOptimize(CApiCall(f.L(), f.cmp->tableRef(), "Tick", 0, 0, [](lua_State*) {}, nullptr));
  }
}

void BM_Bool_Ours(benchmark::State& s) {
  Fixture& f = Shared();
  for (auto _ : s) benchmark::DoNotOptimize(f.cmp->CallFunction("Flag", true));
}
void BM_Bool_CApi(benchmark::State& s) {
  Fixture& f = Shared();
  for (auto _ : s) {
    benchmark::DoNotOptimize(
        CApiCall(f.L(), f.cmp->tableRef(), "Flag", 1, 0, [](lua_State* L) { lua_pushboolean(L, 1); }, nullptr));
  }
}

void BM_Vector2Object_Ours(benchmark::State& s) {
  Fixture& f = Shared();
  // The pointer and vector are prepared before the loop, so only passing them and making the call
  // are timed.
  engine::GameObject* go = f.go.Get();
  const engine::Vector2 v(1, 2);
  for (auto _ : s) benchmark::DoNotOptimize(f.cmp->CallFunction("Drag", v, go));
}
void BM_Vector2Object_CApi(benchmark::State& s) {
  Fixture& f = Shared();
  engine::GameObject* go = f.go.Get();
  const engine::Vector2 v(1, 2);
  for (auto _ : s) {
    benchmark::DoNotOptimize(CApiCall(f.L(), f.cmp->tableRef(), "Drag", 2, 0,
                                      [&](lua_State* L) {
                                        // The push order must match the Lua parameters, v first
                                        // and then o.
                                        script::Push(L, v);
                                        script::PushObject(L, go);
                                      },
                                      nullptr));
  }
}

void BM_BoolResult_Ours(benchmark::State& s) {
  Fixture& f = Shared();
  bool more = false;
  for (auto _ : s) {
    benchmark::DoNotOptimize(f.cmp->CallFunction("More", LuaCmp::Out(more)));
    // Marks the output as used too, so the compiler can't drop the store into it.
    benchmark::DoNotOptimize(more);
  }
}
void BM_BoolResult_CApi(benchmark::State& s) {
  Fixture& f = Shared();
  bool more = false;
  for (auto _ : s) {
    benchmark::DoNotOptimize(CApiCall(f.L(), f.cmp->tableRef(), "More", 0, 1, [](lua_State*) {}, &more));
    benchmark::DoNotOptimize(more);
  }
}

// Benchmarks run in registration order, so each call is reported right beside its anchor.
BENCHMARK(BM_Name_Ours);
BENCHMARK(BM_Name_CApi);
BENCHMARK(BM_Bool_Ours);
BENCHMARK(BM_Bool_CApi);
BENCHMARK(BM_Vector2Object_Ours);
BENCHMARK(BM_Vector2Object_CApi);
BENCHMARK(BM_BoolResult_Ours);
BENCHMARK(BM_BoolResult_CApi);

}  // namespace
