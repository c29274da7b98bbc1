#include "game/game_main.h"

#include <fmt/core.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/core/asset_hooks.h"
#include "assets/core/asset_manager.h"
#include "assets/links/asset_link.h"
#include "components/windows/lua_ui_localize.h"
#include "session/lua_server.h"
#include "core/thread_manager.h"
#include "game/game_startup.h"
#include "host/lua_manager.h"
#include "host/lua_sdk.h"
#include "platform/canvas/image.h"
#include "platform/canvas/raw_image.h"
#include "platform/canvas/text.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/toolkit/label.h"
#include "tests/game/game_fixture.h"
#include "tests/support/ports.h"
#include "tests/support/rect_module.h"

namespace orlith {
namespace {

std::vector<std::string> gOrder;

class GameStart : public test::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    gOrder.clear();
    GameMain::FormatterInstall() = [] {
      SDK* sdk = SDK::Instance();
      if (sdk && engine::Cast<LuaSDK>(sdk)) gOrder.push_back(LuaManager::Instance() ? "sdk after host" : "sdk");
      gOrder.push_back("formatter");
    };
  }
  void TearDown() override {
    GameTest::TearDown();
    GameMain::FormatterInstall() = nullptr;
  }
};

TEST_F(GameStart, StartUpRegistersTheCanvasLinkTargetsAndLoaderTypes) {
  EXPECT_EQ(AssetLink::GetLinkFieldName(&canvas::Image::StaticType()).value_or(""), "m_Sprite");
  EXPECT_EQ(AssetLink::GetLinkFieldName(&canvas::RawImage::StaticType()).value_or(""), "m_Texture");
  EXPECT_EQ(AssetLink::GetLinkFieldName(&canvas::Text::StaticType()).value_or(""), "m_FontData");
  EXPECT_EQ(AssetLink::GetLinkFieldName(&canvas::Graphic::StaticType()).value_or(""), "m_Material");
  EXPECT_EQ(AssetLink::GetLinkFieldName(&toolkit::Label::StaticType()).value_or(""), "mTrueTypeFont");
  EXPECT_EQ(AssetLink::GetLinkFieldName(&toolkit::Widget::StaticType()).value_or(""), "mMat");
  for (const char* name : {"UIGraphicLoader", "UIGraphicSetting", "UIAssetLoadAnim"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(engine::TypeRegistry::FindByName(name), nullptr);
  }
}

TEST_F(GameStart, TheHostStartsWithE2022SetBeforeTheEntryRuns) {
  Script("Rect", test::kRectModule);
  Script("entry", R"(
    SeenE2022 = E2022
    SeenHost = LUA_M ~= nil and Engine.GameObject ~= nil
    SeenRect = Engine.Screen.safeArea ~= nil and Rect.Get(Engine.Screen.safeArea) == 0
    SeenAssets = Asset ~= nil and AssetManager ~= nil and WebDownTask ~= nil
  )");
  engine::Ref<GameMain> game = StartGame();
  ASSERT_TRUE(game.Live());
  EXPECT_EQ(gOrder, (std::vector<std::string>{"sdk after host", "formatter"}));
  ASSERT_NE(LuaManager::Instance(), nullptr);
  EXPECT_EQ(LuaManager::Instance()->transform()->parent(), game->transform());
  ASSERT_NE(SDK::Instance(), nullptr);
  EXPECT_EQ(SDK::Instance()->gameObject()->name(), "LuaSDK");
  EXPECT_EQ(SDK::Instance()->transform()->parent(), game->transform());
  EXPECT_FALSE(SDK::isEnabled());  // the bridge starts off
  EXPECT_EQ(Global("E2022"), "<no state>");  // the host waits one frame
  for (int i = 0; i < 3; ++i) player_.Step(0.02f);
  EXPECT_EQ(Global("SeenE2022"), "true");
  EXPECT_EQ(Global("SeenHost"), "true");
  EXPECT_EQ(Global("SeenRect"), "true");
  EXPECT_EQ(Global("SeenAssets"), "true");
  EXPECT_TRUE(static_cast<bool>(AssetManager::DownloadHook()));  // downloads are wired in
  // Stripped references come back, and package templates may carry hubs.
  EXPECT_TRUE(static_cast<bool>(AssetHooks::RestoreGo()));
  EXPECT_NE(engine::TypeRegistry::FindByName("Orlith.AssetStripper"), nullptr);
  EXPECT_NE(engine::TypeRegistry::FindByName("Orlith.AssetHub"), nullptr);
}

// The modules' probe for their optional templates is no failed load: it used to log
// "load asset [...] failed" for each of them at every start.
TEST_F(GameStart, TheModulesWithoutTemplatesLogOnlyThatTheyHaveNone) {
  engine::LogCapture log;
  StartGame();
  EXPECT_FALSE(log.Contains(engine::LogType::Warning, "load asset ["));
  for (const char* module : {"AssetManager", "ThreadManager", "LuaManager"}) {
    EXPECT_TRUE(log.Contains(engine::LogType::Log, std::string("Can't find prefab for [") + module + "]")) << module;
  }
}

// The recorded modules outlive the first start-up hierarchy: they used to go with
// it at the end of the frame, leaving no host and no asset manager.
TEST_F(GameStart, ASecondStartUpComponentKeepsTheRecordedModulesAndAddsItsHandler) {
  Script("entry", "Entries = (Entries or 0) + 1");
  StartGame();
  LuaManager* host = LuaManager::Instance();
  AssetManager* assets = AssetManager::Instance();
  ASSERT_NE(host, nullptr);
  ASSERT_NE(assets, nullptr);
  EXPECT_EQ(host->OnLuaStatePerStart.Count(), 1u);
  player_.Step(0.02f);
  engine::Ref<GameMain> second = StartGame();  // the first one's hierarchy goes at the end of this frame
  EXPECT_EQ(LuaManager::Instance(), host);
  EXPECT_EQ(host->OnLuaStatePerStart.Count(), 2u);
  for (int i = 0; i < 3; ++i) player_.Step(0.02f);
  ASSERT_TRUE(second.Live());
  EXPECT_EQ(LuaManager::Instance(), host);
  EXPECT_EQ(AssetManager::Instance(), assets);
  ASSERT_NE(ThreadManager::Instance(), nullptr);
  for (engine::Component* module : std::initializer_list<engine::Component*>{host, assets, ThreadManager::Instance()}) {
    EXPECT_EQ(module->transform()->parent(), second->transform()) << module->ToString();
  }
  EXPECT_EQ(Global("Entries"), "1");  // the host went on; nothing started again
}

// At quit the host used to dispose the state before the scene went: the session
// table's "OnClearTask" and "Dispose" never ran, its pending callbacks were lost and
// every quit logged "LuaServer.luaTable not set".
TEST_F(GameStart, AtQuitTheSessionEndsWithItsTableBeforeTheHostTearsDown) {
  Script("Rect", test::kRectModule);
  Script("entry", fmt::format(R"(
    local server = Engine.GameObject.Find("LuaServer"):GetComponent("LuaServer")
    local session = {{ pending = {{}}, serial = 0 }}
    function session:OnTaskAdd(cmd, func, callback)
      self.serial = self.serial + 1
      self.pending[self.serial] = callback
      return self.serial
    end
    function session:OnClearTask()
      for tsn, callback in pairs(self.pending) do
        self.pending[tsn] = nil
        callback(256)
      end
    end
    function session:Dispose() ULog("q: session disposed") end
    server.luaTable = session
    server:Configure("127.0.0.1", {}, "game")
    server:Startup()
    server:Send("echo", {{}}, function(ret) ULog("q: script callback " .. ret) end)
    LUA_M.OnQuit = function() ULog("q: host quit") end
    LUA_M.OnDispose = function() ULog("q: host dispose") end
  )", test::ClosedLoopbackPort()));
  StartGame();
  for (int i = 0; i < 3; ++i) player_.Step(0.02f);
  engine::Ref<LuaServer> session = engine::GameObject::Find("LuaServer")->GetComponent<LuaServer>();
  ASSERT_TRUE(session.Live());
  ASSERT_NE(session->BoundState(), nullptr);
  std::vector<int32_t> native;
  ASSERT_TRUE(session->Send("echo", nullptr, SvrCallback([&](SvrTask& t) { native.push_back(t.Code()); })));

  engine::LogCapture log;
  player_.Quit();
  std::vector<std::string> order;
  for (const auto& e : log.Entries()) {
    if (e.message.rfind("q: ", 0) == 0) order.push_back(e.message.substr(3));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"host quit", "script callback 256", "session disposed", "host dispose"}));
  EXPECT_EQ(native, std::vector<int32_t>{SvrTask::kClearedCode});
  EXPECT_FALSE(log.Contains(engine::LogType::Warning, "LuaServer.luaTable not set"));
  EXPECT_FALSE(log.Contains(engine::LogType::Warning, "can not call"));
}

