// A script callback of the widget after-fill shape (widget, geometry, two integers)
// through the factory's wrapper, against a hand-written protected call making the
// same pushes. Both run their work through one Batch* function (out of line), so
// count_instructions.sh can count exactly that work under callgrind.
#include <benchmark/benchmark.h>

#include "delegates/lua_delegate_factory.h"
#include "platform/engine/game_object.h"
#include "platform/script/objects.h"
#include "platform/script/state.h"
#include "platform/script/universe_lock.h"
#include "platform/toolkit/widget.h"

namespace {

constexpr int kLoop = 1000;

struct Fixture {
  Fixture() {
    orlith::LuaDelegateFactory::Init();
    state = script::LuaState::Create();
    state->Start();
    L = state->L();
    state->DoString("calls = 0 function fill(w, g, v, i) calls = calls + v + i end");
    go = engine::GameObject::Create("widget");
    widget = go->AddComponent<toolkit::Widget>().Get();
    fill = state->GetFunction("fill");
    callback = orlith::LuaDelegateFactory::factory.toolkit_Widget_PostFill(fill, nullptr, false);
    lua_getglobal(L, "fill");
    fillRef = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  ~Fixture() { engine::DestroyImmediate(go.Get()); }

  std::shared_ptr<script::LuaState> state;
  lua_State* L;
  engine::Ref<engine::GameObject> go;
  toolkit::Widget* widget;
  toolkit::UIGeometry geometry;
  script::LuaFunctionPtr fill;
  orlith::delegate_types::toolkit_Widget_PostFill callback;
  int fillRef;
};

Fixture& F() {
  static Fixture f;
  return f;
}

[[gnu::noinline]] void BatchWrapper(Fixture& f) {
  for (int i = 0; i < kLoop; ++i) f.callback(f.widget, &f.geometry, i, 1);
}

// What the wrapper does, by hand: the universe held, the handler, the function, the
// same four pushes, a protected call, the stack back.
[[gnu::noinline]] void BatchAnchor(Fixture& f) {
  lua_State* L = f.L;
  for (int i = 0; i < kLoop; ++i) {
    script::UniverseGuard universe(L);
    int top = lua_gettop(L);
    script::PushTraceback(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, f.fillRef);
    script::PushObject(L, f.widget);
    script::PushNative(L, &f.geometry);
    lua_pushnumber(L, i);
    lua_pushnumber(L, 1);
    if (lua_pcall(L, 4, LUA_MULTRET, top + 1) != 0) std::abort();
    lua_settop(L, top);
  }
}

void BM_PostFill_Wrapper(benchmark::State& state) {
  Fixture& f = F();
  for (auto _ : state) BatchWrapper(f);
  state.SetItemsProcessed(state.iterations() * kLoop);
}
void BM_PostFill_Anchor(benchmark::State& state) {
  Fixture& f = F();
  for (auto _ : state) BatchAnchor(f);
  state.SetItemsProcessed(state.iterations() * kLoop);
}
BENCHMARK(BM_PostFill_Wrapper);
BENCHMARK(BM_PostFill_Anchor);

}  // namespace
