// The script asset loader and the component's asset interface, from Lua on the
// host's main state, loading small packages of the built-in folder.

#include "components/core/lua_asset_loader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/core/single_asset_loader.h"
#include "components/core/lua_cmp.h"
#include "host/lua_srf.h"
#include "platform/engine/game_object.h"
#include "tests/components/script_asset_fixture.h"

namespace orlith {
namespace {

using engine::Ref;

// No bind hook: assigning "luaTable" binds at once.
constexpr const char* kEntry = R"(
  seen = {}
  function note(s) seen[#seen + 1] = s end
  function Named(x) return x and x.name or tostring(x) end
)";

// Exercises asset loading from Lua against three small packages, hero, tex_a and tex_b, which
// SetUp writes and lists in the tree before it starts the manager and the host. Most tests bind a
// LuaCmp to a table of completion functions, start loads through it or its loader, and step frames
// until the asset is done. The completion functions append to the Lua list seen, which Seen()
// reads and empties, so both the calls and their order can be compared.
class LuaAssetLoaderTest : public test::ScriptAssetTest {
 protected:
  void SetUp() override {
    ScriptAssetTest::SetUp();
    for (const char* name : {"hero", "tex_a", "tex_b"}) TextPackage(std::string("builtin/") + name + ".respk", name, name);
    Tree(R"({"name":"hero"},{"name":"tex_a"},{"name":"tex_b"})");
    InitManager();
    StartHost(kEntry);
  }
  // A component bound to a table with the completion functions, as the global `name`.
  Ref<LuaCmp> Component(const std::string& name) {
    Ref<engine::GameObject> go = engine::GameObject::Create(name);
    Ref<LuaCmp> cmp = go->AddComponent<LuaCmp>();
    SetGlobal(name, cmp.Get());
    // OnLoaded gets either the asset alone or the loader and the asset, and tells them apart by
    // its second argument. The first form notes "lua hero", the second "lua true hero", where true
    // means that the first argument was the global LOADER, which the test has to set beforehand.
    Run(name + R"(.luaTable = {
      OnLoaded = function(self, a, b)
        if b then note("lua " .. tostring(a == LOADER) .. " " .. Named(b)) else note("lua " .. Named(a)) end
      end,
      OnFails = function(self, a) error("load handler broke") end,
    })");
    return cmp;
  }
  std::string Seen() {
    // The list is read before it is emptied, so each call returns only the notes made since the
    // previous one.
    std::string out = Value("table.concat(seen, '|')");
    Run("seen = {}");
    return out;
  }
  void StepUntilDone(const Ref<Asset>& asset) {
    // The limit of 50 steps turns a load that never finishes into a failure instead of a hang. The
    // ASSERT below leaves only this helper, so the calling test carries on after it fails.
    for (int i = 0; i < 50 && asset.Live() && !asset->isDone(); ++i) Step();
    ASSERT_TRUE(asset.Live() && asset->isDone());
  }
  static std::vector<std::string> Names(const LuaAssetLoader& l) {
    std::vector<std::string> out;
    // Keeps the order of mAssets, which lets tests check the order of entries as well as their
    // names.
    for (const auto& [name, asset] : l.mAssets) out.push_back(name);
    return out;
  }
  // Counts loader components on an object, unlike Asset::LoaderCount(), which counts the loaders
  // attached to an asset.
  static int LoaderCount(engine::GameObject* go) {
    std::vector<Ref<LuaAssetLoader>> found;
    go->GetComponents(found);
    return static_cast<int>(found.size());
  }
};

TEST_F(LuaAssetLoaderTest, CompletionCallsLuaFirstThenTheBaseDelegate) {
  Ref<LuaCmp> c = Component("c");
  EXPECT_EQ(Value("c.onAssetLoad"), "nil") << "before any assignment";
  // Assigning the name is enough to give the component a loader, before any asset is asked for,
  // and that loader points back to the component through its lua field.
  Run("c.onAssetLoad = 'OnLoaded'");
  LuaAssetLoader* loader = c->assetLoader();
  ASSERT_NE(loader, nullptr);
  EXPECT_EQ(loader->lua.Raw(), c.Raw());
  EXPECT_EQ(Value("c.onAssetLoad"), "OnLoaded");
  Run("LOADER = c.assetLoader");
  // The base delegate notes into the same Lua list as OnLoaded, so the joined text shows which of
  // the two ran first.
  loader->onAssetLoad = AssetLoader::OnAssetLoad([this](AssetLoader*, Asset* a) { Run("note('base " + a->mName + "')"); });

  struct Case {
    const char* setup;
    const char* seen;
  };
  const Case cases[] = {
      {"c.assetLoader.transferSelf = false", "lua hero|base hero"},
      {"c.assetLoader.transferSelf = true", "lua true hero|base hero"},  // (loader, asset)
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.setup);
    Run(k.setup);
    Run("hero = c:LoadAssetAsync('hero')");
    Ref<Asset> hero = AssetManager::GetAsset("hero");
    StepUntilDone(hero);
    EXPECT_EQ(Seen(), k.seen);
    Run("c:DisposeAsset()");
    // DisposeAsset only detaches the asset. Unloading it as well makes the next row run a new load
    // instead of meeting one that is already done.
    AssetManager::UnLoadAsset("hero", true);
  }
}

