// Children and local values of the scene extension library called from Lua:
// "Child" by name and by index, "localPosition" read, "localX" written. Each sits
// beside a hand-written C API function doing the same work, put in the same class
// tables and called the same way. Report the ratio of each pair; wall-clock times
// drift on a shared machine, so count_instructions.sh beside this file counts
// instructions per call under callgrind and prints the ratios.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <string_view>

#include "bench/components/lua_loop.h"
#include "components/components_startup.h"
#include "components/core/lua_cmp.h"
#include "host/lua/lua_binder.h"
#include "platform/engine/game_object.h"
#include "platform/engine/player.h"
#include "platform/engine/transform.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"
#include "platform/script/state.h"
#include "platform/script/value_types.h"

namespace {


engine::Transform* AnchorReceiver(lua_State* L) {
  engine::Object* o = script::ToObject(L, 1);
  if (auto* c = engine::Cast<engine::Component>(o)) return c->transform();
  if (auto* go = engine::Cast<engine::GameObject>(o)) return go->transform();
  return nullptr;
}

// The anchors: the same work written plainly against the C API.
int AnchorChild(lua_State* L) {
  engine::Transform* t = AnchorReceiver(L);
  if (!t) return luaL_error(L, "no receiver");
  engine::Transform* child = nullptr;
  if (lua_type(L, 2) == LUA_TSTRING) {
    size_t n = 0;
    const char* s = lua_tolstring(L, 2, &n);
    child = t->Find(std::string_view(s, n));
  } else {
    child = t->GetChild(static_cast<int>(lua_tointeger(L, 2)));
  }
  script::PushObject(L, child);
  return 1;
}

int AnchorGetLocalPosition(lua_State* L) {
  engine::Transform* t = AnchorReceiver(L);
  if (!t) return luaL_error(L, "no receiver");
  script::Push(L, t->localPosition());
  return 1;
}

int AnchorSetLocalX(lua_State* L) {
  engine::Transform* t = AnchorReceiver(L);
  if (!t) return luaL_error(L, "no receiver");
  engine::Vector3 p = t->localPosition();
  p.x = static_cast<float>(lua_tonumber(L, 2));
  t->set_localPosition(p);
  return 0;
}

struct Fixture {
  engine::Player player;
  std::shared_ptr<script::LuaState> state;
  engine::Ref<engine::GameObject> go;

  Fixture() {
    orlith::InstallComponents();
    state = script::LuaState::Create();
    lua_State* L = state->L();
    script::Registrar r(L);
    r.BeginModule();
    orlith::LuaCmp::Register(L);
    r.EndModule();
    orlith::LuaBinder::Bind(L);
    for (const char* cls : {"Engine.GameObject", "Engine.Component"}) {
      r.ReopenClass(cls);
      r.Function("AnchorChild", &AnchorChild);
      r.Property("anchorLocalPosition", &AnchorGetLocalPosition);
      r.Property("anchorLocalX", &AnchorGetLocalPosition, &AnchorSetLocalX);
      r.EndClass();
    }
    state->Start();
    go = engine::GameObject::Create("bench");
    for (const char* name : {"a", "b", "c", "d", "item"}) {
      engine::GameObject::Create(name)->transform()->SetParent(go->transform());
    }
    script::PushObject(L, go.Get());
    lua_setglobal(L, "go");
  }
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

void RunLoop(benchmark::State& s, const std::string& body) {
  orlith::bench::RunLoop(s, Shared().state->L(), body);
}

void BM_Child_ByName(benchmark::State& s) { RunLoop(s, "r = go:Child('item')"); }
void BM_Anchor_ChildByName(benchmark::State& s) { RunLoop(s, "r = go:AnchorChild('item')"); }
void BM_Child_ByIndex(benchmark::State& s) { RunLoop(s, "r = go:Child(3)"); }
void BM_Anchor_ChildByIndex(benchmark::State& s) { RunLoop(s, "r = go:AnchorChild(3)"); }
void BM_LocalPosition_Read(benchmark::State& s) { RunLoop(s, "r = go.localPosition"); }
void BM_Anchor_LocalPositionRead(benchmark::State& s) { RunLoop(s, "r = go.anchorLocalPosition"); }
void BM_LocalX_Write(benchmark::State& s) { RunLoop(s, "go.localX = i"); }
void BM_Anchor_LocalXWrite(benchmark::State& s) { RunLoop(s, "go.anchorLocalX = i"); }

BENCHMARK(BM_Child_ByName);
BENCHMARK(BM_Anchor_ChildByName);
BENCHMARK(BM_Child_ByIndex);
BENCHMARK(BM_Anchor_ChildByIndex);
BENCHMARK(BM_LocalPosition_Read);
BENCHMARK(BM_Anchor_LocalPositionRead);
BENCHMARK(BM_LocalX_Write);
BENCHMARK(BM_Anchor_LocalXWrite);

}  // namespace
