/*
 * Checks LogRec, which listens to the engine log and writes all but ordinary messages into one
 * file per day, with numbered continuations once a file is full. Most tests drive a manual clock,
 * because the file name, the time in a record and the age of a file follow from it. Start
 * subscribes and opens the file, Stop ends recording, and Exists, GetStream and Clear select files
 * by age in days. A record is written at once, unless it comes from the main thread with a pool
 * set. Settings and subscription are process-wide, so both fixtures stop recording afterwards.
 */
#include "core/log_rec.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/lua/log_rec_lua.h"
#include "core/thread_manager.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/thread_pool.h"
#include "platform/engine/ticks.h"
#include "tests/support/script_fixture.h"
#include "tests/support/temp_folder.h"

namespace orlith {
namespace {

namespace fs = std::filesystem;
using engine::LogType;
using test::TempFolder;
using test::Text;

constexpr int64_t kHour = 3600 * engine::kTicksPerSecond;
constexpr int64_t kDay = 24 * kHour;
constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;

// Local wall ticks of a date and time.
int64_t Ticks(int y, unsigned m, unsigned d, int hh = 0, int mm = 0, int ss = 0) {
  using namespace std::chrono;
  // Days since 1970-01-01, 19753 for 2024-01-31; the constant added below is the engine's tick
  // count at that same starting day.
  int64_t days = sys_days{year{y} / month{m} / day{d}}.time_since_epoch().count();
  return kUnixEpochTicks + (days * 86400 + hh * 3600 + mm * 60 + ss) * engine::kTicksPerSecond;
}

std::vector<uint8_t> Gunzip(const std::vector<uint8_t>& in) {
  z_stream z{};
  // 15 + 16 makes zlib accept the gzip format alone, so a raw or zlib stream fails the check on
  // rc.
  inflateInit2(&z, 15 + 16);
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  std::vector<uint8_t> out;
  uint8_t buffer[4096];
  int rc;
  // A round yields at most 4096 bytes, and the space left in avail_out tells how many. The loop
  // ends at the end of the member or on an error, and rc tells which.
  do {
    z.next_out = buffer;
    z.avail_out = sizeof buffer;
    rc = inflate(&z, Z_NO_FLUSH);
    out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
  } while (rc == Z_OK);
  inflateEnd(&z);
  EXPECT_EQ(rc, Z_STREAM_END);
  EXPECT_EQ(z.avail_in, 0u);  // one member, nothing after it
  return out;
}

// The recorder on a fresh folder with a clock at a chosen time; no thread is the
// main thread, so records are written on the logging thread, at once.
class LogRecTest : public ::testing::Test {
 protected:
  // clock is declared before useClock, so it exists when useClock installs it and outlives it at
  // the end.
  LogRecTest() : clock(Ticks(2024, 1, 31, 8, 15, 2)), useClock(clock) {
    ThreadManager::Reset();
    dir = folder.Path("ulog") + "/";
    LogRec::set_recDir(dir);
    LogRec::set_keepDay(7);
    LogRec::set_singleSize(33554432);
    // Creation times from the side record, which follows this clock.
    detail::IgnoreBirthTimes(true);
  }
  // Recording stops first, while the manual clock is still installed. A pool is local to its test
  // body and already gone here, so the pointer to it is cleared.
  ~LogRecTest() override {
    LogRec::Stop();
    LogRec::SetWorkerPool(nullptr);
    detail::IgnoreBirthTimes(false);
    LogRec::set_singleSize(33554432);
    ThreadManager::Reset();
  }

  std::string File(std::string_view name) const { return Text(TempFolder::Read(dir + std::string(name))); }
  std::set<std::string> LogFiles() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
      if (e.path().extension() == ".log") names.insert(e.path().filename().string());
    }
    return names;
  }
  static std::vector<uint8_t> Filler(size_t n) { return std::vector<uint8_t>(n, 'x'); }

  TempFolder folder;
  engine::ManualTicks clock;
  engine::ScopedTickSource useClock;
  std::string dir;
};