TEST_F(LuaAssetLoaderTest, ALuaErrorSkipsTheBaseDelegateForThatAssetOnly) {
  Ref<LuaCmp> c = Component("c");
  Run("c.onAssetLoad = 'OnFails'");
  LuaAssetLoader* loader = c->assetLoader();
  std::vector<std::string> base;
  loader->onAssetLoad = AssetLoader::OnAssetLoad([&](AssetLoader*, Asset* a) { base.push_back(a->mName); });
  // Another loader of the same asset is still told.
  Ref<engine::GameObject> go = engine::GameObject::Create("other");
  // This loader waits for the same hero asset as the component's, so it shows whether an error in
  // one loader's Lua call stops the others from being told.
  Ref<SingleAssetLoader> other = go->AddComponent<SingleAssetLoader>();
  std::vector<std::string> told;
  other->onAssetLoad = AssetLoader::OnAssetLoad([&](AssetLoader*, Asset* a) { told.push_back(a->mName); });
  Run("c:LoadAssetAsync('hero')");
  other->LoadAsync("hero");
  StepUntilDone(AssetManager::GetAsset("hero"));
  // The Lua call comes first and raised, so the base delegate of the same loader was skipped for
  // hero. The error ends up in the log and does not reach the stepping code.
  EXPECT_TRUE(base.empty());
  EXPECT_EQ(told, std::vector<std::string>{"hero"});
  EXPECT_TRUE(Logged(engine::LogType::Exception, "load handler broke"));

  Run("c.onAssetLoad = 'OnLoaded'");
  Run("c:LoadAssetAsync('tex_a')");
  StepUntilDone(AssetManager::GetAsset("tex_a"));
  // With a working handler the base delegate is called again, and hero is not made up for: the
  // list holds tex_a alone.
  EXPECT_EQ(base, std::vector<std::string>{"tex_a"});
}

TEST_F(LuaAssetLoaderTest, ALoaderDestroyedMidLoadMakesNoLuaCall) {
  Ref<LuaCmp> c = Component("c");
  Run("c.onAssetLoad = 'OnLoaded'; c:LoadAssetAsync('hero')");
  Ref<Asset> hero = AssetManager::GetAsset("hero");
  ASSERT_TRUE(hero.Live());
  // The load must still be under way here, otherwise destroying the loader would prove nothing
  // about pending calls.
  ASSERT_FALSE(hero->isDone());
  EXPECT_EQ(hero->LoaderCount(), 1);
  engine::DestroyImmediate(c->assetLoader());
  EXPECT_EQ(hero->LoaderCount(), 0);
  // Gives the load time to go on without its loader, so that a late completion call would show up
  // in the notes.
  for (int i = 0; i < 10; ++i) Step();
  EXPECT_EQ(Seen(), "");
}

