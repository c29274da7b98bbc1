/*
 * Runs the Lua host through its whole life: packed scripts are loaded by a manager driven frame by
 * frame, and the tests watch what reaches the scripts and what comes back. A test writes an entry
 * script, packs it, creates the manager and steps two frames, after which the entry has run; later
 * frames, engine events and static calls then go into the live state. Results are read from two
 * records, the marks in gEvents and the lines in the log capture. The failure tests check that
 * errors are logged or thrown, that the Lua stack keeps its height, and that teardown runs once
 * and in order.
 */
#include "host/lua_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/core/asset_manager.h"
#include "core/screen_event.h"
#include "host/bind_list.h"
#include "host/lua/value_type_extend.h"
#include "host/localization.h"
#include "host/lua_file_loader.h"
#include "platform/engine/application.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/screen.h"
#include "platform/script/registrar.h"
#include "platform/script/script_error.h"
#include "platform/script/stack.h"
#include "tests/support/host_fixture.h"
#include "util/reflection/type_info.h"

namespace orlith {
namespace {

using engine::LogType;
namespace fs = std::filesystem;

// Marks in the order they were made. It is global because the callbacks that add to it have no
// captures and cannot reach the fixture.
std::vector<std::string> gEvents;
// True only while a Host test runs. The registrations below stay in the type registry for the rest
// of the process, and with this off they neither record nor throw.
bool gRecord = false;

void Mark(const std::string& what) {
  if (gRecord) gEvents.push_back(what);
}

// Stand-ins of the game's registrations that the host finds by type name.
void DeclareNamedBindings() {
  // The fixture calls this before each test, but the two types should be registered only once per
  // process.
  static bool done = false;
  if (done) return;
  done = true;
  zorv::reflection::TypeRegistry::Register("LuaGameBind", "HostTest")
      .StaticMethod("Bind", [](const zorv::reflection::Args& args) -> std::any {
        lua_State* L = std::any_cast<lua_State*>(args.at(0));
        // Pushes one value, which is nil while the class is not registered yet. The mark therefore
        // tells whether the host had bound LuaManager before it called this step; the pop below
        // removes the value again.
        script::Registrar::PushClassTable(L, "LuaManager");
        Mark(lua_isnil(L, -1) ? "LuaGameBind before LuaManager" : "LuaGameBind");
        lua_pop(L, 1);
        return {};
      });
  zorv::reflection::TypeRegistry::Register("LuaDelegateFactory", "HostTest")
      .StaticMethod("Init", [](const zorv::reflection::Args&) -> std::any {
        Mark("LuaDelegateFactory");
        // Thrown after the mark, so each recorded start goes through a failing factory and must
        // still reach the entry script.
        if (gRecord) throw std::runtime_error("factory failed");
        return {};
      });
}

// Shared setup for the host tests: a folder tree to pack scripts from, a log capture and a player
// that steps frames. The manager is created by the test itself, so that a test can act before the
// state exists.
class Host : public ::testing::Test {
 protected:
  void SetUp() override {
    DeclareNamedBindings();
    // Makes the folder exist even for tests that pack it without writing a single script.
    fs::create_directories(tree_.Path("src"));
    gEvents.clear();
    gRecord = true;
    engine::Application::set_persistentDataPath(tree_.Path("data"));
    engine::Application::set_streamingAssetsPath(tree_.Path("builtin"));
    // A plain loader, so the host installs its own; the scripts packed here are
    // unsigned (the development setting).
    script::Loader::Install(std::make_unique<script::Loader>());
    LuaFileLoader::AllowUnsignedScripts(true);
    // Static flags that scripts can set through LUA_M, so a value left by an earlier test is
    // cleared before the next start.
    LuaManager::_IsReboot = LuaManager::_IsEmgReboot = false;
    // Each start registers this global; the entry scripts record through it.
    LuaBindCustom::SetSlot("LuaCmp", [](lua_State* L) {
      // The same probe as in LuaGameBind: a nil class table here would mean that this slot ran
      // before LuaManager was bound.
      script::Registrar::PushClassTable(L, "LuaManager");
      Mark(lua_isnil(L, -1) ? "LuaCmp before LuaManager" : "LuaCmp");
      lua_pop(L, 1);
      lua_pushcfunction(L, [](lua_State* S) {
        // Raises a Lua error if the argument is not a string or number, so a wrong call in a test
        // script fails instead of recording nothing.
        Mark(luaL_checkstring(S, 1));
        return 0;
      });
      lua_setglobal(L, "Mark");
    });
  }
  // The slot, the screen event object and the screen values outlive the fixture, so each is reset
  // here. An empty function takes the LuaCmp slot out of later starts.
  void TearDown() override {
    LuaFileLoader::AllowUnsignedScripts(false);
    gRecord = false;
    LuaBindCustom::SetSlot("LuaCmp", {});
    detail::ResetScreenEvent();
    engine::Screen::Reset();
  }