// A record is tag, time and message, then the stack on a line of its own, then \n\r. An empty
// stack still leaves its line, hence the \n\n\r after "no road".
TEST_F(LogRecTest, RecordsEverythingButOrdinaryMessagesUnderTheTypesTag) {
  LogRec::Start();
  engine::Log::Write(LogType::Warning, "low fuel", "at Tank.Update");
  engine::Log::Write(LogType::Log, "just chatter", "");
  engine::Log::Write(LogType::Error, "no road", "");
  engine::Log::Write(LogType::Assert, "bad index", "at Map.Get");
  engine::Log::Write(LogType::Exception, "std::runtime_error: boom", "at Main");
  EXPECT_EQ(LogFiles(), std::set<std::string>{"20240131.log"});
  EXPECT_EQ(File("20240131.log"),
            "WARNING    2024-01-31 08:15:02    low fuel\nat Tank.Update\n\r"
            "ERROR    2024-01-31 08:15:02    no road\n\n\r"
            "ASSERT    2024-01-31 08:15:02    bad index\nat Map.Get\n\r"
            "EXCEPTION    2024-01-31 08:15:02    std::runtime_error: boom\nat Main\n\r");
}

// A second subscription would show as "one" written twice. The clock moves 61 seconds, so the
// later record says 08:16:03 and follows the first in the same file.
TEST_F(LogRecTest, StartingAgainAppendsToTheDaysFileAndNeverSubscribesTwice) {
  LogRec::Start();
  LogRec::Start();
  engine::Log::Warning("one");
  LogRec::Stop();
  engine::Log::Warning("dropped while stopped");
  clock.Advance(61 * engine::kTicksPerSecond);
  LogRec::Start();
  engine::Log::Warning("two");
  EXPECT_EQ(File("20240131.log"),
            "WARNING    2024-01-31 08:15:02    one\n\n\r"
            "WARNING    2024-01-31 08:16:03    two\n\n\r");
}

TEST_F(LogRecTest, SingleSizeKeepsAtLeastOneMebibyte) {
  const std::pair<int32_t, int32_t> cases[] = {{1000, 1048576}, {1048576, 1048576}, {5000000, 5000000}};
  for (auto [set, stored] : cases) {
    LogRec::set_singleSize(set);
    EXPECT_EQ(LogRec::singleSize(), stored) << set;
  }
}

TEST_F(LogRecTest, ContinuationNamesCountFromOneWithAtLeastThreeDigits) {
  const int64_t t = Ticks(2024, 1, 31, 23, 59, 59);
  // Number 0 is the day's first file and has no suffix; 1000 shows that three digits are a
  // minimum, not a cut.
  const std::pair<int32_t, std::string_view> cases[] = {
      {0, "20240131.log"}, {1, "20240131-001.log"}, {42, "20240131-042.log"}, {1000, "20240131-1000.log"}};
  for (auto [n, name] : cases) EXPECT_EQ(LogRec::FileName(t, n), name);
}

TEST_F(LogRecTest, AFileReachingTheLimitExactlySendsTheNextRecordToANewFileAndClearsOldOnes) {
  LogRec::set_singleSize(LogRec::kMinSingleSize);
  LogRec::Start();
  engine::Log::Warning("old day");
  LogRec::Stop();

  clock.Advance(8 * kDay);  // 2024-02-08: the first file is now eight days old
  LogRec::Start();
  // The write that fills the file already creates continuation 1, before a further record comes.
  // The old file's age of 8 days is past the keepDay of 7, so it is deleted.
  LogRec::Write(Filler(LogRec::kMinSingleSize));  // exactly the limit
  EXPECT_EQ(LogFiles(), (std::set<std::string>{"20240208.log", "20240208-001.log"}));  // old one cleared
  engine::Log::Warning("next");
  EXPECT_EQ(fs::file_size(dir + "20240208.log"), static_cast<uintmax_t>(LogRec::kMinSingleSize));
  EXPECT_EQ(File("20240208-001.log"), "WARNING    2024-02-08 08:15:02    next\n\n\r");
}

// A file at the limit and one 10 bytes beyond it both count as full, so numbering goes on at 2 and
// the over-full one is not written again.
TEST_F(LogRecTest, WithTheFirstFileAndContinuationOneFullTheNextIsTwo) {
  LogRec::set_singleSize(LogRec::kMinSingleSize);
  fs::create_directories(dir);
  TempFolder::Write(dir + "20240131.log", Filler(LogRec::kMinSingleSize));
  TempFolder::Write(dir + "20240131-001.log", Filler(LogRec::kMinSingleSize + 10));
  LogRec::Start();
  engine::Log::Error("third file");
  EXPECT_EQ(File("20240131-002.log"), "ERROR    2024-01-31 08:15:02    third file\n\n\r");
  EXPECT_EQ(fs::file_size(dir + "20240131-001.log"), static_cast<uintmax_t>(LogRec::kMinSingleSize + 10));
}