TEST_F(LuaAssetLoaderTest, DoneAndProcessDividesByEveryEntry) {
  Ref<LuaCmp> c = Component("c");
  Run("loader = c:LoadAssetAsync('hero', 'tex_a', 'tex_b', 'hero')");
  LuaAssetLoader* loader = c->assetLoader();
  ASSERT_NE(loader, nullptr);
  EXPECT_EQ(Names(*loader), (std::vector<std::string>{"hero", "tex_a", "tex_b"})) << "in order, once a name";
  EXPECT_EQ(Value("loader == c.assetLoader"), "true");
  EXPECT_EQ(Value("loader:Contains(c:GetAsset('hero'))"), "true");

  // Set by hand, before any frame runs the loads.
  auto set = [&](const char* name, AssetStatus status, float percent) {
    Asset* a = loader->GetAsset(name).Get();
    a->mStatus = status;
    a->mPercent = percent;
    a->mExpiredTime = 1e9f;
  };
  set("hero", AssetStatus::Loaded, 1);
  set("tex_a", AssetStatus::Loading, 0.5f);
  set("tex_b", AssetStatus::Loading, 0);
  // The progress is the mean over the entries: (1 + 0.5 + 0) / 3 = 0.5. It is not done while tex_a
  // and tex_b are still loading.
  EXPECT_EQ(Value("table.concat({tostring(loader:doneAndProcess(0)), select(2, loader:doneAndProcess(0))}, ' ')"),
            "false 0.5");
  EXPECT_EQ(Value("tostring(loader.isDone) .. ' ' .. loader.process"), "false 0.5");
  set("tex_a", AssetStatus::Loaded, 1);
  set("tex_b", AssetStatus::Loaded, 1);
  // A destroyed asset still counts, and is skipped.
  engine::DestroyImmediate(loader->GetAsset("tex_b").Get());
  EXPECT_EQ(Value("loader:doneAndProcess(0)"), "true");
  // The destroyed tex_b adds nothing to the sum but stays in the divisor: (1 + 1) / 3 = 2/3. So
  // the answer can be done while the progress is below 1. The tolerance allows for float rounding.
  EXPECT_EQ(Value("math.abs(select(2, loader:doneAndProcess(0)) - 2 / 3) < 1e-6"), "true");

  Run("loader:Dispose()");
  EXPECT_TRUE(loader->mAssets.empty());
  // An empty loader counts as done with progress 0, so there is no division by a count of zero.
  EXPECT_EQ(Value("table.concat({tostring(loader:doneAndProcess(0)), select(2, loader:doneAndProcess(0))}, ' ')"),
            "true 0");
  EXPECT_EQ(Value("tostring(loader.isDone) .. ' ' .. loader.process"), "true 0");
}

TEST_F(LuaAssetLoaderTest, TheComponentMakesItsLoaderOnDemandAndReusesIt) {
  Ref<LuaCmp> c = Component("c");
  engine::GameObject* go = c->gameObject();
  EXPECT_EQ(Value("c:GetAsset('hero')"), "nil");
  // Disposing by name without a loader does nothing, and must not make a loader just to search it.
  Run("c:DisposeAsset('hero')");
  EXPECT_EQ(Value("c.assetLoader"), "nil");
  EXPECT_EQ(LoaderCount(go), 0) << "GetAsset and DisposeAsset make no loader";

  EXPECT_EQ(Value("Named(c:LoadAsset('hero'))"), "hero");
  LuaAssetLoader* first = c->assetLoader();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Value("Named(c:LoadAsset('tex_a', nil))"), "tex_a") << "a nil type gives the handle";
  EXPECT_EQ(LoaderCount(go), 1);
  EXPECT_EQ(c->assetLoader(), first);
  EXPECT_EQ(Value("Named(c:GetAsset('hero'))"), "hero");
  EXPECT_EQ(Value("Named(c.assetLoader:GetAsset('hero'))"), "hero");
  // Hero is held, but an unknown type name finds nothing in it and gives nil rather than the
  // handle.
  EXPECT_EQ(Value("c.assetLoader:GetAsset('hero', 'NoSuchType')"), "nil");

  // A number is no name: nothing is found or started.
  EXPECT_EQ(Value("c:LoadAsset(12)"), "nil");
  EXPECT_EQ(Value("c:LoadAssetAsync(12)"), "nil");
  EXPECT_EQ(Value("c:GetAsset(12)"), "nil");
  EXPECT_EQ(Names(*first), (std::vector<std::string>{"hero", "tex_a"}));

  // By name: detached in order, not disposed; alone: everything.
  Run("c:LoadAsset('tex_b')");
  Run("c:DisposeAsset('tex_b', 'hero')");
  EXPECT_EQ(Names(*first), std::vector<std::string>{"tex_a"});
  // Detaching brings the asset's loader count to 0 yet leaves its resource live, so losing the
  // last loader does not by itself release anything.
  EXPECT_EQ(AssetManager::GetAsset("hero")->LoaderCount(), 0);
  EXPECT_TRUE(AssetManager::GetAsset("hero")->mRes.Live());
  Run("c:DisposeAsset()");
  EXPECT_TRUE(first->mAssets.empty());

  // A loader already on the object is taken, not a second one.
  Ref<engine::GameObject> other = engine::GameObject::Create("d");
  Ref<LuaAssetLoader> placed = other->AddComponent<LuaAssetLoader>();
  // The component looks for a loader on its object when it is created, so the loader has to be
  // added first for this case. Taking it over does not fill in the loader's lua field, which stays
  // null.
  Ref<LuaCmp> d = other->AddComponent<LuaCmp>();
  EXPECT_EQ(d->assetLoader(), placed.Get()) << "found when the component was created";
  EXPECT_EQ(placed->lua.Raw(), nullptr) << "the loader came first";
}

