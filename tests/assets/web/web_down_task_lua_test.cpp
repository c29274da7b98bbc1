/*
 * Drives WebDownTask from Lua scripts to check the binding: strict arguments, properties, a real
 * download from a local HTTP server, and refusal of paths with a NUL byte. Scripts leave their
 * results in Lua globals, which the C++ side reads back between runs. A download finishes only
 * across repeated polls of isDone, so those tests pump until a global turns true before they look
 * at the file.
 */
#include "assets/web/lua/web_down_task_lua.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "platform/engine/log.h"
#include "platform/script/checks.h"
#include "platform/script/value_types.h"
#include "tests/support/script_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_http_server.h"

namespace orlith {
namespace {

namespace fs = std::filesystem;
using engine::test::BytesOf;
using engine::test::PumpUntil;
using test::TempDir;

class WebDownTaskLuaTest : public test::ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    WebDownTaskLua::Register(L);
    dir_ = temp_.root();
  }
  // An unset or nil global reads as false, so a poll may ask before the script has set it. The pop
  // keeps the Lua stack level however often a poll calls this.
  bool GlobalTrue(const char* name) {
    lua_getglobal(L, name);
    bool v = lua_toboolean(L, -1);
    lua_pop(L, 1);
    return v;
  }

  TempDir temp_{"webdownlua"};  // first, so removed after everything that writes into it
  engine::test::TestHttpServer server_;
  fs::path dir_;
};

TEST_F(WebDownTaskLuaTest, NewTakesExactlyUrlPathAndBlock) {
  // Lua would readily turn the number 1 into a string, yet it is refused as a URL: types must
  // match exactly, and a surplus argument fails just like a missing one.
  for (const char* call : {"WebDownTask.New('u', 'p')", "WebDownTask.New('u', 'p', 'big')",
                           "WebDownTask.New(1, 'p', 1024)", "WebDownTask.New('u', 'p', 1024, 5)",
                           "WebDownTask.New()"}) {
    SCOPED_TRACE(call);
    EXPECT_EQ(ErrorOf(call), "invalid arguments to ctor method: WebDownTask.New");
  }
}

TEST_F(WebDownTaskLuaTest, PropertiesReadAndWriteAsTheClassDoes) {
  // The constructor raises the block of 10 to 1024, while 204800 is above the minimum and is kept
  // as set.
  Run(R"(
    local t = WebDownTask.New('http://x/a', '/tmp/a', 10)
    assert(t.url == 'http://x/a' and t.path == '/tmp/a')
    assert(t.block == 1024, 'block is at least 1024')
    t.block = 204800; assert(t.block == 204800)
    t.url = 'http://y/b'; t.path = '/tmp/b'
    assert(t.url == 'http://y/b' and t.path == '/tmp/b')
    assert(t.processMsg == '')
    t.processMsg = 'fetching'; assert(t.processMsg == 'fetching')
    assert(t.process == 0 and t.sizekb == 0)
    assert(t.error == false and t.isTimeOut == false)
  )");
  EXPECT_EQ(ErrorOf("WebDownTask.Reset(nil)"), "invalid arguments to method: WebDownTask.Reset");
}

TEST_F(WebDownTaskLuaTest, AScriptDrivesTheDownloadByReadingIsDone) {
  server_.SetFile("f", BytesOf(1535));
  Run("task = WebDownTask.New('" + server_.FileUrl("f") + "', '" + (dir_ / "f").string() + "', 1024)");
  // The task is a global because a local would end with the chunk that made it, and each round
  // runs a new chunk.
  ASSERT_TRUE(PumpUntil([&] {
    Run("done = task.isDone");
    return GlobalTrue("done");
  }));
  // 1535 bytes are just under 1.5 KB and sizekb reads 1, so a started kilobyte is not counted as a
  // whole one.
  Run("assert(task.error == false and task.process == 1 and task.sizekb == 1)");
  Run("size = task.size");
  lua_getglobal(L, "size");
  EXPECT_EQ(script::CheckInt64(L, -1), 1535);
  lua_pop(L, 1);
  EXPECT_EQ(fs::file_size(dir_ / "f"), 1535u);

  // Reset starts over from the file's length: complete, so done after the size query.
  Run("task:Reset(); assert(task.isDone == false)");
  // The task must reach done a second time although no byte is missing, with process back at 1 and
  // no error.
  ASSERT_TRUE(PumpUntil([&] {
    Run("done = task.isDone");
    return GlobalTrue("done");
  }));
  Run("assert(task.error == false and task.process == 1)");
}

TEST_F(WebDownTaskLuaTest, ATargetPathHoldingANulByteIsRefused) {
  // Cut at its NUL, the refused path names "victim", which a download would overwrite.
  test::WriteFile(dir_ / "victim", "kept");
  server_.SetFile("f", BytesOf(1535));
  // Passed as globals, the URL and folder need no quoting inside the script text below.
  script::PushString(L, server_.FileUrl("f"));
  lua_setglobal(L, "URL");
  script::PushString(L, dir_.string());
  lua_setglobal(L, "D");
  {
    engine::LogCapture log;
    // The doubled backslash leaves \0 for Lua to turn into the NUL byte. A refusal gives nil and
    // one warning, not a script error, so the rest of the chunk still runs.
    Run("refused = WebDownTask.New(URL, D .. '/victim\\0.part', 1024); isNil = refused == nil");
    EXPECT_TRUE(GlobalTrue("isNil"));
    EXPECT_EQ(log.Count(engine::LogType::Warning), 1);
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "WebDownTask.New: refused the path"));
  }
  {
    // The setter keeps the path the task had, and the task still downloads there.
    engine::LogCapture log;
    Run("task = WebDownTask.New(URL, D .. '/other', 1024); task.path = D .. '/victim\\0.part'");
    Run("kept = task.path == D .. '/other'");
    EXPECT_TRUE(GlobalTrue("kept"));
    EXPECT_EQ(log.Count(engine::LogType::Warning), 1);
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "WebDownTask.path: refused the path"));
  }
  ASSERT_TRUE(PumpUntil([&] {
    // If New had returned a task after all, this waits for it too, so an overwrite of "victim"
    // would have happened before the check below.
    Run("done = task.isDone and (refused == nil or refused.isDone)");
    return GlobalTrue("done");
  }));
  Run("assert(task.error == false)");
  EXPECT_EQ(test::ReadFile(dir_ / "victim"), "kept");
  // With the error code, a missing file fails the comparison instead of throwing out of the test.
  std::error_code ec;
  EXPECT_EQ(fs::file_size(dir_ / "other", ec), 1535u);
}

}  // namespace
}  // namespace orlith
