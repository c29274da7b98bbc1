#include "game/game_main.h"

#include "session/lua_server.h"
#include "host/lua_manager.h"
#include "host/lua_sdk.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"

namespace orlith {

ENGINE_DEFINE_TYPE(GameMain, "GameMain", "Game")

void GameMain::OnLuaStatePerStart(script::LuaState& state) {
  lua_State* L = state.L();
  if (!L) return;
  lua_pushboolean(L, 1);
  lua_setglobal(L, "E2022");
}

std::function<void()>& GameMain::FormatterInstall() {
  static std::function<void()> hook;
  return hook;
}

void GameMain::OnInit() {
  // A host still recorded (a second GameMain) is kept and gets the handlers again.
  LuaManager* host = LuaManager::Init();
  if (host) host->OnLuaStatePerStart.Add(&GameMain::OnLuaStatePerStart);
  // The scripts' game-server session, found as the scene object "LuaServer".
  auto session = engine::GameObject::Create("LuaServer");
  session->transform()->SetParent(gameObject()->transform(), false);
  engine::Ref<LuaServer> server = session->AddComponent<LuaServer>();
  // At quit the host goes before the scene: the session ends with its table (tasks
  // cleared, "Dispose" called) while the table's state still runs.
  if (host) {
    host->OnLuaStateDispose.Add([server](script::LuaState& state) {
      LuaServer* s = server.Get();
      if (s && s->BoundState() == state.L()) s->Shutdown();
    });
  }
  // The platform-SDK bridge as its script-facing class: the scene object "LuaSDK".
  CoreModule<SDK>::Init<LuaSDK>();
  if (FormatterInstall()) FormatterInstall()();
}

}  // namespace orlith
