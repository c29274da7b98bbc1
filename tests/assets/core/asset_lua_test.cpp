// The asset classes as scripts see them, on a bare state.

#include "assets/core/asset_manager.h"
#include "assets/core/asset_stock.h"
#include "assets/core/lua/asset_lua.h"
#include "platform/engine/assets/text_asset.h"
#include "platform/engine/game_object.h"
#include "platform/script/objects.h"
#include "tests/assets/core/asset_fixture.h"
#include "tests/assets/core/test_loader.h"
#include "tests/support/lua_state.h"

namespace orlith::test {
namespace {

// Runs scripts against a live manager with two records, hero and tex_a, and one real package for
// hero. Scripts hand results back through Lua globals, which Number and String read.
class AssetLuaTest : public LuaStateTest<AssetTest> {
 protected:
  // The package and the tree are written before InitManager so that it starts with them, and the
  // state is opened before the classes are registered on it.
  void SetUp() override {
    AssetTest::SetUp();
    TextPackage("builtin/hero.respk", "hero", "stream");
    Tree(R"({"name":"hero","tag":1,"mark":4},{"name":"tex_a","tag":3})");
    InitManager();
    OpenState();
    RegisterAssetClasses(L);
  }
  void TearDown() override {
    // Closing a Lua state runs the finalizers still due, so it comes before the asset side is torn
    // down.
    CloseState();
    AssetTest::TearDown();
  }
  // An unset global reads as 0, because lua_tonumber gives 0 for anything that is no number.
  // Expect a non-zero value where the test must prove that the script set it.
  double Number(const std::string& global) {
    lua_getglobal(L, global.c_str());
    double v = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return v;
  }
  std::string String(const std::string& global) {
    lua_getglobal(L, global.c_str());
    const char* s = lua_tostring(L, -1);
    // Copied before the pop, since Lua guarantees the pointer only while the value is on the
    // stack. A global that is neither string nor number reads as "<nil>".
    std::string v = s ? s : "<nil>";
    lua_pop(L, 1);
    return v;
  }
};

TEST_F(AssetLuaTest, MetaRecordsAndTags) {
  // The tag steps go from Fixed to Fixed plus Async to Async alone. Asking for None succeeds with
  // HasTag and fails with AnyTag, as there is no bit to miss and none to hit. A record made with a
  // name starts with path -1, one made without a name with path 0.
  Run(R"(
    assert(AssetMetaTag.IsExt == 4096 and AssetMetaTag.CrcChecked == 8192 and AssetMetaTag.None == 0)
    local m = AssetMeta.New("box")
    assert(m.name == "box" and m.path == -1 and m.ver == 0)
    m.ver = 5; m.crc = -3; m.mark = 2; m.bundleSize = 10; m.size = 1; m.sub = 0; m.path = 1
    m:AddTag(AssetMetaTag.Fixed)
    m:SwitchTag(AssetMetaTag.Async, true)
    m:RemoveTag(AssetMetaTag.Fixed)
    assert(m.tag == AssetMetaTag.Async)
    assert(m:HasTag(AssetMetaTag.None) and not m:AnyTag(AssetMetaTag.None))
    assert(AssetMeta.New().path == 0)
    local found = AssetManager.FindMetaByMark(4)
    assert(found.length == 1 and found[0].name == "hero")
    assert(AssetManager.GetAssetMeta("hero") == found[0], "one record, one identity")
    n = AssetManager.FindMetaByAnyTag(AssetMetaTag.Async).length
  )");
  // Of the two records, tags 1 and 3, only tex_a with tag 3 carries the Async bit.
  EXPECT_EQ(Number("n"), 1);
}

TEST_F(AssetLuaTest, AssetMembersAndClassWideValues) {
  // A native out parameter reaches Lua as a further result, so doneAndProcess returns the flag and
  // the progress together. Asset.New takes either a name or a finished record.
  Run(R"(
    local a = Asset.New("free")
    assert(a.name == "free" and a.meta.name == "free" and a.useCount == 0)
    assert(not a.isDone and not a.isExternal and not a.hasRefer and a.res == nil)
    a.processMsg = "half"
    assert(a.processMsg == "half")
    local done, p = a:doneAndProcess()
    assert(done == false and p == 0)
    Asset.aysncDownSize = 10
    Asset.dataBlockSize = 20
    size = Asset.quickDownSize
    assert(Asset.New(AssetMeta.New("m")).name == "m")
  )");
  // Assigning to the class table in Lua writes the native static values, not a copy kept by the
  // script.
  EXPECT_EQ(Asset::aysncDownSize, 10);
  EXPECT_EQ(Asset::dataBlockSize, 20);
  EXPECT_EQ(Number("size"), 1048576);
}

TEST_F(AssetLuaTest, CallbacksFromLuaRunOncePerFunction) {
  // The same Lua function is handed over twice, once with the load and once through AddCallback.
  // Each counts as a use, but both must turn into equal native requests, or the function would run
  // twice.
  Run(R"(
    calls = 0
    local f = function(asset) calls = calls + 1; got = asset.name end
    hero = AssetManager.LoadAssetAsync("hero", f)
    hero:AddCallback(f)
    uses = hero.useCount
  )");
  EXPECT_EQ(Number("uses"), 2);
  auto hero = AssetManager::GetAsset("hero");
  // Bounded at ten steps, so a load that does not finish fails the test and does not hang it.
  for (int i = 0; i < 10 && !hero->isDone(); ++i) Step();
  EXPECT_EQ(Number("calls"), 1);
  EXPECT_EQ(String("got"), "hero");
  // Two strings are taken as object name and type name, a single string as a type name, which is
  // why an unknown one gives nil.
  Run(R"(
    local t = hero:GetAsset("hero", "Engine.TextAsset")
    assert(t ~= nil)
    assert(hero:GetAsset("NoSuchType") == nil)
    assert(AssetManager.loadingCount == 0)
  )");
}

TEST_F(AssetLuaTest, LoadersFromLua) {
  auto loader = engine::GameObject::Create("l")->AddComponent<TestLoader>();
  script::PushObject(L, loader.Get());
  lua_setglobal(L, "loader");
  // An engine object that is no loader, used below to show that an argument's type is checked and
  // named in the error.
  auto notLoader = engine::TextAsset::Create("x");
  script::PushObject(L, notLoader.Get());
  lua_setglobal(L, "text");
  // LoadAsset finishes within the call, so the asset is done with no Step in between. Removing the
  // only loader leaves the asset without one.
  Run(R"(
    local a = AssetManager.LoadAsset("hero", loader)
    assert(a.hasLoader and a.isDone and a.res ~= nil)
    a:RemoveLoader(loader)
    assert(not a.hasLoader)
  )");
  EXPECT_EQ(ErrorOf("Asset.New('z'):AddLoader(text)"), "IAssetLoader expected, got TextAsset");
}

TEST_F(AssetLuaTest, WrongCallsRaiseTheMembersName) {
  struct Case {
    std::string code, error;
  };
  // When no overload fits the number or types of the arguments, the error names the class and
  // member. Constructors and read-only properties have their own wording. In the third case the
  // dot call passes nil in the place of the object itself.
  const Case cases[] = {
      {"Asset.New('a'):GetAsset(1, 2, 3)", "invalid arguments to method: Asset.GetAsset"},
      {"Asset.New('a'):GetAsset(5)", "invalid arguments to method: Asset.GetAsset"},
      {"Asset.GetAsset(nil, 'x')", "invalid arguments to method: Asset.GetAsset"},
      {"AssetManager.LoadAsset()", "invalid arguments to method: AssetManager.LoadAsset"},
      {"AssetManager.GetInPath({})", "invalid arguments to method: AssetManager.GetInPath"},
      {"AssetManager.Load('hero', 5)", "invalid arguments to method: AssetManager.Load"},
      {"Asset.New()", "invalid arguments to ctor method: Asset.New"},
      {"AssetManager.rootPath = 'x'", "property 'AssetManager.rootPath' is read-only"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.code), c.error) << c.code;
}

TEST_F(AssetLuaTest, MalformedServerListIsALuaError) {
  std::string error = ErrorOf(R"(AssetManager.SyncFromJson('[{"name":"a\\uZZZZ","ver":1,"crc":"1"}]'))");
  EXPECT_FALSE(error.empty());
  // The failure has to arrive as an ordinary Lua error with its own message, not as a foreign
  // exception passing through the state.
  EXPECT_EQ(error.find("C++ exception"), std::string::npos) << error;
  // The script can catch it and go on.
  Run(R"(
    local ok = pcall(AssetManager.SyncFromJson, '[{"name":"b\\u00QQ"}]')
    assert(not ok)
    AssetManager.SyncFromJson('[{"name":"good","ver":1,"crc":"a"}]')
    assert(AssetManager.GetAssetMeta("good").crc == 10)
  )");
}

TEST_F(AssetLuaTest, ReleaseHandlersFromLua) {
  std::vector<std::string> heard;
  // A native listener next to the script's handler: setting the script property must not replace
  // it, so one release reaches both.
  AssetManager::OnReleaseAsset().Add([&](int32_t level) { heard.push_back("native " + std::to_string(level)); });
  Run(R"(
    f = function(level) heard = level end
    AssetManager.onReleaseAsset = f
    assert(AssetManager.onReleaseAsset == f)
    AssetManager.ReleaseAsset(30)
  )");
  EXPECT_EQ(Number("heard"), 30);
  EXPECT_EQ(heard, (std::vector<std::string>{"native 30"}));
  // A script handler that fails is logged as an exception, and the release still completes and
  // records its level, 20.
  Run("AssetManager.onReleaseAsset = function() error('handler broke') end");
  Step(61.0f, 2);
  Run("AssetManager.ReleaseAsset(20)");
  EXPECT_TRUE(Logged(engine::LogType::Exception, "handler broke"));
  EXPECT_EQ(AssetManager::lastReleaseLevel(), 20);
  // Assigning nil removes the handler, and the native side then holds an empty one.
  Run("AssetManager.onReleaseAsset = nil; assert(AssetManager.onReleaseAsset == nil)");
  EXPECT_FALSE(AssetManager::ScriptReleaseHandler());
}

TEST_F(AssetLuaTest, ScriptOrderAndDataNetworkQuestion) {
  for (const char* name : {"a", "b", "c", "d"}) {
    auto a = AssetManager::CreateAsset(name);
    // Status, main object and use count are set by hand, which gives four loaded assets without
    // packages: a has 0 uses, b 1, c 2 and d 3.
    a->mStatus = AssetStatus::Loaded;
    a->mRes = engine::TextAsset::Create("x");
    a->mUseCount = name[0] - 'a';
  }
  // The comparison returns b minus a, so a higher use count sorts first. The release then takes
  // the main object of d, with 3 uses, and spares that of a, with 0.
  Run(R"(
    cmp = function(a, b) return b.useCount - a.useCount end
    Asset.weightComp = cmp
    assert(Asset.weightComp == cmp)
    ask = function(asset) asked = asset.name; asset:SetDataNetPerm(true) end
    Asset.requestDataNetPerm = ask
    assert(Asset.requestDataNetPerm == ask)
    AssetManager.ReleaseAsset(40)
  )");
  EXPECT_FALSE(AssetManager::GetAsset("d")->mRes) << "the script's order: most used first";
  EXPECT_TRUE(AssetManager::GetAsset("a")->mRes.Live());
  auto a = AssetManager::GetAsset("a");
  // Calls the script function through its native handle, as native code would. The answer true
  // that it gives is stored as 2.
  Asset::requestDataNetPerm()(a.Get());
  EXPECT_EQ(String("asked"), "a");
  EXPECT_EQ(a->mDataNetPerm, 2);
}

TEST_F(AssetLuaTest, ManagerValuesAndFiles) {
  std::string pkg = Dir("builtin/hero.respk");
  // Pushed with its length, as Lua strings are counted and need no terminator.
  lua_pushlstring(L, pkg.data(), pkg.size());
  lua_setglobal(L, "pkg");
  Write("builtin/cfg/x.txt", "raw");
  // A parallel count of 0 is raised to 1. GetInPath takes a name, whose prefix picks the folder,
  // or a folder index, where 5 gives nil. Byte arrays are indexed from 0, unlike Lua tables. With
  // nothing to wait for, loading progress reads as complete.
  Run(R"(
    local crc, ver = AssetManager.GetAssetCRCAndVer(pkg)
    assert(ver == 1 and crc == AssetManager.GetAssetCRC(pkg))
    AssetManager.TIME_OUT = 9
    AssetManager.maxParallelCount = 0
    assert(AssetManager.maxParallelCount == 1)
    AssetManager.ApplyUrl("http://cdn/", nil, nil, nil)
    assert(AssetManager.hasWebAsset and AssetManager.resUrl == "http://cdn/res/adr/")
    assert(AssetManager.InferInDir("tex_a") == "Texture/")
    assert(AssetManager.GetInPath("tex_a") == "Texture/tex_a")
    assert(AssetManager.GetInPath(0) == "Prefab/" and AssetManager.GetInPath(5) == nil)
    assert(AssetManager.baseAssetVersion == 7 and AssetManager.subDirIndex == 0)
    local bytes = AssetManager.LoadData("cfg/x.txt", false)
    assert(bytes.length == 3 and bytes[0] == string.byte("r"))
    assert(AssetManager.LoadExtData("nothing", false) == nil)
    assert(AssetManager.GetLoadingProgress(3) == 1)
    local done, p = AssetManager.GetLoadingProgress({})
    assert(done and p == 1)
    AssetManager.defaultCallback(nil)
    assert(AssetManager.garbageDump ~= nil)
  )");
  EXPECT_EQ(AssetManager::TIME_OUT(), 9);
}

TEST_F(AssetLuaTest, NamesHoldingANulByteAreRefusedBeforeTheyBecomePaths) {
  // What the names below would name once cut at their NUL.
  Write("data/res/victim", "kept");
  Write("data/crc/secret", "bytes");
  Write("builtin/cfg/x.txt", "raw");
  // Makes show available to the scripts. It adds the number of results, so a call that returns
  // nothing, "#0", can be told from one that returns nil, "nil#1".
  Run(test::kShowResults);
  struct Case {
    const char* call;
    const char* result;  // the results as "v1,v2#count"
  };
  // The doubled backslash reaches Lua as \0, which puts a real NUL byte into the name. Lua keeps
  // it as part of the string, but a C path would end there: 'victim\0' would reach the file
  // victim.
  const Case cases[] = {
      {"AssetManager.DeleteLocalAsset('victim\\0')", "#0"},
      {"AssetManager.LoadExtData('secret\\0.dat', false)", "nil#1"},
      {"AssetManager.LoadData('cfg/x.txt\\0', false)", "nil#1"},
      {"AssetManager.LoadInData('cfg/x\\0.y', false)", "nil#1"},
      {"AssetManager.LoadBytes('hero\\0.x', false)", "nil#1"},
      {"AssetManager.LoadText('hero\\0.x', false)", "nil#1"},
      {"AssetManager.LoadTextAsset('hero\\0.x')", "nil#1"},
      {"AssetManager.LoadAudioClip('hero\\0.x')", "nil#1"},
      {"AssetManager.LoadMaterial('hero\\0.x')", "nil#1"},
      {"AssetManager.LoadPrefab('hero\\0.x')", "nil#1"},
      {"AssetManager.LoadTexture('tex_a\\0.x')", "nil#1"},
      {"AssetManager.LoadAsset('hero\\0.x')", "nil#1"},
      {"AssetManager.LoadAssetAsync('hero\\0.x', function() called = true end)", "nil#1"},
      {"AssetManager.Load('hero\\0.x', 'TextAsset')", "nil#1"},
      {"AssetManager.SetAssetMeta('box\\0.x', 1, nil, 1, AssetMetaTag.None, nil, 0)", "nil#1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // Cleared for each call, so that the one message counted below belongs to this call and
    // nothing else was logged beside it.
    log_.clear();
    Run(std::string("shown = show(") + c.call + ")");
    EXPECT_EQ(String("shown"), c.result);
    EXPECT_EQ(CountLogged("it holds a NUL byte"), 1);
    EXPECT_EQ(log_.size(), 1u);
  }
  // Gives an asynchronous load time to show itself; the files and the callback's flag are looked
  // at only after that.
  Step(0.1f, 3);
  EXPECT_EQ(ReadAll(Dir("data/res/victim")), "kept");
  EXPECT_EQ(String("called"), "<nil>");
  // No record was made under the shortened name either, and the same file still loads when its
  // name is whole.
  Run("assert(AssetManager.GetAssetMeta('box') == nil and AssetManager.LoadData('cfg/x.txt', false).length == 3)");
}

TEST_F(AssetLuaTest, RecordNamesHoldingANulByteAreRefused) {
  // An asset's name is its package's file name: "victim\0" would name res/victim, and
  // a record known to the server checks that file and deletes it as a bad package.
  Run(R"(
    function load(asset)
      if asset == nil then return end
      asset.meta.crc = 5
      asset.meta:AddTag(AssetMetaTag.IsExt)
      asset:LoadImmediate()
    end
  )");
  struct Case {
    const char* code;
    const char* shown;
  };
  // The three ways a script can name a record. Both constructors return nil, on which load does
  // nothing. The assignment is dropped and the record stays "box", so load runs on that harmless
  // name.
  const Case cases[] = {
      {"local a = Asset.New('victim\\0'); shown = tostring(a); load(a)", "nil"},
      {"local m = AssetMeta.New('victim\\0'); shown = tostring(m); load(m and Asset.New(m))", "nil"},
      {"local m = AssetMeta.New('box'); m.name = 'victim\\0'; shown = m.name; load(Asset.New(m))", "box"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Written again for each case, so a deletion in one cannot hide or cause a failure in the
    // next.
    Write("data/res/victim", "kept");
    log_.clear();
    Run(c.code);
    EXPECT_EQ(String("shown"), c.shown);
    EXPECT_EQ(CountLogged("it holds a NUL byte"), 1);
    EXPECT_EQ(ReadAll(Dir("data/res/victim")), "kept");
  }
}

TEST_F(AssetLuaTest, StockFromLua) {
  auto stock = engine::GameObject::Create("s")->AddComponent<AssetStock>();
  // The second argument is the object's name, by which the stock finds it.
  auto item = engine::TextAsset::Create("x", "item");
  stock->refs = {item};
  script::PushObject(L, stock.Get());
  lua_setglobal(L, "stock");
  // Assigning a Lua table to refs replaces the native list, so the empty table also empties the
  // component's own vector.
  Run(R"(
    assert(stock.refs.length == 1)
    assert(stock:GetAsset("item", nil) == stock.refs[0])
    stock.refs = {}
    assert(stock.refs.length == 0)
  )");
  EXPECT_TRUE(stock->refs.empty());
}

}  // namespace
}  // namespace orlith::test