  void Script(const std::string& path, std::string_view source) { tree_.Write("src/" + path, source); }

  // Packs src/, creates the host and steps the two frames to the end of "entry".
  LuaManager* Start(std::string_view entry) {
    // The scripts must be packed before the frames run, since the entry is read in the second one.
    // Other files a test needs have to be written with Script before this call.
    Script("entry.lua", entry);
    PackScriptsResult packed = PackScriptFolder({tree_.Path("src"), tree_.Path("data")});
    EXPECT_EQ(packed.error, "");
    LuaManager* m = LuaManager::Init();
    log_.Clear();  // the module's own start-up notes
    EXPECT_FALSE(LuaManager::isStart());
    // The first frame only passes the waiting time; the one after it opens the state and runs the
    // entry. Tests that must act in between call Init and Frame themselves.
    Frame();
    EXPECT_FALSE(LuaManager::isStart());  // the start waits one frame
    Frame();
    return m;
  }
  // A frame of 0.02 seconds also runs one fixed step: the beat test counts exactly two fixed
  // errors over two frames.
  void Frame() { player_.Step(0.02f); }

  void Run(const std::string& code) { LuaManager::mainState()->DoString(code, "test"); }
  // Valid only while the host has a state, as mainState is null before the start and after
  // teardown. The calls to L::Get further down still compile, because name lookup before ::
  // ignores functions.
  lua_State* L() { return LuaManager::mainState()->L(); }

  // The texts of the information lines written since the capture began.
  std::vector<std::string> Infos() const {
    std::vector<std::string> out;
    for (const auto& e : log_.Entries()) {
      if (e.type == LogType::Log) out.push_back(e.message);
    }
    return out;
  }
  int InfoCount(std::string_view text) const {
    int n = 0;
    // The comparison adds 1 for an equal line and 0 otherwise. The whole line has to match, not
    // just a part of it.
    for (const std::string& s : Infos()) n += s == text;
    return n;
  }
  // Turns a script failure into a text that can be compared. Only ScriptError is caught, so an
  // exception of another kind still fails the test.
  std::string ErrorOf(const std::string& code) {
    try {
      Run(code);
    } catch (const script::ScriptError& e) {
      return std::string(e.Message());
    }
    return "no error";
  }

