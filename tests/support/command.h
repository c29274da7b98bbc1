// tests/support/command.h
#pragma once
// Runs a shell command line to its end, keeping what it printed on both streams.

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace orlith::test {

struct CommandRun {
  int exitCode = -1;  // -1 also when it could not start or did not exit normally
  std::string output;

  bool Has(const std::string& text) const { return output.find(text) != std::string::npos; }
  // Position of a line's text, for order checks; npos when absent.
  size_t At(const std::string& text) const { return output.find(text); }
};

inline CommandRun RunCommand(const std::string& command) {
  CommandRun run;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.output.append(buffer.data(), n);
  int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace orlith::test
