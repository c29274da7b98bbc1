// game/game_main.h
#pragma once
// GameMain: the game's start-up component, the Main that the first scene's root
// object carries. Main's creation step brings up the core modules and then OnInit,
// where GameMain brings up, in this order: the script host (LuaManager), a handler
// on the host's state-start event that sets the script global "E2022" to true (so
// it holds before the entry script's first line), the game-server session (the
// scene object "LuaServer"; the host's teardown ends it first, so its table's
// "OnClearTask" and "Dispose" run while the state still does), the platform-SDK
// module as LuaSDK (the scene object "LuaSDK", off until the scripts switch it on)
// and the script-side formatter of localised texts, a hook run in its place when
// set. Main thread only.

#include <functional>

#include "core/main.h"
#include "platform/script/state.h"

namespace orlith {

class GameMain : public Main {
  ENGINE_SCRIPT(GameMain, Main)

 public:
  GameMain() = default;

  // The state-start handler: the global "E2022" becomes true in that state.
  static void OnLuaStatePerStart(script::LuaState& state);

  // Run by OnInit last: installs the script-side formatter of localised texts.
  static std::function<void()>& FormatterInstall();

 protected:
  void OnInit() override;
};

}  // namespace orlith
