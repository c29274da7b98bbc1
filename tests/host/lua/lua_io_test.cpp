#include "host/lua/lua_io.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/engine/log.h"
#include "tests/host/lua/tables_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/lua_state.h"
#include "util/security/scramble_step.h"

namespace orlith {
namespace {

namespace fs = std::filesystem;

class FileTable : public test::ScriptTables {
 protected:
  void SetUp() override {
    ScriptTables::SetUp();
    lua_pushstring(L, dir_.root().c_str());
    lua_setglobal(L, "D");
    lua_pushinteger(L, zorv::security::EN_SKIP);
    lua_setglobal(L, "EN_SKIP");
  }
  std::string Path(std::string_view name) const { return dir_.Path(name); }
  test::TempDir dir_{"file_table"};
};

TEST_F(FileTable, FormsRoundTripForEveryStepWithAndWithoutChecksum) {
  Run(R"(
    local text = 'héllo, wörld ' .. string.rep('x', 100)
    for step = 0, 3 do
      for _, crc in ipairs({false, true}) do
        local p = D .. '/f' .. step .. tostring(crc)
        assert(File.Write(p, text, step, crc) == true)
        assert(File.ReadText(p, step, crc) == text, step)
        local bytes = File.ReadByte(p, step, crc)
        assert(bytes.length == #text)
        if crc then assert(File.ReadText(p, step, false) ~= text) end
      end
    end
    assert(File.Write(D .. '/g', text, true, true))               -- gzip only
    assert(File.ReadText(D .. '/g', true, true) == text)
    assert(File.Write(D .. '/s', text, EN_SKIP, true))
    assert(File.ReadCETextCRC(D .. '/s') == text)
    assert(File.Write(D .. '/s2', text, EN_SKIP))
    assert(File.ReadCEText(D .. '/s2') == text)
    assert(File.WriteCEText(D .. '/c3', text, 3) and File.ReadCEText(D .. '/c3', 3) == text)
    assert(File.WriteCEText(D .. '/c4', text, 3, 'x') and File.ReadCEText(D .. '/c4') == text)
    assert(File.WriteCETextCRC(D .. '/k', text) and File.ReadCETextCRC(D .. '/k') == text)
    assert(File.WriteCETextCRC(D .. '/k2', text, 2) and File.ReadCETextCRC(D .. '/k2', 2) == text)
    assert(File.ReadCETextCRC(D .. '/c3', 3) == nil)             -- no checksum in it
    assert(File.WriteText(D .. '/t', text) and File.ReadText(D .. '/t') == text)
    local arr = File.ReadByte(D .. '/t')
    assert(File.WriteByte(D .. '/b', arr) and File.ReadText(D .. '/b') == text)
    assert(File.WriteByte(D .. '/b') == false and File.WriteText(D .. '/t') == false)
    assert(File.WriteCEText(D .. '/x') == false and File.ReadCEText() == nil)
  )");
}

TEST_F(FileTable, ReadEdgesAndRaisedErrors) {
  test::WriteFile(Path("empty"), "");
  test::WriteFile(Path("bom"), "\xEF\xBB\xBFtext");
  test::WriteFile(Path("bad"), "ab\xFF");
  Run(R"(
    assert(File.ReadText(D .. '/missing') == nil and File.ReadText(D .. '/missing', false) == nil)
    assert(File.ReadText() == nil and File.ReadByte() == nil)
    assert(File.ReadText(D .. '/empty') == '')
    assert(File.ReadText(D .. '/bom') == 'text')
    assert(File.ReadText(D .. '/bad') == 'ab\239\191\189')        -- U+FFFD
    assert(File.ReadByte(D .. '/missing') == nil)
    assert(File.ReadCEText(D .. '/missing') == '')
    assert(File.ReadCEText(D .. '/bom') == nil)                   -- not packed
    assert(File.ReadText(D .. '/empty', false) == nil)
  )");
  EXPECT_FALSE(fs::exists(Path("empty")));  // the empty file is gone after a form read
  struct Case { const char* code; const char* message; };
  const Case cases[] = {
      {"File.ReadByte('')", "FileReadText path can not be empty"},
      {"File.ReadText(5)", "FileReadText path can not be empty"},
      {"File.Write('', 'x')", "FileWrite path can not be empty"},
      {"File.Write(D .. '/w', nil)", "arg 2 type error :LUA_TNIL"},
      {"File.Write(D .. '/w', {})", "arg 2 type error :LUA_TTABLE"},
      {"File.Write(D .. '/w', 5)", "arg 2 type error :LUA_TNUMBER"},
      {"File.Write(D .. '/w', true)", "arg 2 type error :LUA_TBOOLEAN"},
      {"File.Write(D .. '/w', print)", "arg 2 type error :LUA_TFUNCTION"},
      {"File.Write(D .. '/w', Engine.GameObject.Create('g'))", "arg 2 type error :Engine.GameObject"},
      {"File.ReadCEText(D .. '/bom', 'step')", "number expected"},  // the layer's check still raises
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_NE(ErrorOf(c.code).find(c.message), std::string::npos) << ErrorOf(c.code);
  }
  EXPECT_FALSE(fs::exists(Path("w")));
}

TEST_F(FileTable, WritesKeepTheOldFileOnFailureAndEmptyDataRemovesIt) {
  test::WriteFile(Path("old"), "old contents");
  Run("assert(File.Write(D .. '/old', '') == false)");
  EXPECT_FALSE(fs::exists(Path("old")));

  test::WriteFile(Path("kept"), "old contents");
  // Writes past a file-size limit fail; SIGXFSZ ignored makes them fail with EFBIG,
  // which holds for root too.
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto* oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  Run("ok = File.Write(D .. '/kept', string.rep('n', 4096))");
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(Bool("ok"));
  EXPECT_EQ(test::ReadFile(Path("kept")), "old contents");
}

TEST_F(FileTable, FilesAndFolders) {
  test::WriteFile(Path("a.txt"), "12345");
  {
    // A sparse file of 4 GiB + 5 bytes: "Length" keeps the low 32 bits, signed.
    const std::string sparse = Path("sparse");
    test::WriteFile(sparse, "");
    fs::resize_file(sparse, (uint64_t{1} << 32) + 5);
  }
  engine::LogCapture log;
  Run(R"(
    assert(File.Length(D .. '/a.txt') == 5 and File.Length(D .. '/none') == 0)
    assert(File.Length(D .. '/sparse') == 5 and File.Length() == nil)
    assert(File.Exists(D .. '/a.txt') and not File.Exists(D .. '/a.txt', 1) and not File.Exists(D))
    assert(File.DirExists(D) and not File.DirExists(D .. '/a.txt'))
    File.Copy(D .. '/a.txt', D .. '/b.txt')
    assert(File.ReadText(D .. '/b.txt') == '12345')
    assert(select('#', File.Copy(D .. '/a.txt', D .. '/b.txt')) == 0)   -- exists: a warning
    File.Copy(D .. '/a.txt', D .. '/b.txt', true)
    assert(select('#', File.Copy(D .. '/nope', D .. '/c.txt')) == 0)
    File.Move(D .. '/b.txt', D .. '/c.txt')
    assert(not File.Exists(D .. '/b.txt') and File.Exists(D .. '/c.txt'))
    File.Delete(D .. '/c.txt')
    assert(not File.Exists(D .. '/c.txt'))
    File.DirCreate(D .. '/x/y/z')
    assert(File.DirExists(D .. '/x/y/z'))
    File.DirDelete(D .. '/x')                                  -- not empty: a warning
    assert(File.DirExists(D .. '/x'))
    File.DirMove(D .. '/x', D .. '/moved')
    File.DirDelete(D .. '/moved', true)
    assert(not File.DirExists(D .. '/moved'))
    assert(File.PathCombine('a', 'b') == 'a/b' and File.PathCombine('a/', 'b') == 'a/b')
    assert(File.PathCombine('a', '/b') == '/b' and File.PathCombine('', 'b') == 'b' and File.PathCombine('a') == nil)
  )");
  EXPECT_EQ(log.Count(engine::LogType::Warning), 3);
}

TEST_F(FileTable, PathNames) {
  struct Case { const char* path; bool has; const char* ext; const char* name; const char* bare; };
  const Case cases[] = {
      {"d/a.txt", true, ".txt", "a.txt", "a"},
      {".bashrc", true, ".bashrc", ".bashrc", ""},
      {"a.tar.gz", true, ".gz", "a.tar.gz", "a.tar"},
      {"file.", false, "", "file.", "file"},
      {"d.x/f", false, "", "f", "f"},
      {"d\\e.x", true, ".x", "d\\e.x", "d\\e"},  // "\" is no separator
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    lua_pushstring(L, c.path);
    lua_setglobal(L, "P");
    EXPECT_EQ(Bool("File.HasExtension(P)"), c.has);
    EXPECT_EQ(Text("File.Extension(P)"), c.ext);
    EXPECT_EQ(Text("File.Name(P)"), c.name);
    EXPECT_EQ(Text("File.NameWithoutExtension(P)"), c.bare);
  }
  Run("assert(File.Name() == nil and File.Extension('a', 'b') == nil and File.HasExtension(nil) == nil)");
}

TEST_F(FileTable, DirFilesListsByNameFilesFirstAndRefusesPatternsThatLeave) {
  for (const char* f : {"b.lua", "a.txt", "c.lua", "sub/z.lua", "sub/deeper/y.lua", "sub2/x.lua"}) {
    test::WriteFile(Path(f), "x");
  }
  fs::create_directory_symlink(Path("sub"), Path("link"));
  Run(R"(
    local function list(...)
      local r = File.DirFiles(...)
      local out = {}
      for i = 0, r.length - 1 do out[#out + 1] = r[i]:sub(#D + 2) end
      return table.concat(out, ' ')
    end
    assert(list(D) == 'a.txt b.lua c.lua', list(D))
    assert(list(D, '*.lua') == 'b.lua c.lua')
    assert(list(D, '?.txt') == 'a.txt')
    assert(list(D, '*.lua', true) == 'b.lua c.lua sub/z.lua sub/deeper/y.lua sub2/x.lua', list(D, '*.lua', true))
    assert(File.DirFiles() == nil and File.DirFiles(5 == 5) == nil)
    for _, p in ipairs({'../*', 'sub/*', 'a\\b', '..'}) do
      assert(select('#', File.DirFiles(D, p)) == 0, p)
    end
    assert(select('#', File.DirFiles(D .. '/none')) == 0)
  )");
}

TEST_F(FileTable, APathHoldingANulByteIsRefusedWithOneWarning) {
  // Each path below, cut at its NUL, names a file or folder that is there.
  test::WriteFile(Path("victim"), "12345");
  test::WriteFile(Path("keep/x"), "x");
  struct Case {
    const char* call;
    const char* result;  // the results as "v1,v2#count"
  };
  const Case cases[] = {
      {"File.Delete(D .. '/victim\\0.tmp')", "#0"},
      {"File.DirDelete(D .. '/keep\\0/x', true)", "#0"},
      {"File.DirDelete(D .. '/keep/x\\0')", "#0"},
      {"File.WriteText(D .. '/victim\\0.tmp', 'new')", "#0"},
      {"File.Write(D .. '/victim\\0.tmp', 'new')", "#0"},
      {"File.WriteByte(D .. '/victim\\0.tmp', File.ReadByte(D .. '/keep/x'))", "#0"},
      {"File.WriteCEText(D .. '/victim\\0.tmp', 'new')", "false#1"},
      {"File.WriteCETextCRC(D .. '/victim\\0.tmp', 'new')", "false#1"},
      {"File.ReadText(D .. '/victim\\0.tmp')", "#0"},
      {"File.ReadText(D .. '/victim\\0.tmp', false)", "#0"},
      {"File.ReadByte(D .. '/victim\\0.tmp')", "#0"},
      {"File.ReadCEText(D .. '/victim\\0.tmp')", "nil#1"},
      {"File.ReadCETextCRC(D .. '/victim\\0.tmp')", "nil#1"},
      {"File.Length(D .. '/victim\\0.tmp')", "#0"},
      {"File.Exists(D .. '/victim\\0.tmp')", "#0"},
      {"File.DirExists(D .. '/keep\\0.d')", "#0"},
      {"File.DirFiles(D .. '/keep\\0.d')", "#0"},
      {"File.DirCreate(D .. '/made\\0/x')", "#0"},
      {"File.Copy(D .. '/victim\\0.tmp', D .. '/copy')", "#0"},
      {"File.Copy(D .. '/keep/x', D .. '/victim\\0.tmp', true)", "#0"},
      {"File.Move(D .. '/victim', D .. '/moved\\0.tmp')", "#0"},
      {"File.Move(D .. '/keep/x\\0.tmp', D .. '/moved')", "#0"},
      {"File.DirMove(D .. '/keep\\0.d', D .. '/moved')", "#0"},
      {"File.DirMove(D .. '/keep', D .. '/moved\\0.d')", "#0"},
      {"File.Copy(D .. '/a\\0', D .. '/b\\0')", "#0"},  // two bad paths, still one warning
  };
  Run(test::kShowResults);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    engine::LogCapture log;
    EXPECT_EQ(Text(std::string("show(") + c.call + ")"), c.result);
    EXPECT_EQ(log.Count(engine::LogType::Warning), 1);
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "it holds a NUL byte"));
  }
  EXPECT_EQ(test::ReadFile(Path("victim")), "12345");
  EXPECT_EQ(test::ReadFile(Path("keep/x")), "x");
  for (const char* gone : {"made", "copy", "moved"}) EXPECT_FALSE(fs::exists(Path(gone))) << gone;
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.root()), fs::directory_iterator()), 2);
  // The path-name functions never reach the file system and take the text as it is.
  Run("assert(File.Name('d/a\\0b.txt') == 'a\\0b.txt' and File.PathCombine('a\\0', 'b') == 'a\\0/b')");
}

}  // namespace
}  // namespace orlith
