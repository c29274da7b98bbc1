/*
 * Forks the server with its standard input and output on pipes and its standard error in a file
 * beside the config. Start must succeed before control lines are exchanged, since it consumes the
 * listening lines that come first on the same output stream that later carries the answers. Stop
 * reaps the child and closes the pipes, and the destructor falls back on it.
 */
#include "tests/support/devserver_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "tests/support/poll.h"

namespace orlith::devserver::testing {

namespace {
double Seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

DevserverProcess::~DevserverProcess() {
  // Stop comes before the removal because it still reads the error file for sanitizer reports.
  if (pid_ > 0) Stop(SIGKILL);
  if (!errFile_.empty()) std::filesystem::remove(errFile_);
}

bool DevserverProcess::Start(const std::filesystem::path& config, int listeners, std::string& error) {
  int inPipe[2], outPipe[2];
  if (pipe(inPipe) != 0 || pipe(outPipe) != 0) {
    error = "no pipes";
    return false;
  }
  errFile_ = config;
  errFile_ += ".stderr." + std::to_string(::getpid());
  pid_t parent = ::getpid();
  pid_ = fork();
  if (pid_ == 0) {
    // The child must not outlive a test that crashes.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The death signal covers only a parent that dies after prctl; a changed parent id shows it
    // died between fork and that call.
    if (getppid() != parent) _exit(127);
    dup2(inPipe[0], STDIN_FILENO);
    dup2(outPipe[1], STDOUT_FILENO);
    int err = open(errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
    if (err >= 0) dup2(err, STDERR_FILENO);
    // A copy of inPipe[1] left open here would keep the server from ever seeing end of input.
    for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], err}) close(fd);
    execl(DEVSERVER_PATH, DEVSERVER_PATH, "--config", config.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(inPipe[0]);
  close(outPipe[1]);
  in_ = inPipe[1];
  out_ = outPipe[0];
  for (int i = 0; i < listeners; ++i) {
    std::optional<std::string> line = ReadLine(10);
    if (!line || line->rfind("listening ", 0) != 0) {
      // pid_ stays set on this failure, so Stop or the destructor still reaps the child.
      error = "no listening line" + (line ? ": " + *line : std::string()) + "\nstderr:\n" + Stderr();
      return false;
    }
    // "listening KIND HOST:PORT"
    std::istringstream words(*line);
    std::string listening, kind, address;
    words >> listening >> kind >> address;
    ports_[kind] = static_cast<uint16_t>(std::stoi(address.substr(address.rfind(':') + 1)));
  }
  return true;
}

uint16_t DevserverProcess::Port(const std::string& kind) const {
  auto it = ports_.find(kind);
  return it == ports_.end() ? 0 : it->second;
}

std::optional<std::string> DevserverProcess::ReadLine(double seconds) {
  double deadline = Seconds() + seconds;
  for (;;) {
    // One read may bring several lines; the rest stay in buffered_ for later calls, which return
    // them without polling.
    size_t end = buffered_.find('\n');
    if (end != std::string::npos) {
      std::string line = buffered_.substr(0, end);
      buffered_.erase(0, end + 1);
      return line;
    }
    double left = deadline - Seconds();
    if (left <= 0 || out_ < 0) return std::nullopt;
    pollfd fd{out_, POLLIN, 0};
    // The added millisecond keeps a remainder such as 0.4 ms from truncating to a zero timeout and
    // spinning; time-outs and interruptions both return to the deadline check.
    if (poll(&fd, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
    char chunk[4096];
    ssize_t n = read(out_, chunk, sizeof chunk);
    if (n <= 0) return std::nullopt;
    buffered_.append(chunk, static_cast<size_t>(n));
  }
}

std::string DevserverProcess::Control(const std::string& line) {
  std::string text = line + "\n";
  if (write(in_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return "";
  return ReadLine(10).value_or("");
}

int DevserverProcess::Stop(int signal) {
  if (pid_ <= 0) return -1;
  kill(pid_, signal);
  int status = 0;
  // Bounded: a clean shutdown that hangs is a failure, not a stuck test.
  pid_t done = 0;
  // waitpid gives 0 while the child runs, so an error (-1) ends the wait too.
  if (!test::PollUntil([&] { return (done = waitpid(pid_, &status, WNOHANG)) != 0; }, nullptr,
                       {.seconds = 10, .pause = std::chrono::milliseconds(10)})) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    status = -1000;
  }
  pid_ = -1;
  // A sanitized server reports its faults on standard error; they fail the test.
  std::string log = Stderr();
  for (const char* fault : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"})
    if (log.find(fault) != std::string::npos) ADD_FAILURE() << "the devserver reported a fault:\n" << log;
  close(in_);
  close(out_);
  in_ = out_ = -1;
  if (status == -1000) return -1000;
  // Exit code 3 returns 3; death by SIGKILL returns -9.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

std::string DevserverProcess::Stderr() const {
  std::ifstream in(errFile_);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace orlith::devserver::testing
