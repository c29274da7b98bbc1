// Downloads from a real nginx: a package fetched in ranges, the downloading process
// killed half-way, and a second run resuming to a package whose trailer and CRC
// match. The killed run is this test binary started again as a child, running only
// the disabled test NginxChildTest.DISABLED_Download with its orders in the
// environment.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "assets/web/web_down_task.h"
#include "platform/engine/assets/package.h"
#include "tests/assets/web/download_fixture.h"
#include "tests/assets/web/nginx_server.h"
#include "tests/support/poll.h"

extern char** environ;

namespace orlith::test {
namespace {

constexpr const char* kMode = "ORLITH_WEB_CHILD_MODE";  // "package" or "task"
constexpr const char* kUrl = "ORLITH_WEB_CHILD_URL";    // server root (package) or file URL (task)
constexpr const char* kDir = "ORLITH_WEB_CHILD_DIR";    // data folder (package) or file path (task)
constexpr const char* kCrc = "ORLITH_WEB_CHILD_CRC";

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Starts this binary as a child that downloads until it is killed. A killed child
// removes nothing, so its own temporary folders go under `scratch`, which the parent
// removes.
pid_t SpawnDownloader(const std::filesystem::path& scratch,
                      const std::vector<std::pair<std::string, std::string>>& orders) {
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::vector<std::string> args{self, "--gtest_filter=NginxChildTest.DISABLED_Download",
                                "--gtest_also_run_disabled_tests"};
  std::filesystem::create_directories(scratch);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string_view entry(*e);
    if (!entry.starts_with("TMPDIR=") && !entry.starts_with("TEST_TMPDIR=")) env.emplace_back(entry);
  }
  for (const char* name : {"TMPDIR", "TEST_TMPDIR"}) env.push_back(std::string(name) + "=" + scratch.string() + "/");
  for (const auto& [k, v] : orders) env.push_back(k + "=" + v);
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execve(self.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  return pid;
}

// Waits until the file has at least `bytes`, then kills the child. False when the
// child ended first or nothing came in time.
bool KillWhenPartial(pid_t child, const std::string& file, uintmax_t bytes) {
  bool ended = false;
  const bool caught = PollUntil(
      [&] {
        ended = ::waitpid(child, nullptr, WNOHANG) == child;
        std::error_code ec;
        return ended || (std::filesystem::file_size(file, ec) >= bytes && !ec);
      },
      nullptr, {.seconds = 20, .pause = std::chrono::milliseconds(2)});
  if (ended) return false;
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  return caught;
}

// The first range asked for `uri` from the access log line `from` on, in nginx's
// lines "GET /pkgs/hero.respk bytes=a-b 206 n".
std::string FirstRange(const NginxServer& nginx, const std::string& uri, size_t from = 0) {
  std::vector<std::string> lines = nginx.AccessLog();
  for (size_t i = from; i < lines.size(); ++i) {
    std::istringstream in(lines[i]);
    std::string method, path, range;
    in >> method >> path >> range;
    if (method == "GET" && path == uri) return range;
  }
  return "";
}

class NginxDownloadTest : public DownloadTest {
 protected:
  void SetUp() override {
    if (!NginxServer::Installed()) GTEST_SKIP() << "nginx is not installed (" << NginxServer::kBinary << ")";
    DownloadTest::SetUp();
    bytes_ = RealPackage("served by nginx", 3 << 20);
    Write("www/pkgs/hero.respk", bytes_);
    nginx_ = std::make_unique<NginxServer>(root_ / "www", "2m");
    ASSERT_TRUE(nginx_->running()) << nginx_->ErrorLog();
  }
  void TearDown() override {
    nginx_.reset();
    if (NginxServer::Installed()) DownloadTest::TearDown();
  }

  // The package on disk is whole and is the one the record names.
  void ExpectWholePackage(const std::string& path) {
    EXPECT_EQ(ReadAll(path), bytes_);
    auto trailer = engine::ReadPackageTrailer(path);
    ASSERT_TRUE(trailer);
    EXPECT_EQ(trailer->version, 3);
    EXPECT_EQ(trailer->crc, crc_);
    EXPECT_EQ(engine::ComputePackageCrc(path), crc_);
  }