TEST_F(LuaAssetLoaderTest, GetSrfDecodesTheAuthoredDataOrAnswersNil) {
  Ref<LuaCmp> c = Component("c");
  // select('#', ...) counts the returned values, which separates a single nil (1) from no value at
  // all (0). Comparing with nil could not tell them apart.
  EXPECT_EQ(Value("select('#', c:GetSrf())"), "1") << "no data holder: nil";
  EXPECT_EQ(Value("c.srf"), "nil");
  // A holder without data pushes nothing: no values at all.
  Ref<engine::GameObject> go = engine::GameObject::Create("authored");
  Ref<LuaSrf> srf = go->AddComponent<LuaSrf>();
  // The component picks up the data holder when it is created, so the holder must already be on
  // the object.
  Ref<LuaCmp> d = go->AddComponent<LuaCmp>();
  EXPECT_EQ(d->mSrf.Raw(), srf.Raw());
  SetGlobal("d", d.Get());
  EXPECT_EQ(Value("select('#', d:GetSrf())"), "0");
  EXPECT_EQ(Value("select('#', LuaCmp.GetSrf())"), "1");
}

TEST_F(LuaAssetLoaderTest, ScriptFunctionsRefuseWrongForms) {
  Ref<LuaCmp> c = Component("c");
  Run("c:LoadAsset('hero'); loader = c.assetLoader");
  struct Case {
    const char* code;
    const char* error;
  };
  // A colon call passes the object as the first argument, so c:LoadAsset() is reported with 1
  // argument and LuaCmp.LoadAsset() with 0. The messages are compared in full, so a change of
  // wording breaks these rows.
  const Case cases[] = {
      {"c:LoadAsset()", "no overload for method takes '1' arguments"},
      {"LuaCmp.LoadAsset()", "no overload for method takes '0' arguments"},
      {"c:LoadAssetAsync()", "LuaCmp.LoadAssetAsync(LuaCmp luaCmp, String assetName) requires at least 2 params"},
      {"LuaCmp.LoadAsset(loader, 'hero')", "LuaCmp expected, got LuaAssetLoader"},
      {"loader:Dispose(1)", "invalid arguments to method: LuaAssetLoader.Dispose"},
      {"loader:Dispose('hero')", "invalid arguments to method: LuaAssetLoader.Dispose"},
      {"loader:Dispose('hero', true, 1)", "invalid arguments to method: LuaAssetLoader.Dispose"},
      {"loader:GetAsset()", "invalid arguments to method: LuaAssetLoader.GetAsset"},
      {"loader:GetAsset('hero', 1)", "invalid arguments to method: LuaAssetLoader.GetAsset"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.code);
    // A refused call must leave the Lua stack at the height it had before.
    const int top = lua_gettop(L());
    EXPECT_EQ(ErrorOf(k.code), k.error);
    EXPECT_EQ(lua_gettop(L()), top);
  }
  // The variables read anything else as none.
  EXPECT_EQ(Value("LuaCmp.GetSrf(loader)"), "nil");
  EXPECT_EQ(Value("LuaCmp.GetAsset(nil, 'hero')"), "nil");
}

