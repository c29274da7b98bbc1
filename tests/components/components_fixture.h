// tests/components/components_fixture.h
#pragma once
// The real script host with the components installed, started on a small script
// set, and helpers that read the main state from C++.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "components/components_startup.h"
#include "components/core/lua_cmp.h"
#include "host/lua/lua_binder.h"
#include "host/lua_file_loader.h"
#include "host/lua_manager.h"
#include "platform/engine/application.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/script/loader.h"
#include "platform/script/objects.h"
#include "platform/script/script_error.h"
#include "platform/script/universe_lock.h"
#include "tests/support/host_fixture.h"
#include "tests/support/lua_state.h"

namespace orlith::test {

// Hooks that record what they see; the bind hook completes the bind itself and
// returns at once when nested. A table with `failDispose` makes the dispose hook raise.
inline constexpr const char* kHooks = R"(
  seen = {}
  function note(s) seen[#seen + 1] = s end
  kept = setmetatable({}, {__mode = "k"})
  function OnBind(t, cmp)
    note("bind " .. tostring(rawget(t, "name")))
    if rawget(t, "failBind") then error("bind broke") end
    if rawget(t, "__binding") then return end
    t.__binding = true
    cmp.luaTable = t
    t.__binding = nil
  end
  function OnDispose(t, cmp)
    note("dispose " .. tostring(rawget(t, "name")) .. " " .. tostring(cmp.luaTable == t))
    if rawget(t, "failDispose") then error("dispose broke") end
  end
  function OnLoad(c, name, text)
    note("load " .. name .. " " .. tostring(text))
    if name == "bad" then error("load broke") end
    c.luaTable = {name = name}
  end
  LuaCmp.Init(OnBind, OnDispose, OnLoad, nil)
)";

class ComponentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallComponents();
    LuaBinder::RegisterType();
    engine::Application::ResetRunState();
    engine::Application::set_persistentDataPath(tree_.Path("data"));
    engine::Application::set_streamingAssetsPath(tree_.Path("builtin"));
    script::Loader::Install(std::make_unique<script::Loader>());
    LuaFileLoader::AllowUnsignedScripts(true);  // the scripts packed here are unsigned
  }
  void TearDown() override {
    if (host_.Live()) host_->DestroyImmediate();
    LuaFileLoader::AllowUnsignedScripts(false);
    engine::Application::ResetRunState();
  }

  // A new host running `entry`.
  void Start(std::string_view entry = kHooks) {
    tree_.Write("src/entry.lua", entry);
    ASSERT_EQ(PackScriptFolder({tree_.Path("src"), tree_.Path("data")}).error, "");
    host_ = engine::Ref<LuaManager>(LuaManager::Init());
    Frame();
    Frame();
    ASSERT_TRUE(LuaManager::isStart());
  }
  void Frame(float seconds = 0.02f) { player_.Step(seconds); }

  lua_State* L() { return LuaManager::mainState()->L(); }
  void Run(const std::string& code) { LuaManager::mainState()->DoString(code, "test"); }
  std::string ErrorOf(const std::string& code) { return ScriptErrorOf(*LuaManager::mainState(), code); }
  // Each code must fail with exactly its message.
  struct ErrorCase {
    const char* code;
    const char* error;
  };
  void ExpectErrors(std::initializer_list<ErrorCase> cases) {
    for (const ErrorCase& c : cases) {
      SCOPED_TRACE(c.code);
      EXPECT_EQ(ErrorOf(c.code), c.error);
    }
  }
  std::string Value(const std::string& expr) { return ScriptValueOf(*LuaManager::mainState(), expr); }
  // A new component of kind T on a new object, also the script global `name`.
  template <class T = LuaCmp>
  engine::Ref<T> Add(const std::string& name) {
    engine::Ref<engine::GameObject> go = engine::GameObject::Create(name);
    engine::Ref<T> cmp = go->AddComponent<T>();
    script::UniverseGuard universe(L());
    script::PushObject(L(), cmp.Get());
    lua_setglobal(L(), name.c_str());
    return cmp;
  }
  // The notes the hooks wrote since the last call, joined by "|".
  std::string Seen() {
    std::string out = Value("table.concat(seen, '|')");
    Run("seen = {}");
    return out;
  }

  TempTree tree_;
  engine::Player player_;
  engine::LogCapture log_;
  engine::Ref<LuaManager> host_;
};

}  // namespace orlith::test