  std::string bytes_;
  std::unique_ptr<NginxServer> nginx_;
};

TEST_F(NginxDownloadTest, APackageComesInRangesAndOpens) {
  Record(crc_, nginx_->Url("/"), "pkgs/");
  auto asset = Load();
  EXPECT_EQ(TextOf(*asset), "served by nginx");
  ExpectWholePackage(Local());
  EXPECT_EQ(FirstRange(*nginx_, "/pkgs/hero.respk"), "bytes=0-0");
  EXPECT_GT(nginx_->AccessLog().size(), 30u) << "ranged blocks, not one request";
}

TEST_F(NginxDownloadTest, AKilledDownloadResumesInTheNextRun) {
  pid_t child = SpawnDownloader(Dir("child"), {{kMode, "package"},
                                               {kUrl, nginx_->Url("/slow/")},
                                               {kDir, Dir("data")},
                                               {kCrc, std::to_string(crc_)}});
  ASSERT_GT(child, 0);
  ASSERT_TRUE(KillWhenPartial(child, Local(), 400000)) << "the first run was not caught half-way";
  uintmax_t partial = std::filesystem::file_size(Local());
  ASSERT_LT(partial, bytes_.size());
  EXPECT_TRUE(std::filesystem::exists(Side())) << "the side record outlives the killed run";

  Record(crc_, nginx_->Url("/"), "pkgs/");
  auto asset = Load();
  EXPECT_EQ(TextOf(*asset), "served by nginx");
  ExpectWholePackage(Local());
  EXPECT_FALSE(std::filesystem::exists(Side()));
  std::string first = FirstRange(*nginx_, "/pkgs/hero.respk");
  EXPECT_TRUE(first.starts_with("bytes=" + std::to_string(partial) + "-")) << first << " after " << partial;
}

TEST_F(NginxDownloadTest, AKilledTaskResumesWithANewTask) {
  std::string path = Dir("data/app.respk");
  pid_t child =
      SpawnDownloader(Dir("child"), {{kMode, "task"}, {kUrl, nginx_->Url("/slow/pkgs/hero.respk")}, {kDir, path}});
  ASSERT_GT(child, 0);
  ASSERT_TRUE(KillWhenPartial(child, path, 400000)) << "the first run was not caught half-way";
  uintmax_t partial = std::filesystem::file_size(path);
  ASSERT_LT(partial, bytes_.size());

  auto task = WebDownTask::New(nginx_->Url("/pkgs/hero.respk"), path, 204800);
  ASSERT_TRUE(engine::test::PumpUntil([&] { return task->isDone(); }, 20));
  EXPECT_FALSE(task->error());
  EXPECT_EQ(task->process(), 1.0f);
  ExpectWholePackage(path);
  std::string first = FirstRange(*nginx_, "/pkgs/hero.respk");
  EXPECT_TRUE(first.starts_with("bytes=" + std::to_string(partial) + "-")) << first << " after " << partial;
}

// The served file replaced between a killed run and the next, by a longer, a
// shorter and an equally long other version: the next task notices from the size
// query's validator and starts again from byte 0, so the killed run's bytes never
// join the new version's. nginx's validators have whole seconds, so each new
// version is given a later modification time, as a real replacement has.
TEST_F(NginxDownloadTest, ATaskOnAFileReplacedSinceTheKilledRunGetsTheNewVersion) {
  struct Case {
    const char* what;
    size_t size;
  };
  const Case cases[] = {
      {"longer", bytes_.size() + 70000}, {"shorter", bytes_.size() - 70000}, {"as long", bytes_.size()}};
  const std::string served = Dir("www/pkgs/hero.respk");
  const auto then = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  uint32_t seed = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("www/pkgs/hero.respk", bytes_);
    std::filesystem::last_write_time(served, then);
    std::string path = Dir(std::string("data/app-") + c.what);
    pid_t child =
      SpawnDownloader(Dir("child"), {{kMode, "task"}, {kUrl, nginx_->Url("/slow/pkgs/hero.respk")}, {kDir, path}});
    ASSERT_GT(child, 0);
    ASSERT_TRUE(KillWhenPartial(child, path, 400000)) << "the first run was not caught half-way";
    ASSERT_LT(std::filesystem::file_size(path), bytes_.size());

    std::string next = engine::test::BytesOf(c.size, ++seed);
    Write("www/pkgs/hero.respk", next);
    std::filesystem::last_write_time(served, then + std::chrono::minutes(1));
    size_t mark = nginx_->AccessLog().size();
    auto task = WebDownTask::New(nginx_->Url("/pkgs/hero.respk"), path, 204800);
    ASSERT_TRUE(engine::test::PumpUntil([&] { return task->isDone(); }, 20));
    EXPECT_FALSE(task->error());
    EXPECT_EQ(task->size(), static_cast<int64_t>(c.size));
    EXPECT_TRUE(ReadAll(path) == next) << "the file is the new version, byte for byte";
    EXPECT_EQ(FirstRange(*nginx_, "/pkgs/hero.respk", mark), "bytes=0-0");
  }
}

// The same for a package: a partial file whose record names the version and CRC
// still served, but a validator the server no longer reports, is not resumed.
TEST_F(NginxDownloadTest, APartialPackageUnderAnotherValidatorIsNotResumed) {
  // Bytes of another file, so a resume would show as a wrong package.
  Write("data/res/hero.respk", engine::test::BytesOf(500000, 30));
  Asset::WriteUnFinishedInfo(Local(), static_cast<int32_t>(bytes_.size()), 3, crc_, "\"0-0\"");
  Record(crc_, nginx_->Url("/"), "pkgs/");
  auto asset = Load();
  EXPECT_EQ(TextOf(*asset), "served by nginx");
  ExpectWholePackage(Local());
  EXPECT_EQ(FirstRange(*nginx_, "/pkgs/hero.respk"), "bytes=0-0");
}

// A record written before validators were kept resumes as it always did.
TEST_F(NginxDownloadTest, APartialPackageOfARecordWithoutAValidatorResumes) {
  Write("data/res/hero.respk", bytes_.substr(0, 500000));
  Asset::WriteUnFinishedInfo(Local(), static_cast<int32_t>(bytes_.size()), 3, crc_);
  Record(crc_, nginx_->Url("/"), "pkgs/");
  auto asset = Load();
  EXPECT_EQ(TextOf(*asset), "served by nginx");
  ExpectWholePackage(Local());
  EXPECT_EQ(FirstRange(*nginx_, "/pkgs/hero.respk"), "bytes=500000-602400");
}

// The child's side: only run when started by the tests above.
class NginxChildTest : public DownloadTest {};

TEST_F(NginxChildTest, DISABLED_Download) {
  if (Env(kMode) == "task") {
    auto task = WebDownTask::New(Env(kUrl), Env(kDir), 204800);
    engine::test::PumpUntil([&] { return task->isDone(); }, 60);
    return;
  }
  ASSERT_EQ(Env(kMode), "package");
  engine::Application::set_persistentDataPath(Env(kDir));
  Record(std::stoi(Env(kCrc)), Env(kUrl), "pkgs/");
  Load(60);
}

}  // namespace
}  // namespace orlith::test
