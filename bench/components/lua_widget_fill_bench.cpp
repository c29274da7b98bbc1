// A script-filled widget's fill of 1,000 quads from Lua beside a hand-written C API
// loop that calls the same function and reads the same three tables into the same
// buffer (quad indices included). Report the ratio of the pair (the goal is at most
// 1.2); count_instructions.sh beside this file counts instructions where wall-clock
// times drift.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "components/components_startup.h"
#include "components/toolkit/nui_lua_widget.h"
#include "host/lua/lua_binder.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/game_object.h"
#include "platform/engine/player.h"
#include "platform/script/registrar.h"
#include "platform/script/state.h"
#include "platform/script/value_types.h"

namespace {

constexpr const char* kQuads = R"(
  local v, u, c = {}, {}, {}
  for q = 0, 999 do
    for k = 0, 3 do
      local i = q * 4 + k + 1
      v[i] = Vector3(q, k, 0)
      u[i] = Vector2(k % 2, k / 4)
      c[i] = Color(1, 0.5, 0.25, 1)
    end
  end
  function Fill() return v, u, c end
)";

struct Fixture {
  engine::Player player;
  std::shared_ptr<script::LuaState> state;
  engine::Ref<engine::GameObject> go;
  engine::Ref<orlith::NUILuaWidget> widget;
  int fill = 0;

  Fixture() {
    orlith::InstallComponents();
    state = script::LuaState::Create();
    lua_State* L = state->L();
    orlith::LuaBinder::Bind(L);
    state->Start();
    state->DoString(kQuads);
    go = engine::GameObject::Create("bench");
    widget = go->AddComponent<orlith::NUILuaWidget>();
    widget->set_mainTexture(engine::Texture2D::Create(2, 2));
    lua_getglobal(L, "Fill");
    widget->SetFunction(L, -1, state);
    fill = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  ~Fixture() {
    widget->Dispose();
    go->DestroyImmediate();
    state->Dispose();
  }
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

uint8_t Byte(float c) { return static_cast<uint8_t>(std::nearbyint(std::clamp(c, 0.0f, 1.0f) * 255.0f)); }

// The anchor: the same call and reads written plainly.
[[gnu::noinline]] void AnchorFill(lua_State* L, int fn, toolkit::UIGeometry& g) {
  const int top = lua_gettop(L);
  const int32_t first = g.currentVertCount();
  lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
  if (lua_pcall(L, 0, 3, 0) != 0) return;
  const int n = static_cast<int>(lua_objlen(L, top + 1));
  for (int i = 1; i <= n; ++i) {
    lua_rawgeti(L, top + 1, i);
    g.verts().push_back(script::CheckVector3(L, -1));
    lua_pop(L, 1);
    lua_rawgeti(L, top + 2, i);
    g.uvs().push_back(script::CheckVector2(L, -1));
    lua_pop(L, 1);
    lua_rawgeti(L, top + 3, i);
    const engine::Color c = script::CheckColor(L, -1);
    g.colors().push_back(engine::Color32{Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)});
    lua_pop(L, 1);
  }
  g.GenerateQuardIndices(first);
  lua_settop(L, top);
}

void BM_WidgetFill(benchmark::State& s) {
  Fixture& f = Shared();
  toolkit::UIGeometry g;
  for (auto _ : s) {
    f.widget->OnFill(g);
    benchmark::DoNotOptimize(g.currentIndicesCount());
    g.Clear();
  }
}
BENCHMARK(BM_WidgetFill);

void BM_AnchorFill(benchmark::State& s) {
  Fixture& f = Shared();
  toolkit::UIGeometry g;
  for (auto _ : s) {
    AnchorFill(f.state->L(), f.fill, g);
    benchmark::DoNotOptimize(g.currentIndicesCount());
    g.Clear();
  }
}
BENCHMARK(BM_AnchorFill);

}  // namespace
