// tests/components/script_asset_fixture.h
#pragma once
// The asset core's fixture (folders, packages, the manager, a Player) with the real
// script host and the components started on top: assets load from small packages
// while Lua runs on the host's main state.

#include <memory>
#include <string>
#include <string_view>

#include "components/components_startup.h"
#include "host/lua/lua_binder.h"
#include "host/lua_file_loader.h"
#include "host/lua_manager.h"
#include "platform/script/loader.h"
#include "platform/script/objects.h"
#include "tests/assets/core/asset_fixture.h"
#include "tests/support/host_fixture.h"
#include "tests/support/lua_state.h"

namespace orlith::test {

class ScriptAssetTest : public AssetTest {
 protected:
  void SetUp() override {
    AssetTest::SetUp();
    InstallComponents();
    LuaBinder::RegisterType();
    engine::Application::ResetRunState();
    script::Loader::Install(std::make_unique<script::Loader>());
    LuaFileLoader::AllowUnsignedScripts(true);  // the scripts packed here are unsigned
  }
  void TearDown() override {
    if (host_.Live()) host_->DestroyImmediate();
    LuaFileLoader::AllowUnsignedScripts(false);
    engine::Application::ResetRunState();
    AssetTest::TearDown();
  }

  void StartHost(std::string_view entry) {
    Write("src/entry.lua", entry);
    ASSERT_EQ(PackScriptFolder({Dir("src"), Dir("data")}).error, "");
    host_ = engine::Ref<LuaManager>(LuaManager::Init());
    Step();
    Step();
    ASSERT_TRUE(LuaManager::isStart());
  }

  lua_State* L() { return LuaManager::mainState()->L(); }
  void Run(const std::string& code) { LuaManager::mainState()->DoString(code, "test"); }
  std::string ErrorOf(const std::string& code) { return ScriptErrorOf(*LuaManager::mainState(), code); }
  std::string Value(const std::string& expr) { return ScriptValueOf(*LuaManager::mainState(), expr); }
  template <class T>
  void SetGlobal(const std::string& name, T* object) {
    script::PushObject(L(), object);
    lua_setglobal(L(), name.c_str());
  }

  engine::Ref<LuaManager> host_;
};

}  // namespace orlith::test
