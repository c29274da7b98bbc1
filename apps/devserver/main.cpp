// devserver --config FILE: the local game server. Prints one "listening KIND HOST:PORT"
// line per listener on standard output once it serves, then reads control commands
// (apps/devserver/control.h) from standard input and answers each with one line.
// SIGINT and SIGTERM shut it down cleanly.
#include <CLI/CLI.hpp>
#include <fmt/core.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <thread>

#include "apps/devserver/config.h"
#include "apps/devserver/control.h"
#include "apps/devserver/server.h"
#include "platform/engine/log.h"

namespace {

// Reads control lines until EOF or until woken through `wakeFd`.
void ReadControl(orlith::devserver::GameServer& server, int wakeFd) {
  std::string pending;
  char buffer[4096];
  for (;;) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (!fds[0].revents) continue;
    ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) return;  // no more commands; the server keeps running
    pending.append(buffer, static_cast<size_t>(n));
    // A runaway line without a newline is cut off rather than held without bound.
    if (pending.size() > 65536 && pending.find('\n') == std::string::npos) pending.clear();
    size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      orlith::devserver::ControlParse parsed = orlith::devserver::ParseControl(line);
      if (!parsed.error.empty()) {
        server.Announce(fmt::format("error {}", parsed.error));
        continue;
      }
      if (!parsed.command) continue;
      if (parsed.command->kind == orlith::devserver::ControlCommand::Kind::Quit) {
        server.Announce("ok quit");
        kill(getpid(), SIGTERM);
        return;
      }
      server.Announce(server.Control(*parsed.command));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Local game server: the client's protocol on loopback, handlers in Lua, a folder over HTTP."};
  std::string configPath;
  std::string level = "info";
  app.add_option("--config", configPath, "Configuration file (JSON)")->required();
  app.add_option("--log-level", level, "Log level on standard error")
      ->check(CLI::IsMember({"off", "error", "warning", "info"}));
  CLI11_PARSE(app, argc, argv);

  const std::map<std::string, engine::Log::Level> levels = {{"off", engine::Log::Level::Off},
                                                            {"error", engine::Log::Level::Error},
                                                            {"warning", engine::Log::Level::Warning},
                                                            {"info", engine::Log::Level::Info}};
  engine::Log::SetConsoleLevel(levels.at(level));

  // Signals are taken by sigwait below; every thread made from here on inherits the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  orlith::devserver::ConfigResult loaded = orlith::devserver::LoadConfig(configPath);
  if (!loaded.config) {
    fmt::print(stderr, "devserver: {}\n", loaded.error);
    return 2;
  }
  orlith::devserver::GameServer server(std::move(*loaded.config));
  std::string error;
  if (!server.Start(error)) {
    fmt::print(stderr, "devserver: {}\n", error);
    return 1;
  }
  server.AnnounceListeners();

  int wake[2];
  if (pipe(wake) != 0) {
    fmt::print(stderr, "devserver: no pipe for the control reader\n");
    return 1;
  }
  std::thread control([&] { ReadControl(server, wake[0]); });

  int signalNumber = 0;
  sigwait(&stopSignals, &signalNumber);
  engine::Log::Info(fmt::format("devserver: stopping on {}", signalNumber == SIGINT ? "SIGINT" : "SIGTERM"));
  (void)!write(wake[1], "x", 1);
  control.join();
  server.Shutdown();
  close(wake[0]);
  close(wake[1]);
  return 0;
}