// Continuation 1 holds 5 bytes, far under the limit, so recording appends to it instead of making
// continuation 2.
TEST_F(LogRecTest, AFileUnderTheLimitIsContinuedAfterItsLastContinuation) {
  LogRec::set_singleSize(LogRec::kMinSingleSize);
  fs::create_directories(dir);
  TempFolder::Write(dir + "20240131.log", Filler(LogRec::kMinSingleSize));
  TempFolder::Write(dir + "20240131-001.log", std::string_view("kept\n"));
  LogRec::Start();
  engine::Log::Error("appended");
  EXPECT_EQ(File("20240131-001.log"), "kept\nERROR    2024-01-31 08:15:02    appended\n\n\r");
}

TEST_F(LogRecTest, StreamsConcatenateTheFilesOfOneAgeAndCompressToOneMember) {
  fs::create_directories(dir);
  // An existing folder without logs gives none; a folder that does not exist raises, as the next
  // test shows.
  EXPECT_EQ(LogRec::GetStream(0), std::nullopt);
  EXPECT_EQ(LogRec::GetStream(0, true), std::nullopt);
  EXPECT_FALSE(LogRec::Exists(0));

  LogRec::set_singleSize(LogRec::kMinSingleSize);
  LogRec::Start();
  LogRec::Write(Filler(LogRec::kMinSingleSize));
  engine::Log::Warning("in the second file");
  LogRec::Stop();

  auto plain = LogRec::GetStream(0);
  ASSERT_TRUE(plain);
  const std::string first = File("20240131.log"), second = File("20240131-001.log");
  std::string text = Text(*plain);
  // A directory listing has no fixed order, so either order of the two files is accepted.
  EXPECT_TRUE(text == first + second || text == second + first);  // listing order

  auto packed = LogRec::GetStream(0, true);
  ASSERT_TRUE(packed);
  EXPECT_LT(packed->size(), plain->size());
  EXPECT_EQ(Gunzip(*packed), *plain);
  EXPECT_EQ(LogRec::GetStream(1), std::nullopt);
}

TEST_F(LogRecTest, MissingFolderRaisesForTheReaders) {
  EXPECT_THROW(LogRec::Exists(0), fs::filesystem_error);
  EXPECT_THROW(LogRec::GetStream(0), fs::filesystem_error);
  EXPECT_THROW(LogRec::Clear(0), fs::filesystem_error);
}

// The files are 3 and 0.5 days old at the end. Clear(4) therefore keeps both, and Clear(3) deletes
// the first, since an age equal to the limit is enough.
TEST_F(LogRecTest, ClearDeletesFilesOfAtLeastTheGivenAge) {
  LogRec::Start();
  engine::Log::Warning("three days old");
  LogRec::Stop();
  clock.Advance(2 * kDay + 12 * kHour);
  LogRec::Start();  // a new day's file, 2.5 days younger
  engine::Log::Warning("half a day old");
  LogRec::Stop();
  clock.Advance(12 * kHour);

  LogRec::Clear(4);
  EXPECT_EQ(LogFiles().size(), 2u);
  LogRec::Clear(3);
  EXPECT_EQ(LogFiles(), std::set<std::string>{"20240202.log"});
  EXPECT_TRUE(LogRec::Exists(0));
  EXPECT_FALSE(LogRec::Exists(3));
}

// Ages count whole days since creation, whether the file system keeps birth times
// or the side record does; writes never move them.
TEST_F(LogRecTest, AgesCountWholeDaysFromCreationThroughWrites) {
  for (bool ignoreBirthTimes : {false, true}) {
    SCOPED_TRACE(ignoreBirthTimes ? "side record" : "file system");
    TempFolder own;
    dir = own.Path("ulog") + "/";
    LogRec::set_recDir(dir);
    detail::IgnoreBirthTimes(ignoreBirthTimes);
    // A clock near real time, so the file system's birth times agree with it.
    engine::ManualTicks now(engine::RealTicks().WallTicks());
    engine::ScopedTickSource useNow(now);

    LogRec::Start();
    engine::Log::Warning("created");
    now.Advance(23 * kHour);
    engine::Log::Warning("written later");  // the age still counts from creation
    // Exists matches one exact age, not a minimum: after 23 hours the file has age 0, after 25
    // hours it has age 1 and no longer 0.
    EXPECT_TRUE(LogRec::Exists(0));
    EXPECT_FALSE(LogRec::Exists(1));
    now.Advance(2 * kHour);  // 25 hours
    EXPECT_TRUE(LogRec::Exists(1));
    EXPECT_FALSE(LogRec::Exists(0));
    EXPECT_TRUE(LogRec::GetStream(1));
    // The folder and the clock of this round end with it, so recording has to stop before the next
    // round sets up its own.
    LogRec::Stop();
  }
}