// A bound function's argument error after util's JSON reader has held strings of
// every length up to a few hundred bytes: the reader's thread-local free lists, which
// may lie just before LuaJIT's own error object, are then non-zero. That must not make
// the Lua error look like a C++ exception (it did, and the process died).
TEST_F(GameStart, AnArgumentErrorAfterTheJsonReaderHeldLongStringsIsALuaError) {
  tree_.Write("builtin/Data/dat_asset_tree.asset", R"({"version":1,"paths":["Prefab/"],"subs":[""],"assets":[]})");
  Script("Rect", test::kRectModule);
  Script("entry", R"(
    for n = 1, 512, 8 do AssetManager.SyncFromJson('["' .. string.rep("x", n) .. '"]') end
    CalcOk, CalcError = pcall(Zorv.Security.CRC32.Calc, "x")
  )");
  StartGame();
  for (int i = 0; i < 3; ++i) player_.Step(0.02f);
  EXPECT_EQ(Global("CalcOk"), "false");
  EXPECT_NE(Global("CalcError").find("Zorv.Security.CRC32.Calc"), std::string::npos) << Global("CalcError");
}

// Without the hook every custom-format label threw "not implemented".
TEST(GameFormatter, InstallGameHandsTheScriptFormatterToTheLabels) {
  InstallGame();
  BaseUILocalize::customFormat = nullptr;
  ASSERT_TRUE(GameMain::FormatterInstall());
  GameMain::FormatterInstall()();
  using Fn = std::optional<std::string> (*)(std::string_view, std::span<const std::string>);
  ASSERT_TRUE(BaseUILocalize::customFormat);
  const Fn* target = BaseUILocalize::customFormat.target<Fn>();
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(*target, &LuaBaseUILocalize::CustumFormat);
  BaseUILocalize::customFormat = nullptr;
  GameMain::FormatterInstall() = nullptr;
}

}  // namespace
}  // namespace orlith
