// The asset system in the program's start-up: the first module Main brings up,
// and the loader of the core modules' templates.

#include "assets/core/asset_manager.h"
#include "assets/core/asset_startup.h"
#include "core/core_module.h"
#include "core/main.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "tests/assets/core/asset_fixture.h"

namespace orlith::test {
namespace {

class GameMain : public Main {
  ENGINE_SCRIPT(GameMain, Main)
 protected:
  void OnInit() override { managerAtInit = AssetManager::Instance() != nullptr; }

 public:
  bool managerAtInit = false;
};
ENGINE_DEFINE_TYPE(GameMain, "Test.Assets.GameMain", "Test.Assets")

class TestModule : public CoreModule<TestModule> {
  ENGINE_SCRIPT(TestModule, CoreModule<TestModule>)
};
ENGINE_DEFINE_TYPE(TestModule, "Test.Assets.TestModule", "Test.Assets")

class AssetStartupTest : public AssetTest {};

TEST_F(AssetStartupTest, MainBringsUpTheManagerFirst) {
  InstallAssetSystem();
  auto main = engine::GameObject::Create("main")->AddComponent<GameMain>();
  ASSERT_TRUE(main);
  EXPECT_TRUE(main->managerAtInit);
  AssetManager* manager = AssetManager::Instance();
  ASSERT_TRUE(manager);
  EXPECT_EQ(manager->transform()->parent(), main->transform());
  EXPECT_EQ(AssetManager::rootPath(), Dir("data"));
}

TEST_F(AssetStartupTest, ModuleTemplatesComeFromTheAssetSystem) {
  InstallAssetSystem();
  Write("builtin/Prefab/TestModule.prefab",
        R"({"objects":[{"name":"TestModule","components":[{"type":"Test.Assets.TestModule"}],
            "children":[{"name":"marker"}]}]})");
  TestModule* module = TestModule::Init();
  ASSERT_TRUE(module);
  EXPECT_EQ(module->transform()->childCount(), 1) << "made from the template";
  EXPECT_TRUE(AssetManager::GetAsset("TestModule")) << "loaded as an asset";
}

// A module's template is optional: none is no failed load (it used to log one, and
// keep a record of the name).
TEST_F(AssetStartupTest, AModuleWithoutATemplateIsNoFailedLoad) {
  InstallAssetSystem();
  TestModule* module = TestModule::Init();
  ASSERT_TRUE(module);
  EXPECT_FALSE(Logged(engine::LogType::Warning, "load asset"));
  EXPECT_TRUE(Logged(engine::LogType::Log, "Can't find prefab for [TestModule]"));
  EXPECT_FALSE(AssetManager::GetAsset("TestModule"));
}

}  // namespace
}  // namespace orlith::test
