// "GetCmp" of the scene extension library called from Lua (by class name on a scene
// object, by class name on a transform, with a type value), each beside a
// hand-written C API function doing the same lookup (read the userdata,
// GetComponent, PushObject), put in the same class tables and called the same way.
// "cmpLua" is reported beside them. Report the ratio of each pair; wall-clock times
// drift on a shared machine, so count_instructions.sh beside this file counts
// instructions per lookup under callgrind and prints the ratios.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <string_view>

#include "bench/components/lua_loop.h"
#include "components/components_startup.h"
#include "components/containers/lua_container.h"
#include "components/core/lua_cmp.h"
#include "host/lua/lua_binder.h"
#include "host/lua_srf.h"
#include "platform/engine/collider.h"
#include "platform/engine/game_object.h"
#include "platform/engine/player.h"
#include "platform/engine/transform.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"
#include "platform/script/state.h"

namespace {

using orlith::LuaCmp;


// The anchor: the same lookup written plainly against the C API.
int AnchorGetCmp(lua_State* L) {
  engine::Object* o = script::ToObject(L, 1);
  engine::GameObject* go = engine::Cast<engine::GameObject>(o);
  if (!go) {
    auto* c = engine::Cast<engine::Component>(o);
    go = c ? c->gameObject() : nullptr;
  }
  if (!go) return luaL_error(L, "no receiver");
  if (lua_type(L, 2) == LUA_TSTRING) {
    size_t n = 0;
    const char* s = lua_tolstring(L, 2, &n);
    script::PushObject(L, go->GetComponent(std::string_view(s, n)).Get());
  } else {
    const engine::Type* type = script::ToType(L, 2);
    script::PushObject(L, type ? go->GetComponent(*type).Get() : nullptr);
  }
  return 1;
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
    LuaCmp::Register(L);
    orlith::LuaContainer::Register(L);
    orlith::LuaSrf::Register(L);
    r.EndModule();
    orlith::LuaBinder::Bind(L);
    for (const char* cls : {"Engine.GameObject", "Engine.Component"}) {
      r.ReopenClass(cls);
      r.Function("AnchorGetCmp", &AnchorGetCmp);
      r.EndClass();
    }
    state->Start();
    go = engine::GameObject::Create("bench");
    go->AddComponent<engine::BoxCollider>();
    engine::Ref<LuaCmp> cmp = go->AddComponent<LuaCmp>();
    state->DoString("bench = {}");
    lua_getglobal(L, "bench");
    cmp->mTableRef = luaL_ref(L, LUA_REGISTRYINDEX);
    cmp->mLuaState = state;
    script::PushObject(L, go.Get());
    lua_setglobal(L, "go");
    script::PushObject(L, go->transform());
    lua_setglobal(L, "tr");
    script::PushType(L, &engine::BoxCollider::StaticType());
    lua_setglobal(L, "tBox");
  }
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

void RunLoop(benchmark::State& s, const std::string& body) {
  orlith::bench::RunLoop(s, Shared().state->L(), "r = " + body);
}

void BM_GetCmp_ByName(benchmark::State& s) { RunLoop(s, "go:GetCmp('BoxCollider')"); }
void BM_Anchor_ByName(benchmark::State& s) { RunLoop(s, "go:AnchorGetCmp('BoxCollider')"); }
void BM_GetCmp_ByNameOnTransform(benchmark::State& s) { RunLoop(s, "tr:GetCmp('BoxCollider')"); }
void BM_Anchor_ByNameOnTransform(benchmark::State& s) { RunLoop(s, "tr:AnchorGetCmp('BoxCollider')"); }
void BM_GetCmp_ByType(benchmark::State& s) { RunLoop(s, "go:GetCmp(tBox)"); }
void BM_Anchor_ByType(benchmark::State& s) { RunLoop(s, "go:AnchorGetCmp(tBox)"); }
void BM_CmpLua(benchmark::State& s) { RunLoop(s, "go.cmpLua"); }

BENCHMARK(BM_GetCmp_ByName);
BENCHMARK(BM_Anchor_ByName);
BENCHMARK(BM_GetCmp_ByNameOnTransform);
BENCHMARK(BM_Anchor_ByNameOnTransform);
BENCHMARK(BM_GetCmp_ByType);
BENCHMARK(BM_Anchor_ByType);
BENCHMARK(BM_CmpLua);

}  // namespace
