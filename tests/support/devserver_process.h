// tests/support/devserver_process.h
#pragma once
// The devserver binary as a child process of a test: started on a config file, its
// "listening" lines read, control lines written to its standard input and their
// answers read back, killed or stopped at the end. Every wait is bounded; the child
// dies with the test process.

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace orlith::devserver::testing {

class DevserverProcess {
 public:
  DevserverProcess() = default;
  ~DevserverProcess();
  DevserverProcess(const DevserverProcess&) = delete;
  DevserverProcess& operator=(const DevserverProcess&) = delete;

  // Starts the binary and waits for one listening line per `listeners`. False with
  // the reason (and whatever the child wrote to standard error).
  bool Start(const std::filesystem::path& config, int listeners, std::string& error);
  // The port of a listener kind ("tcp", "ws", ...), 0 when none.
  uint16_t Port(const std::string& kind) const;
  // Writes a control line and returns the next answer line ("" on time-out).
  std::string Control(const std::string& line);
  // The next line of standard output, or none after `seconds`.
  std::optional<std::string> ReadLine(double seconds);

  // Sends the signal and waits for the exit; the exit code (-signal when killed).
  int Stop(int signal);
  bool Running() const { return pid_ > 0; }
  // What the child has written to standard error so far.
  std::string Stderr() const;

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::filesystem::path errFile_;
  std::string buffered_;
  std::map<std::string, uint16_t> ports_;
};

}  // namespace orlith::devserver::testing