TEST_F(LogRecTest, MainThreadRecordsAreWrittenOnThePool) {
  engine::Player player;
  // Init makes this thread the main one, so the warning below is queued on the pool instead of
  // being written here.
  ASSERT_NE(ThreadManager::Init(), nullptr);
  ASSERT_TRUE(ThreadManager::onMainThread());
  engine::ThreadPool pool(1);
  LogRec::SetWorkerPool(&pool);
  LogRec::Start();
  engine::Log::Warning("from the main thread");
  pool.Shutdown();  // runs what was queued
  EXPECT_EQ(File("20240131.log"), "WARNING    2024-01-31 08:15:02    from the main thread\n\n\r");
}

// A write that fails on a pool thread is logged there; the process goes on.
TEST_F(LogRecTest, AFailedPoolWriteIsLoggedAndTheProcessGoesOn) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  fs::create_directories(dir);
  // On Linux /dev/full opens normally but refuses writes as if the disk were full, so Start
  // succeeds and the failure comes later, on the pool thread.
  fs::create_symlink("/dev/full", dir + "20240131.log");
  engine::Player player;
  ASSERT_NE(ThreadManager::Init(), nullptr);
  engine::ThreadPool pool(1);
  LogRec::SetWorkerPool(&pool);
  LogRec::Start();
  engine::LogCapture log;
  engine::Log::Warning("cannot land");
  pool.Shutdown();
  EXPECT_TRUE(log.Contains(LogType::Exception, "Could not write the log file"));
}

// Start both raises and leaves the recorder off, so a caller that catches the error is not left
// with a recorder that counts as running.
TEST_F(LogRecTest, AFailedOpenInStartStopsRecording) {
  fs::create_directories(dir);
  // A folder where the day's first file should be: it cannot be opened for writing.
  fs::create_directory(dir + "20240131.log");
  EXPECT_THROW(LogRec::Start(), std::system_error);
  EXPECT_FALSE(LogRec::IsRecording());
}

class LogRecLuaTest : public test::ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    LogRecLua::Register(L);
    // After this no thread is the main one, so records are written at once and the script can read
    // them back. This fixture keeps the real clock.
    ThreadManager::Reset();
    LogRec::set_recDir(folder.Path("ulog") + "/");
    LogRec::set_singleSize(33554432);
  }
  void TearDown() override {
    LogRec::Stop();
    ScriptTest::TearDown();
  }
  TempFolder folder;
};

TEST_F(LogRecLuaTest, ScriptsStartReadAndStop) {
  Run(R"(
    LogRec.singleSize = 1000
    assert(LogRec.singleSize == 1048576)
    LogRec.keepDay = 3
    assert(LogRec.keepDay == 3)
    assert(LogRec.recDir:sub(-6) == "/ulog/")
    LogRec.Start()
  )");
  engine::Log::Error("seen by scripts");
  // Stream bytes are numbered from 0. The last argument of find turns patterns off, so the text is
  // searched as it stands.
  Run(R"(
    assert(LogRec.Exists(0) == true and LogRec.Exists(5) == false)
    local s = LogRec.GetStream(0)
    local text = {}
    for i = 0, s.length - 1 do text[#text + 1] = string.char(s[i]) end
    assert(table.concat(text):find("seen by scripts", 1, true))
    assert(LogRec.GetStream(0, true).length > 10)
    assert(LogRec.GetStream(9) == nil)
    LogRec.Clear(30)
    LogRec.Stop()
  )");
  // The script set keepDay to 3, and TearDown does not restore it.
  LogRec::set_keepDay(7);
}

// A wrong count and a wrong type give the same text, with the member's name. GetStream(0, 1) is
// refused because a number is not taken for the boolean.
TEST_F(LogRecLuaTest, WrongShapesRaiseTheMembersError) {
  const std::pair<const char*, const char*> cases[] = {
      {"LogRec.GetStream()", "LogRec.GetStream"},      {"LogRec.GetStream('x')", "LogRec.GetStream"},
      {"LogRec.GetStream(0, 1)", "LogRec.GetStream"},  {"LogRec.GetStream(0, true, 1)", "LogRec.GetStream"},
      {"LogRec.Exists()", "LogRec.Exists"},            {"LogRec.Clear('soon')", "LogRec.Clear"},
      {"LogRec.Start(1)", "LogRec.Start"},
  };
  for (auto [code, member] : cases) {
    EXPECT_EQ(ErrorOf(code), std::string("invalid arguments to method: ") + member) << code;
  }
}

}  // namespace
}  // namespace orlith
