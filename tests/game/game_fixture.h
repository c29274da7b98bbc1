// tests/game/game_fixture.h
#pragma once
// The game started as the client starts it: InstallGame, a GameMain on the first
// scene's root, and the frames the host takes to open its main state and run the
// entry script. Tests then run Lua on that state and read its globals.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/game_main.h"
#include "game/game_startup.h"
#include "host/lua_file_loader.h"
#include "host/lua_manager.h"
#include "host/script_pack.h"
#include "platform/engine/application.h"
#include "platform/engine/game_object.h"
#include "platform/engine/player.h"
#include "platform/script/loader.h"
#include "platform/script/objects.h"
#include "tests/support/host_fixture.h"
#include "tests/support/lua_state.h"
#include "tests/support/rect_module.h"

namespace orlith::test {

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallGame();
    engine::Application::set_persistentDataPath(tree_.Path("data"));
    engine::Application::set_streamingAssetsPath(tree_.Path("builtin"));
    script::Loader::Install(std::make_unique<script::Loader>());
    LuaFileLoader::AllowUnsignedScripts(true);  // the scripts written here are unsigned
  }
  void TearDown() override { LuaFileLoader::AllowUnsignedScripts(false); }

  // A downloaded script, packed as the packer writes it.
  void Script(const std::string& name, const std::string& source) {
    tree_.Write("data/crc/" + ScriptKey(name), PackedText(source));
  }

  engine::Ref<GameMain> StartGame() {
    engine::Ref<engine::GameObject> root = engine::GameObject::Create("Main");
    return root->AddComponent<GameMain>();
  }

  // Starts the game with this entry script and steps until the host has run it.
  void StartWithEntry(const std::string& entry) {
    Script("Rect", kRectModule);
    Script("entry", entry);
    StartGame();
    for (int i = 0; i < 3; ++i) player_.Step(0.02f);
    ASSERT_TRUE(State()) << "the host opened no state";
  }

  // The host's open main state, null before it opens.
  script::LuaState* State() {
    std::shared_ptr<script::LuaState> state = LuaManager::mainState();
    return state && state->IsOpen() ? state.get() : nullptr;
  }
  lua_State* L() { return State()->L(); }

  void Run(const std::string& code) { State()->DoString(code, "test"); }
  std::string ErrorOf(const std::string& code) { return ScriptErrorOf(*State(), code); }
  // An expression's value through tostring.
  std::string Eval(const std::string& expr) {
    Run("__eval = tostring(" + expr + ")");
    return Global("__eval");
  }

  // The value of a global of the running host's state, as text.
  std::string Global(const char* name) {
    script::LuaState* state = State();
    if (!state) return "<no state>";
    lua_State* L = state->L();
    lua_getglobal(L, name);
    lua_getglobal(L, "tostring");
    lua_insert(L, -2);
    lua_call(L, 1, 1);
    size_t length = 0;
    const char* bytes = lua_tolstring(L, -1, &length);
    std::string text(bytes, length);  // zero bytes included
    lua_pop(L, 1);
    return text;
  }

  // Makes the object a global of the main state.
  void SetGlobal(const char* name, engine::Object* object) {
    script::PushObject(L(), object);
    lua_setglobal(L(), name);
  }

  TempTree tree_;
  engine::Player player_;
};

}  // namespace orlith::test