  test::TempTree tree_;
  engine::LogCapture log_;
  // Declared last and so destroyed first, while the log capture and the folders still exist.
  engine::Player player_;
};

TEST_F(Host, EntrySeesBindingsGlobalsAndLibraries) {
  // Start calls Init again. The handler added here still runs, which shows that the second call
  // keeps the manager that already exists.
  LuaManager* m = LuaManager::Init();
  m->OnLuaStatePerStart.Add([](script::LuaState& state) {
    lua_State* L = state.L();
    lua_getglobal(L, "EN_SKIP");
    lua_getglobal(L, "LUA_M");
    // After the two pushes EN_SKIP is at -2 and LUA_M at -1. The expected mark is "PerStart
    // globals", so the plain globals are there by now, while LUA_M is not and the state is not
    // started.
    Mark(std::string("PerStart") + (lua_isnumber(L, -2) ? " globals" : "") + (lua_isnil(L, -1) ? "" : " LUA_M") +
         (state.IsStarted() ? " started" : ""));
    lua_pop(L, 2);
    // The entry prints this global as its last value on the second line, which shows that the
    // handler's changes are visible to the entry.
    lua_pushboolean(L, 1);
    lua_setglobal(L, "E2022");
    // The scripts' rectangle module, which the value types take up after the start.
    state.DoString("Rect = { New = function(x, y, w, h) return {x, y, w, h} end, Get = function(r) return unpack(r) end }");
  });
  Start(R"(
    Mark("entry")
    ULog(EN_SKIP, DEBUG, ENGINE_EDITOR, ADR, IOS, OHOS, WEBGL)
    ULog(tostring(LUA_M):find("LuaManager") ~= nil, LUA_M.isGet, LUA_M == LUA_M, E2022)
    local cjson = require "cjson"
    ULog(cjson.encode({1, 2}), require("cjson.safe").decode("[") == nil, require("lpeg") ~= nil,
         require("struct") ~= nil, require("pb") ~= nil)
    ULog(ENV ~= nil, TypeUtil ~= nil, Zorv.Security.CRC32 ~= nil, Vector3 ~= nil, coroutine.wait ~= nil,
         LogRec ~= nil, LuaSrf ~= nil, AssetManager ~= nil, LuaManager ~= nil)
  )");
  // Fixes the order of the start: bindings, the named game types, the per-start event, then the
  // entry. The factory threw after its mark, and the steps behind it ran all the same.
  EXPECT_EQ(gEvents, (std::vector<std::string>{"LuaCmp", "LuaGameBind", "LuaDelegateFactory", "PerStart globals",
                                               "entry"}));
  // ULog joins its values with four spaces and writes booleans with a capital letter. One call
  // makes one line, so four calls give four entries.
  EXPECT_EQ(Infos(), (std::vector<std::string>{"16    False    False    True    False    False    False",
                                               "True    True    True    True", "[1,2]    True    True    True    True",
                                               "True    True    True    True    True    True    True    True    True"}));
  EXPECT_TRUE(LuaManager::isStart());
  EXPECT_EQ(LuaManager::mainState(), m->mLuaState);
  // Pushes a function taken from the Rect table that the per-start handler defined; the pop below
  // balances it.
  LuaValueTypeExtend::GetPackRect(L());  // taken up from the scripts' module
  EXPECT_TRUE(lua_isfunction(L(), -1));
  lua_pop(L(), 1);
}

// The entry registers a beat and a scene callback before it fails. The beat goes on, but the scene
// event must not arrive, because the host makes its own subscriptions only after an entry that
// succeeded.
TEST_F(Host, EntryFailureIsLoggedAndTheStateKeepsBeating) {
  Start(R"(
    UpdateBeat:Add(function() Mark("beat") end)
    LUA_M.OnSceneLoaded = function(name) Mark("scene " .. name) end
    error("entry broke")
  )");
  EXPECT_TRUE(log_.Contains(LogType::Exception, "entry broke"));
  EXPECT_TRUE(LuaManager::isStart());
  // Drops the marks of the start, so that exactly one beat is expected from the next frame.
  gEvents.clear();
  Frame();
  EXPECT_EQ(gEvents, (std::vector<std::string>{"beat"}));
  // No subscriptions were made after the failure.
  engine::SceneManager::sceneLoaded().Raise(engine::Ref<engine::Scene>(), engine::LoadSceneMode::Single);
  EXPECT_EQ(gEvents, (std::vector<std::string>{"beat"}));
}

// Start would write an entry script, so this packs the empty folder and steps the two frames by
// hand. The host counts as started even without an entry.
TEST_F(Host, MissingEntryReportsWhereItLooked) {
  ASSERT_EQ(PackScriptFolder({tree_.Path("src"), tree_.Path("data")}).error, "");
  LuaManager::Init();
  Frame();
  Frame();
  EXPECT_TRUE(log_.Contains(LogType::Exception, "cannot open entry: No such file or directory"));
  EXPECT_TRUE(LuaManager::isStart());
}

TEST_F(Host, SyntaxErrorInEntryIsReported) {
  Start("this is not lua");
  EXPECT_TRUE(log_.Contains(LogType::Exception, "entry"));
  EXPECT_TRUE(LuaManager::isStart());
}

// The client ends a run whose entry never loaded, and only that one.
TEST_F(Host, EntryLoadErrorTellsAnEntryThatNeverLoadedFromOneThatFailed) {
  struct Case {
    const char* name;
    const char* entry;  // null: none packed
    // Compared as the beginning of the reported text. Empty means that no load error may be
    // reported, as for an entry that loaded and then failed while it ran.
    std::string error;
  };
  const Case cases[] = {
      {"missing", nullptr, "cannot open entry: No such file or directory"},
      {"not compiling", "local x = = 1", "entry:1: unexpected symbol near '='"},
      {"failing while it runs", "error('entry broke')", ""},
      {"running", "ULog('ran')", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both folders go, because a packed entry left by the previous case would be found in the
    // missing case.
    fs::remove_all(tree_.Path("src"));
    fs::remove_all(tree_.Path("data"));
    fs::create_directories(tree_.Path("src"));
    LuaManager* m = nullptr;
    if (c.entry) {
      m = Start(c.entry);
    } else {
      ASSERT_EQ(PackScriptFolder({tree_.Path("src"), tree_.Path("data")}).error, "");
      m = LuaManager::Init();
      Frame();
      EXPECT_EQ(m->entryLoadError(), "");  // not tried yet
      Frame();
    }
    // With an empty expected text the cut takes zero characters and always matches, so the next
    // line checks that the error is really empty.
    EXPECT_EQ(m->entryLoadError().substr(0, c.error.size()), c.error);
    EXPECT_EQ(m->entryLoadError().empty(), c.error.empty());
    EXPECT_TRUE(LuaManager::isStart());
    // Ends this manager at once, so the next case gets a new one with its own error text.
    m->DestroyImmediate();
  }
}

// The scripts read their flags from the global table fail, so one kind of beat can be made to fail
// at a time in the same running state.
TEST_F(Host, BeatErrorsAreRaisedAndTheStackRestored) {
  Start(R"(
    fail = { update = false, late = false, fixed = false }
    UpdateBeat:Add(function() if fail.update then error("update broke") end end)
    LateUpdateBeat:Add(function() if fail.late then error("late broke") end end)
    FixedUpdateBeat:Add(function() if fail.fixed then error("fixed broke") end end)
  )");
  // Height of the stack between frames. An error path that forgot to pop would raise it with each
  // failing frame.
  const int top = lua_gettop(L());
  for (const char* which : {"update", "late", "fixed"}) {
    SCOPED_TRACE(which);
    Run(std::string("fail.") + which + " = true");
    log_.Clear();
    Frame();
    Frame();
    // Two failing frames give two exceptions, so a handler that throws is reported each time and
    // stays registered.
    EXPECT_EQ(log_.Count(LogType::Exception), 2);
    EXPECT_TRUE(log_.Contains(LogType::Exception, std::string(which) + " broke"));
    EXPECT_EQ(lua_gettop(L()), top);
    Run(std::string("fail.") + which + " = false");
  }
  // A failing Escape callback leaves the stack as it was too.
  Run("LUA_M.OnPressEscape = function() error('escape broke') end");
  // The key state is read during the frame, so the key goes down before Frame and is released
  // after it.
  engine::Input::PressKey(engine::KeyCode::Escape);
  log_.Clear();
  Frame();
  engine::Input::ReleaseKey(engine::KeyCode::Escape);
  EXPECT_TRUE(log_.Contains(LogType::Exception, "escape broke"));
  EXPECT_EQ(lua_gettop(L()), top);
}

// Init has made the manager, but no frame has run and there is no Lua state. Calls in this gap
// must do nothing or return a plain default: GetLocal gives back its key, and the function lookups
// return false.
TEST_F(Host, BeforeTheStateEverythingIsANoOp) {
  ASSERT_EQ(PackScriptFolder({tree_.Path("src"), tree_.Path("data")}).error, "");
  LuaManager* m = LuaManager::Init();
  EXPECT_EQ(LuaManager::mainState(), nullptr);
  EXPECT_FALSE(LuaManager::isStart());
  m->CallFunction(5, engine::Value(1));
  LuaManager::DoString("x", "y");
  LuaManager::GC();
  EXPECT_EQ(LuaManager::GetLocal("k"), "k");
  script::LuaFunctionPtr f;
  EXPECT_FALSE(LuaManager::GetFunction("print", f));
  EXPECT_FALSE(LuaManager::CallFunction("print"));
}

// A callback slot takes a function or nil and refuses anything else with a Lua error, leaving the
// old value in place. The messages are compared whole, since scripts see them.
TEST_F(Host, CallbackSlotsReadAndWrite) {
  Start("");
  EXPECT_EQ(ErrorOf("assert(LUA_M.OnPause == nil)"), "no error");
  EXPECT_EQ(ErrorOf("LUA_M.OnPause = 5"),
            "LuaMain.set_onPause(LuaMain main, LuaFunction func = nil), the arg 2 must be LuaFunction or nil");
  EXPECT_EQ(ErrorOf("LUA_M.DoString = {}"),
            "LuaMain.set_doString(LuaMain main, LuaFunction func = nil), the arg 2 must be LuaFunction or nil");
  Run("f = function() end; LUA_M.OnPause = f; assert(LUA_M.OnPause == f)");
  EXPECT_NE(ErrorOf("LUA_M.OnPause = 5"), "no error");
  Run("assert(LUA_M.OnPause == f)");  // a refused write keeps the old function
  Run("LUA_M.OnPause = nil; assert(LUA_M.OnPause == nil)");
  // Zero is the value of an empty slot; setting nil from a script must bring the slot back to it.
  EXPECT_EQ(LuaManager::Instance()->mOnPause, 0);
  // isGet cannot be changed; the reboot flags take booleans only.
  Run("LUA_M.isGet = false; assert(LUA_M.isGet == true)");
  Run("LUA_M.isReboot = true; assert(LUA_M.isReboot == true and LUA_M.isEmgReboot == false)");
  EXPECT_TRUE(LuaManager::_IsReboot);
  // The number 1 is refused, not converted to true, and the flag keeps its value.
  EXPECT_NE(ErrorOf("LUA_M.isEmgReboot = 1"), "no error");
  EXPECT_FALSE(LuaManager::_IsEmgReboot);
  Run("assert(LUA_M.assetLoader == nil)");  // no script asset loader yet
}

// The callback prints its argument count first, so a missing argument and an explicit nil can be
// told apart.
TEST_F(Host, CallFunctionPassesNoneOneOrTwoValues) {
  LuaManager* m = Start(R"(
    LUA_M.OnTopError = function(...)
      local n = select('#', ...)
      local a, b = ...
      ULog(n, a, b)
    end
  )");
  m->CallFunction(m->mOnTopError);
  m->CallFunction(m->mOnTopError, engine::Value(true));
  // No first value but a second one: the function still gets two arguments, with nil in the first
  // place, so b does not move forward.
  m->CallFunction(m->mOnTopError, std::nullopt, engine::Value("b"));
  m->CallFunction(m->mOnTopError, engine::Value(3), engine::Value("b"));
  EXPECT_EQ(Infos(), (std::vector<std::string>{"0    nil    nil", "1    True    nil", "2    nil    b", "2    3    b"}));
  Run("LUA_M.OnTopError = function() error('slot broke') end");
  const int top = lua_gettop(L());
  // Here the error goes to the C++ caller instead of the log, and the stack must be back at its
  // height by the time it is caught.
  EXPECT_THROW(m->CallFunction(m->mOnTopError), script::ScriptError);
  EXPECT_EQ(lua_gettop(L()), top);
}

// Each engine event or static call should reach exactly one callback, with its arguments turned
// into script values; scenes arrive as their names.
TEST_F(Host, ApplicationAndScreenEventsReachTheirCallbacks) {
  Start(R"(
    LUA_M.OnFocus = function(v) ULog("focus", v) end
    LUA_M.OnPause = function(v) ULog("pause", v) end
    LUA_M.OnSceneLoaded = function(n) ULog("loaded", n) end
    LUA_M.OnActiveSceneChanged = function(a, b) ULog("active", a, b) end
    LUA_M.OnHandleError = function(t, c) ULog("error", t, c) end
    LUA_M.DoString = function(t, n) ULog("do", t, n) end
    LUA_M.OnPressEscape = function() ULog("escape") end
  )");
  engine::Application::SetFocused(false);
  engine::Application::SetPaused(true);
  engine::Ref<engine::Scene> a = engine::SceneManager::CreateScene("A");
  engine::Ref<engine::Scene> b = engine::SceneManager::CreateScene("B");
  engine::SceneManager::sceneLoaded().Raise(a, engine::LoadSceneMode::Additive);
  engine::SceneManager::activeSceneChanged().Raise(a, b);
  LuaManager::HandleError("bad", 7);
  LuaManager::DoString("x = 1", "chunk");
  // Down for both frames below, but the expected lines hold a single "escape", as only the press
  // counts.
  engine::Input::PressKey(engine::KeyCode::Escape);
  Frame();
  Frame();  // held, not down again
  engine::Input::ReleaseKey(engine::KeyCode::Escape);
  EXPECT_EQ(Infos(), (std::vector<std::string>{"focus    False", "pause    True", "loaded    A", "active    A    B",
                                               "error    bad    7", "do    x = 1    chunk", "escape"}));
  // Puts the static focus and pause state back for later tests. It comes after the comparison,
  // because these calls reach the callbacks too.
  engine::Application::SetPaused(false);
  engine::Application::SetFocused(true);
}

// Setting a callback starts listening and setting nil stops it. The turn to Portrait in the middle
// happens without a callback and must leave no line.
TEST_F(Host, RotationIsListenedToExactlyWhileACallbackIsSet) {
  engine::Screen::SetSize(800, 600);
  engine::Screen::set_orientation(engine::ScreenOrientation::Portrait);
  Start("");
  // The frame after the change is needed for the new orientation to be noticed.
  auto rotate = [&](engine::ScreenOrientation o) {
    engine::Screen::set_orientation(o);
    Frame();
  };
  Run("LUA_M.OnScreenRotation = function(o) ULog('rotation', o) end");
  Run("LUA_M.OnScreenRotation = LUA_M.OnScreenRotation");  // set again: still one handler
  rotate(engine::ScreenOrientation::LandscapeLeft);
  Run("LUA_M.OnScreenRotation = nil");
  rotate(engine::ScreenOrientation::Portrait);
  Run("LUA_M.OnScreenRotation = function(o) ULog('again', o) end");
  rotate(engine::ScreenOrientation::LandscapeRight);
  // LandscapeLeft arrives as 3 and LandscapeRight as 4. A second handler from the repeated
  // assignment would have printed the first line twice.
  EXPECT_EQ(Infos(), (std::vector<std::string>{"rotation    3", "again    4"}));
}

// The expected texts follow the host's own number and boolean forms, such as 1E+20 and True, not
// those of Lua's tostring.
TEST_F(Host, ScriptLogLinesFormatEveryKind) {
  Start("");
  struct Case {
    const char* call;
    LogType type;
    std::string line;
  };
  // The last case has a zero byte inside the string. Its expected value needs the explicit length
  // 3, or it would end after the x.
  const Case cases[] = {
      {"ULog(1, nil, 'a', true)", LogType::Log, "1    nil    a    True"},
      {"ULog()", LogType::Log, ""},
      {"ULog(0.5, 3, -2, 1e20, false)", LogType::Log, "0.5    3    -2    1E+20    False"},
      {"ULogWarning('w', 1)", LogType::Warning, "w    1"},
      {"ULogError('e')", LogType::Error, "e"},
      {"ULog(LUA_M)", LogType::Log, LuaManager::Instance()->ToString()},
      {"ULog('x\\0y')", LogType::Log, std::string("x\0y", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    log_.Clear();
    Run(c.call);
    // Stops the test when the count is wrong, as the lines below read the first entry.
    ASSERT_EQ(log_.Entries().size(), 1u);
    EXPECT_EQ(log_.Entries()[0].type, c.type);
    EXPECT_EQ(log_.Entries()[0].message, c.line);
  }
  struct Addressed {
    const char* call;
    const char* prefix;
  };
  for (const Addressed& c : {Addressed{"ULog({})", "table:0x"}, Addressed{"ULog(print)", "function:0x"},
                             Addressed{"ULog(coroutine.create(print))", "thread:0x"}}) {
    SCOPED_TRACE(c.call);
    log_.Clear();
    Run(c.call);
    ASSERT_EQ(log_.Entries().size(), 1u);
    const std::string line = log_.Entries()[0].message;
    // A search that may only match at position 0 is a test for the prefix. The address differs
    // between runs, so only its presence is checked afterwards.
    EXPECT_EQ(line.rfind(c.prefix, 0), 0u) << line;
    EXPECT_GT(line.size(), std::string_view(c.prefix).size());
  }
}

// Quitting gives the scripts their last callback, then raises the dispose event, then calls
// OnDispose, each a single time.
TEST_F(Host, QuitCallsOnQuitThenOnDisposeOnce) {
  Start(R"(
    LUA_M.OnQuit = function() ULog("quit") end
    LUA_M.OnDispose = function() ULog("dispose") end
  )");
  // Holds the state beyond the manager's life, so that it can still be asked whether it was
  // closed.
  std::shared_ptr<script::LuaState> state = LuaManager::mainState();
  LuaManager::Instance()->OnLuaStateDispose.Add(
      [](script::LuaState& open) { open.DoString("ULog('session end')", "listener"); });
  player_.Quit();
  EXPECT_EQ(Infos(), (std::vector<std::string>{"quit", "session end", "dispose"}));
  EXPECT_FALSE(state->IsOpen());
  EXPECT_EQ(LuaManager::Instance(), nullptr);
  EXPECT_EQ(LuaManager::mainState(), nullptr);
}

// A component made after the host, as the scripts' own are: it hears quit after the
// host and calls into the state from its notice.
class QuitListener : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(QuitListener, engine::ScriptBehaviour)
 protected:
  void OnApplicationQuit() override {
    // Another component may hear quit when the host is already gone, so both a null and a closed
    // state are checked before the call.
    std::shared_ptr<script::LuaState> state = LuaManager::mainState();
    if (state && state->IsOpen()) state->DoString("ULog('component quit')", "component");
  }
};
ENGINE_DEFINE_TYPE(QuitListener, "Test.Host.QuitListener", "HostTest")

// The host used to dispose the state in its own quit notice, before the later
// components had theirs.
TEST_F(Host, ComponentsMadeAfterTheHostHearQuitWhileTheStateRuns) {
  Start(R"(
    LUA_M.OnQuit = function() ULog("quit") end
    LUA_M.OnDispose = function() ULog("dispose") end
  )");
  // Added after Start, so it comes behind the host in the order of quit notices.
  engine::GameObject::Create("listener")->AddComponent<QuitListener>();
  std::shared_ptr<script::LuaState> state = LuaManager::mainState();
  LuaManager::Instance()->OnLuaStateDispose.Add(
      [](script::LuaState& open) { open.DoString("ULog('session end')", "listener"); });
  player_.Quit();
  // The component's line stands between quit and session end: the state stays open until the later
  // components have had their notice.
  EXPECT_EQ(Infos(), (std::vector<std::string>{"quit", "component quit", "session end", "dispose"}));
  EXPECT_FALSE(state->IsOpen());
  EXPECT_EQ(LuaManager::Instance(), nullptr);
}

// An error in either last callback is logged and must not stop the steps after it; the state ends
// up closed.
TEST_F(Host, FailingOnQuitStillTearsDown) {
  Start(R"(
    LUA_M.OnQuit = function() error("quit broke") end
    LUA_M.OnDispose = function() error("dispose broke") end
  )");
  std::shared_ptr<script::LuaState> state = LuaManager::mainState();
  player_.Quit();
  EXPECT_TRUE(log_.Contains(LogType::Exception, "quit broke"));
  EXPECT_TRUE(log_.Contains(LogType::Exception, "dispose broke"));
  EXPECT_FALSE(state->IsOpen());
}

TEST_F(Host, DisposingTheStateFromOutsideTearsDownOnce) {
  LuaManager* m = Start(R"(
    LUA_M.OnDispose = function() ULog('dispose') end
    LUA_M.OnDeviceRotation = function() end
  )");
  // Setting OnDeviceRotation created this object. It is checked here so that its absence at the
  // end means something.
  EXPECT_NE(ScreenEvent::Instance(), nullptr);
  LuaManager::mainState()->Dispose();
  EXPECT_EQ(InfoCount("dispose"), 1);
  // The static instance is cleared during Dispose, but the object lives until the end of the
  // frame, which is why m can still be read on the next lines.
  EXPECT_EQ(LuaManager::Instance(), nullptr);
  EXPECT_EQ(m->mLuaState, nullptr);
  EXPECT_EQ(m->mOnDispose, 0);
  Frame();  // the manager goes at the end of the frame; nothing runs twice
  Frame();
  EXPECT_EQ(InfoCount("dispose"), 1);
  EXPECT_EQ(ScreenEvent::Instance(), nullptr);  // no listener of the host is left
}

// What holds script tables must finish with them before the host disposes the state
// (quitting: QuitCallsOnQuitThenOnDisposeOnce).
TEST_F(Host, TeardownRaisesOnLuaStateDisposeFirstWhileTheStateRuns) {
  struct Case {
    const char* name;
    // Receives the manager because one case destroys it directly, while the others dispose the
    // state and let the manager follow.
    std::function<void(LuaManager&)> teardown;
    bool listenerThrows;
  };
  const Case cases[] = {
      {"state disposed from outside", [](LuaManager&) { LuaManager::mainState()->Dispose(); }, false},
      {"manager destroyed", [](LuaManager& m) { m.DestroyImmediate(); }, false},
      {"failing listener", [](LuaManager&) { LuaManager::mainState()->Dispose(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LuaManager* m = Start("LUA_M.OnDispose = function() ULog('dispose') end");
    int raised = 0;
    m->OnLuaStateDispose.Add([&](script::LuaState& state) {
      ++raised;
      state.DoString("ULog('session end')", "listener");
      // Thrown after the script line was written, so the expected lines are the same in each case
      // and only the exception in the log differs.
      if (c.listenerThrows) throw std::runtime_error("listener broke");
    });
    log_.Clear();
    c.teardown(*m);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(Infos(), (std::vector<std::string>{"session end", "dispose"}));
    // Compares two booleans: the exception must be logged when the listener throws and must be
    // absent when it does not.
    EXPECT_EQ(log_.Contains(LogType::Exception, "listener broke"), c.listenerThrows);
    EXPECT_EQ(LuaManager::mainState(), nullptr);
    // Lets a manager that waits for the end of the frame go before the next case starts its own.
    Frame();
  }
}

// Spaces around the number and a sign are accepted. Text that is not a whole number gives 0, and
// so does 99999999999, which exceeds the 32-bit maximum of 2147483647. The warning line repeats
// the text as it came.
TEST_F(Host, MemoryWarningParsesItsLevel) {
  Start("LUA_M.OnMemoryWarning = function(level) ULog('level', level) end");
  struct Case {
    const char* text;
    const char* logged;
  };
  const Case cases[] = {
      {"3", "level    3"}, {" 15 ", "level    15"}, {"-2", "level    -2"}, {"+4", "level    4"},
      {"abc", "level    0"}, {"", "level    0"}, {"2.5", "level    0"}, {"99999999999", "level    0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    log_.Clear();
    LuaManager::OnMemoryWarning(c.text);
    EXPECT_TRUE(log_.Contains(LogType::Warning, std::string("receive memory warning level = ") + c.text));
    EXPECT_EQ(InfoCount(c.logged), 1);
  }
}

TEST_F(Host, AssetReleaseCollectsFromLevelFifty) {
  Start("");
  // With the collector stopped, only a requested collection can clear the entry. The table holds
  // its values weakly and nothing else refers to the inner one, so it vanishes at the first full
  // collection.
  Run("collectgarbage('stop'); weak = setmetatable({}, {__mode = 'v'}); weak[1] = {}");
  // The level just below the limit must leave the entry alone; the same entry is then collected at
  // 50.
  AssetManager::OnReleaseAsset().Raise(49);
  Run("assert(weak[1] ~= nil, 'collected below 50')");
  AssetManager::OnReleaseAsset().Raise(50);
  Run("assert(weak[1] == nil, 'not collected at 50')");
}

TEST_F(Host, LocalFallbackAsksTheScripts) {
  Start(R"(
    LUA_M.OnLocal = function(key)
      if key == "num" then return 5 end
      if key == "bad" then error("no text") end
      return "T:" .. key
    end
  )");
  EXPECT_EQ(LuaManager::GetLocal("hello"), "T:hello");
  EXPECT_EQ(L::Get("not in the table"), "T:not in the table");  // the table's fallback asks the scripts
  // The callback returned the number 5, which is not taken as a text, so the key itself comes
  // back.
  EXPECT_EQ(LuaManager::GetLocal("num"), "num");
  const int top = lua_gettop(L());
  // A failing callback throws to the caller instead of falling back to the key, and leaves the
  // stack at its old height.
  EXPECT_THROW(LuaManager::GetLocal("bad"), script::ScriptError);
  EXPECT_EQ(lua_gettop(L()), top);
}

// A fallback left behind would call into a state that no longer exists. Once it is removed, a
// lookup gives back the key.
TEST_F(Host, TeardownLeavesTheLocalisationFallback) {
  Start("LUA_M.OnLocal = function(key) return 'T:' .. key end");
  EXPECT_TRUE(L::HasFallback());
  LuaManager::mainState()->Dispose();
  EXPECT_FALSE(L::HasFallback());
  EXPECT_EQ(L::Get("k"), "k");
}

TEST_F(Host, FunctionsByName) {
  Start(R"(
    Game = { Hello = function(x) ULog("hello", x) end, Boom = function() error("boom") end }
  )");
  EXPECT_TRUE(LuaManager::CallFunction("Game.Hello"));
  EXPECT_TRUE(LuaManager::CallFunction("Game.Hello", "text"));
  EXPECT_TRUE(LuaManager::CallFunction("Game.Hello", 42));
  EXPECT_EQ(Infos(), (std::vector<std::string>{"hello    nil", "hello    text", "hello    42"}));
  log_.Clear();
  // A name that leads to no function returns false and is logged, whereas a function that fails
  // while running throws, as Game.Boom does below.
  EXPECT_FALSE(LuaManager::CallFunction("Game.Missing"));
  EXPECT_TRUE(log_.Contains(LogType::Error, "Game.Missing"));
  const int top = lua_gettop(L());
  EXPECT_THROW(LuaManager::CallFunction("Game.Boom"), script::ScriptError);
  EXPECT_EQ(lua_gettop(L()), top);

  script::LuaFunctionPtr f;
  ASSERT_TRUE(LuaManager::GetFunction("Game.Hello", f));
  script::LuaFunctionPtr same = f;
  // Game.Other does not exist, so true can only come from the reference f already holds; the name
  // is not looked up while that is alive.
  EXPECT_TRUE(LuaManager::GetFunction("Game.Other", f));  // a live reference is kept
  EXPECT_EQ(f, same);
}

TEST_F(Host, SafeDisposeWaitsForACallInProgress) {
  Start("Game = { F = function() end }");
  script::LuaFunctionPtr f = LuaManager::mainState()->GetFunction("Game.F");
  ASSERT_TRUE(f);
  // Opens a call without finishing it, which is the condition that makes the disposal wait.
  f->BeginPCall();
  LuaManager::SafeDisposeFunction(f);
  EXPECT_TRUE(f->IsAlive());  // deferred while the call runs
  f->PCall();
  f->EndPCall();
  // The deferred disposal is carried out by the running frames, not by EndPCall itself as far as
  // the test requires, so two are stepped before checking.
  Frame();
  Frame();
  EXPECT_FALSE(f->IsAlive());

  script::LuaFunctionPtr g = LuaManager::mainState()->GetFunction("Game.F");
  // With no call in progress the function is released at once, without a frame.
  LuaManager::SafeDisposeFunction(g);
  EXPECT_FALSE(g->IsAlive());
}

}  // namespace
}  // namespace orlith
