// The loader classes as scripts see them.

#include "assets/core/asset_manager.h"
#include "assets/core/lua/asset_lua.h"
#include "assets/core/multi_asset_loader.h"
#include "assets/core/single_asset_loader.h"
#include "platform/engine/game_object.h"
#include "platform/script/objects.h"
#include "tests/assets/core/asset_fixture.h"
#include "tests/support/lua_state.h"

namespace orlith::test {
namespace {

using engine::Ref;

class AssetLoaderLuaTest : public LuaStateTest<AssetTest> {
 protected:
  void SetUp() override {
    AssetTest::SetUp();
    go_ = engine::GameObject::Create("lua loaders");
    engine::EnsureRegistered<AssetLoader, SingleAssetLoader, MultiAssetLoader>();
    for (const char* name : {"hero", "tex_a"}) TextPackage(std::string("builtin/") + name + ".respk", name, name);
    Tree(R"({"name":"hero"},{"name":"tex_a"})");
    InitManager();
    OpenState([](lua_State* L) { RegisterAssetClasses(L); });
    single_ = go_->AddComponent<SingleAssetLoader>();
    other_ = go_->AddComponent<SingleAssetLoader>();
    multi_ = go_->AddComponent<MultiAssetLoader>();
    Global("single", single_.Get());
    Global("other", other_.Get());
    Global("multi", multi_.Get());
  }
  void TearDown() override {
    go_->DestroyImmediate();
    CloseState();
    AssetTest::TearDown();
  }
  void Global(const char* name, engine::Object* o) {
    script::PushObject(L, o);
    lua_setglobal(L, name);
  }

  Ref<engine::GameObject> go_;
  Ref<SingleAssetLoader> single_, other_;
  Ref<MultiAssetLoader> multi_;
};

TEST_F(AssetLoaderLuaTest, SingleLoaderMembers) {
  Run(R"(
    assert(AssetLoader.ANIM_WAIT_TIME == 0.5)
    assert(not single.isDone and single.process == 0 and not single.isTimeOut)
    local seen = {}
    local function onLoad(loader, asset) seen[#seen + 1] = {loader, asset.name} end
    single.onAssetLoad = onLoad
    assert(single.onAssetLoad == onLoad, "reads back as the function given")
    single.async = false
    single:Load("hero")
    assert(#seen == 1 and seen[1][1] == single and seen[1][2] == "hero")
    assert(single.isDone and single.process == 1)
    local hero = AssetManager.GetAsset("hero")
    assert(single:Contains(hero) and not other:Contains(hero))
    assert(single:GetAsset("Engine.TextAsset") == hero.res)
    assert(single:GetAsset("hero", "Engine.TextAsset") == hero.res)
    assert(single:GetAsset("No.Such.Type") == nil)
    single.processMsg = "mine"
    assert(single.processMsg == "", "reads the asset's")
    assert(tostring(single):find("SingleAssetLoader") ~= nil)
    assert(single == single and single ~= other)
    single:Dispose()
    assert(not single:Contains(hero) and not single.isDone)
    single.onAssetLoad = nil
    assert(single.onAssetLoad == nil)
    single.async = true
    single:LoadAsync("tex_a")
    assert(single.async == true)
  )");
  EXPECT_TRUE(single_->async);
  EXPECT_EQ(single_->mAssetName, "tex_a");
}

TEST_F(AssetLoaderLuaTest, InvalidArgumentsNameTheMember) {
  struct Case {
    const char* code;
    const char* message;
  };
  const Case cases[] = {
      {"single:GetAsset(1, 2, 3)", "invalid arguments to method: SingleAssetLoader.GetAsset"},
      {"single:GetAsset()", "invalid arguments to method: SingleAssetLoader.GetAsset"},
      {"single:GetAsset(1)", "invalid arguments to method: SingleAssetLoader.GetAsset"},
      {"multi:GetAsset('Engine.TextAsset')", "invalid arguments to method: MultiAssetLoader.GetAsset"},
      {"multi:GetAsset('a', 'Engine.TextAsset')", "invalid arguments to method: MultiAssetLoader.GetAsset"},
      {"multi:Load(5)", "invalid arguments to method: MultiAssetLoader.Load"},
      {"SingleAssetLoader.Load(nil, 'hero')", "invalid arguments to method: SingleAssetLoader.Load"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(ErrorOf(c.code), c.message);
  }
}

TEST_F(AssetLoaderLuaTest, MultiLoaderReadsNameTablesAndCountsSlotsFromZero) {
  Run(R"(
    multi:Load({"hero", nil, "tex_a", ""})
    assert(multi.isDone)
    local done, progress = multi:doneAndProcess()
    assert(done == true and progress == 1)
    assert(multi:GetAsset(0, "Engine.TextAsset") == AssetManager.GetAsset("hero").res)
    assert(multi:GetAsset(1, "Engine.TextAsset") == AssetManager.GetAsset("tex_a").res)
    assert(multi:GetAsset(2, "Engine.TextAsset") == nil)
    assert(multi.processMsg == "")
    multi:LoadAsync({"hero", "hero"})
    done, progress = multi:doneAndProcess()
    assert(done == false and progress == 0.5 and multi.isDone)
  )");
  EXPECT_EQ(multi_->mAssetNames, (std::vector<std::string>{"hero", "hero"}));
}

TEST_F(AssetLoaderLuaTest, ErrorInOnAssetLoadIsLoggedAndOthersAreStillTold) {
  Run(R"(
    told = 0
    single.onAssetLoad = function() error("boom in callback") end
    other.onAssetLoad = function() told = told + 1 end
    single:LoadAsync("hero")
    other:LoadAsync("hero")
  )");
  Ref<Asset> hero = AssetManager::GetAsset("hero");
  for (int i = 0; i < 50 && !hero->isDone(); ++i) Step();
  ASSERT_TRUE(hero->isDone());
  Run("assert(told == 1, 'the second loader heard')");
  EXPECT_TRUE(Logged(engine::LogType::Exception, "boom in callback"));
  EXPECT_TRUE(Logged(engine::LogType::Exception, "stack traceback"));
  // Told at once (the asset is done): the error is logged, not thrown at the caller.
  Run(R"(single:Load("hero"))");
  EXPECT_EQ(CountLogged("boom in callback"), 2);
}

}  // namespace
}  // namespace orlith::test
