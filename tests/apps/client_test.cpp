// Runs the real client binary and checks what it prints and how it exits.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>

namespace {

struct ClientRun {
  int exitCode = -1;
  std::string output;
};

ClientRun RunClient(const std::string& args) {
  std::string command = std::string(ORLITH_CLIENT_PATH) + " " + args + " 2>&1";
  ClientRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.output.append(buffer.data(), n);
  int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("client_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(ClientTest, DemoRunsOnASteppedClockAndQuitsByItself) {
  ClientRun run = RunClient("--data " + (dir_ / "data").string() + " --demo --dt 0.02");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("demo: started at frame 1"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("demo: done, quitting"), std::string::npos) << run.output;
  // It quits at its first half-second tick at or after 3 s of 20 ms frames.
  size_t at = run.output.find("client: ran ");
  ASSERT_NE(at, std::string::npos) << run.output;
  int frames = std::stoi(run.output.substr(at + 12));
  EXPECT_GE(frames, 150);
  EXPECT_LT(frames, 150 + 26);
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "data" / "cache"));
}

TEST_F(ClientTest, FrameCountLimitsTheRun) {
  ClientRun run = RunClient("--data " + (dir_ / "data").string() + " --demo --dt 0.02 --frames 10");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("client: ran 10 frames"), std::string::npos) << run.output;
}

TEST_F(ClientTest, StartUpFailuresExitNonZeroWithAMessage) {
  std::ofstream(dir_ / "file") << "x";
  struct Case {
    std::string args;
    std::string message;
  };
  const Case cases[] = {
      {"--data " + (dir_ / "file").string() + " --frames 1 --dt 0.02", "is not a folder"},
      {"--data " + (dir_ / "data").string() + " --builtin " + (dir_ / "missing").string() + " --frames 1",
       "Directory does not exist"},
      {"--frames 1", "--data is required"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    ClientRun run = RunClient(c.args);
    EXPECT_NE(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }
}

}  // namespace
