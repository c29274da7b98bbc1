// The current loader: search paths, not-found texts, require and run-file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/script/loader.h"
#include "tests/platform/script/fixture.h"
#include "tests/support/temp_dir.h"

namespace script::test {
namespace {

// Not built on StateTest, whose SetUp would create a state before the test could install its
// loader.
class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One script returns a module table for require; the other counts its own runs in a global, so
    // repeated runs show.
    Write("ui/main.lua", "return { name = 'main ui' }");
    Write("entry.lua", "entered = (entered or 0) + 1");
  }
  void Write(const std::string& name, const std::string& text) { temp_.Write(name, text); }
  orlith::test::TempDir temp_{"script_loader"};
  // Initialized from temp_, so it has to stay declared after it.
  const std::filesystem::path dir = temp_.root();
};

TEST_F(LoaderTest, ConstructingMakesCurrentAndStateMovesItsPath) {
  Loader& loader = Loader::Install(std::make_unique<Loader>());
  EXPECT_EQ(&Loader::Current(), &loader);
  // Created after the loader is installed, so its package.path entries land in this loader's
  // search paths.
  auto state = LuaState::Create();
  std::vector<std::string> paths = loader.SearchPaths();
  EXPECT_FALSE(paths.empty());  // the state's default package.path entries
  for (const std::string& p : paths) EXPECT_NE(p.find('?'), std::string::npos) << p;
  {
    Loader scoped;  // constructing any loader makes it current
    EXPECT_EQ(&Loader::Current(), &scoped);
  }
  EXPECT_NE(&Loader::Current(), nullptr);
}

TEST_F(LoaderTest, FindFileErrorListsEverySearchPath) {
  Loader& loader = Loader::Install(std::make_unique<Loader>());
  // No state is created in this test, so the loader holds just the paths added here. The name's
  // .lua is dropped before it replaces the '?', giving /a/x.lua and not /a/x.lua.lua, and
  // backslashes come out as slashes.
  loader.AddSearchPath("/a/?.lua");
  loader.AddSearchPath("C:\\b\\?\\init.lua");
  loader.AddSearchPath("/a/?.lua");  // duplicate ignored
  EXPECT_EQ(loader.FindFileError("x.lua"), "\n\tno file '/a/x.lua'\n\tno file 'C:/b/x/init.lua'");
}

TEST_F(LoaderTest, RequireAndRunFileGoThroughTheLoader) {
  Loader& loader = Loader::Install(std::make_unique<Loader>());
  auto state = LuaState::Create();
  state->Start();
  // Drops the entries taken over from package.path, so that the error texts below list the
  // temporary directory alone.
  loader.ClearSearchPaths();
  loader.AddSearchPath((dir / "?.lua").string());
  state->DoString("m = require('ui.main')");
  // Run with and without the extension: both names reach entry.lua, and DoFile runs it each time
  // instead of caching it as require does, so entered ends at 2.
  state->DoFile("entry");
  state->DoFile("entry.lua");
  lua_State* L = state->L();
  state->DoString("result = m.name .. ' ' .. entered");
  lua_getglobal(L, "result");
  EXPECT_STREQ(lua_tostring(L, -1), "main ui 2");
  lua_pop(L, 1);

  try {
    state->DoFile("missing");
    // Returns from the test at once, so a call that fails to throw is reported here.
    FAIL();
  } catch (const ScriptError& e) {
    EXPECT_EQ(std::string(e.what()),
              "cannot open missing: No such file or directory\n\tno file '" + (dir / "missing.lua").string() + "'");
  }
  try {
    state->Require("nothing.here");
    FAIL();
  } catch (const ScriptError& e) {
    // Dots in a module name become directory separators: nothing.here is looked for as
    // nothing/here.lua. Only this part is compared, as require's message holds more.
    EXPECT_NE(std::string(e.what()).find("no file '" + (dir / "nothing/here.lua").string() + "'"),
              std::string::npos)
        << e.what();
  }
}

// The preload table comes before the loader, as a require's first place to look; a
// name found nowhere is listed with every place it was looked for, in that order.
TEST_F(LoaderTest, PreloadComesFirstAndMissingNamesListEveryPlace) {
  Loader& loader = Loader::Install(std::make_unique<Loader>());
  auto state = LuaState::Create();
  state->Start();
  loader.ClearSearchPaths();
  loader.AddSearchPath((dir / "?.lua").string());
  // ui/main.lua also exists on disk and would answer 'main ui', so the text expected below shows
  // that the preload function won. It is given the full module name as its argument.
  state->DoString("package.preload['ui.main'] = function(name) return { name = 'preloaded ' .. name } end\n"
                  "m = require('ui.main')");
  lua_State* L = state->L();
  state->DoString("result = m.name");
  lua_getglobal(L, "result");
  EXPECT_STREQ(lua_tostring(L, -1), "preloaded ui.main");
  lua_pop(L, 1);

  try {
    state->Require("nothing.here");
    FAIL();
  } catch (const ScriptError& e) {
    const std::string expected = "module 'nothing.here' not found:\n\tno field package.preload['nothing.here']"
                                 "\n\tno file '" + (dir / "nothing/here.lua").string() + "'";
    EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
  }
  try {
    // Kept for the end of the test, because it ruins package.preload for this state.
    state->DoString("package.preload = false\nrequire('other')");
    FAIL();
  } catch (const ScriptError& e) {
    EXPECT_NE(std::string(e.what()).find("'package.preload' must be a table"), std::string::npos) << e.what();
  }
}

// A loader that serves scripts from memory, as packed-script loaders do.
class MemoryLoader : public Loader {
 public:
  // The name arrives with its dots already turned into slashes, so require('virtual.mod') asks for
  // virtual/mod. An empty optional means not found and leads to the text from FindFileError.
  std::optional<std::string> ReadFile(std::string_view name) override {
    if (name == "virtual/mod") return std::string("return 'from memory'");
    return std::nullopt;
  }
  // Starts with a newline and a tab because it is appended directly to the message of the failed
  // open.
  std::string FindFileError(std::string_view name) override { return "\n\tnot in memory: " + std::string(name); }
};

TEST_F(LoaderTest, SubclassReadsAndExplains) {
  Loader::Install(std::make_unique<MemoryLoader>());
  auto state = LuaState::Create();
  state->DoString("v = require('virtual.mod')");
  lua_getglobal(state->L(), "v");
  EXPECT_STREQ(lua_tostring(state->L(), -1), "from memory");
  try {
    state->DoFile("absent");
    FAIL();
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "cannot open absent: No such file or directory\n\tnot in memory: absent");
  }
  // Replaces the memory loader, which is global, so that later tests do not run with it.
  Loader::Install(std::make_unique<Loader>());
}

}  // namespace
}  // namespace script::test