TEST_F(LuaAssetLoaderTest, DisposeWithTheFlagReleasesTheHeldAssets) {
  Ref<LuaCmp> c = Component("c");
  struct Case {
    const char* dispose;
    bool released;
  };
  // Each form, with or without a name, is tried with both flags. The asset is detached in all four
  // rows, and only true also releases its resource.
  const Case cases[] = {{"loader:Dispose(false)", false}, {"loader:Dispose('hero', false)", false},
                        {"loader:Dispose(true)", true}, {"loader:Dispose('hero', true)", true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.dispose);
    // Loads hero again for each row, because the row before has detached it and may have released
    // it.
    Run("c:LoadAsset('hero'); loader = c.assetLoader");
    Ref<Asset> hero = AssetManager::GetAsset("hero");
    ASSERT_TRUE(hero->mRes.Live());
    Run(k.dispose);
    EXPECT_FALSE(c->assetLoader()->Contains(hero.Get()));
    EXPECT_EQ(hero->LoaderCount(), 0);
    EXPECT_EQ(!hero->mRes.Live(), k.released);
  }
}

TEST_F(LuaAssetLoaderTest, ACompanionForwardsTheLoaderOnItsObject) {
  Ref<LuaCmp> c = Component("c");
  Ref<engine::GameObject> go = engine::GameObject::Create("loading");
  Ref<SingleAssetLoader> single = go->AddComponent<SingleAssetLoader>();
  // The companion looks for a loader on its own object when it is created, so single has to be
  // added before it.
  Ref<LuaOnAssetLoad> forward = go->AddComponent<LuaOnAssetLoad>();
  EXPECT_EQ(forward->loader.Raw(), single.Raw());
  // The component may sit on another object: the completion name is looked up in the table bound
  // to c, not on the loading object.
  forward->lua = c;
  forward->onLuaAssetLoad = "OnLoaded";
  single->LoadAsync("hero");
  StepUntilDone(AssetManager::GetAsset("hero"));
  EXPECT_EQ(Seen(), "lua hero");
  forward->transferLoader = true;
  // LOADER has to be the companion's loader before the load completes, or OnLoaded would note "lua
  // false tex_a".
  SetGlobal("LOADER", single.Get());
  single->LoadAsync("tex_a");
  StepUntilDone(AssetManager::GetAsset("tex_a"));
  EXPECT_EQ(Seen(), "lua true tex_a");

  engine::DestroyImmediate(forward.Get());
  EXPECT_FALSE(single->onAssetLoad) << "left the delegate";
  single->LoadAsync("tex_b");
  StepUntilDone(AssetManager::GetAsset("tex_b"));
  EXPECT_EQ(Seen(), "");

  // Nothing to join: nothing happens, now or at destruction.
  Ref<engine::GameObject> bare = engine::GameObject::Create("bare");
  Ref<LuaOnAssetLoad> alone = bare->AddComponent<LuaOnAssetLoad>();
  EXPECT_FALSE(alone->loader.Raw());
  // With no loader found there is no delegate to leave, and destruction has to cope with that.
  engine::DestroyImmediate(alone.Get());
}

TEST_F(LuaAssetLoaderTest, TheHostHandsOutAScriptAssetLoader) {
  // The property is read twice on purpose: both reads must give the same loader, not a new one
  // each time.
  EXPECT_EQ(Value("LUA_M.assetLoader ~= nil and LUA_M.assetLoader == LUA_M.assetLoader"), "true");
  ASSERT_TRUE(host_->mAssetLoader.Live());
  // Accepts LuaAssetLoader or a type derived from it, so the check does not tie the host to one
  // exact class.
  EXPECT_TRUE(host_->mAssetLoader->GetType().IsA(LuaAssetLoader::StaticType()));
  EXPECT_EQ(Value("Named(LUA_M.assetLoader:Load('hero'))"), "hero");
}

}  // namespace
}  // namespace orlith
