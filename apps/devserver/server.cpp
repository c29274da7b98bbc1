/*
 * Runs the devserver's parts as one unit: the core, the listeners, the HTTP folder and a repeating
 * timer. Start loads the core before it opens any port, and starts the timer thread last; a
 * listener that fails to open undoes the rest through Shutdown. Control handles stop and start
 * itself, because they concern the listeners, and leaves other commands to the core.
 */
#include "apps/devserver/server.h"

#include <fmt/core.h>

#include <cstdio>

#include "apps/devserver/http_folder.h"
#include "apps/devserver/listener.h"
#include "platform/engine/log.h"

namespace orlith::devserver {

GameServer::GameServer(Config config, LineSink out, ServerCore::Clock clock)
    : config_(std::move(config)), out_(std::move(out)) {
  if (!out_) {
    out_ = [](const std::string& line) {
      std::fputs((line + "\n").c_str(), stdout);
      std::fflush(stdout);
    };
  }
  core_ = std::make_unique<ServerCore>(config_, std::move(clock));
}

GameServer::~GameServer() { Shutdown(); }

bool GameServer::Start(std::string& error) {
  // A second Start without a Shutdown between changes nothing and reports success.
  if (started_) return true;
  if (!core_->Load(error)) return false;
  for (const Listen& listen : config_.listen) {
    std::unique_ptr<Listener> listener;
    if (listen.kind == ListenKind::Http) {
      http_ = std::make_unique<HttpFolder>(config_.httpRoot);
      std::optional<uint16_t> port = http_->Start(config_.host, listen.port, error);
      if (!port) {
        Shutdown();
        return false;
      }
      // Kept because the HTTP folder is not a Listener and is missing from listeners_; Listeners()
      // reports this port for it.
      httpPort_ = *port;
      continue;
    }
    listener = listen.kind == ListenKind::Udp ? MakeDatagramListener(config_, *core_)
                                              : MakeMessageListener(listen.kind, config_, *core_);
    if (!listener->Start(error)) {
      Shutdown();
      return false;
    }
    listeners_.push_back(std::move(listener));
  }
  // Expired sessions go, and the session file stays current, about once a second.
  ServerCore* core = core_.get();
  TimerQueue& timers = core_->Timers();
  auto tick = std::make_shared<std::function<void()>>();
  // The function queues itself again, so it holds itself weakly; a strong pointer would be a cycle
  // that is never freed. Once Shutdown resets tick_, the lock fails and the chain ends. The next
  // run is timed from the end of Tick, so a slow one delays its successor.
  std::weak_ptr<std::function<void()>> weakTick = tick;
  *tick = [core, &timers, weakTick] {
    core->Tick();
    if (auto again = weakTick.lock()) timers.Add(core->Now() + 1, *again);
  };
  tick_ = tick;
  timers.StartThread([core] { return core->Now(); });
  timers.Add(core_->Now() + 1, *tick);
  started_ = true;
  return true;
}

std::vector<GameServer::Bound> GameServer::Listeners() const {
  std::vector<Bound> bound;
  // Walks the configuration rather than listeners_, so the HTTP folder appears at its configured
  // place among the others.
  for (const Listen& listen : config_.listen) {
    if (listen.kind == ListenKind::Http) {
      if (http_) bound.push_back({listen.kind, httpPort_});
      continue;
    }
    for (const auto& l : listeners_)
      if (l->Kind() == listen.kind) bound.push_back({listen.kind, l->Port()});
  }
  return bound;
}

void GameServer::AnnounceListeners() {
  for (const Bound& b : Listeners()) Announce(fmt::format("listening {} {}:{}", ToString(b.kind), config_.host, b.port));
}

void GameServer::Announce(const std::string& line) {
  std::lock_guard lock(outMutex_);
  out_(line);
}

std::string GameServer::Control(const ControlCommand& command) {
  switch (command.kind) {
    case ControlCommand::Kind::Stop:
      // The HTTP folder is not in listeners_, so neither stop nor start touches it.
      for (const auto& l : listeners_) l->StopListening();
      engine::Log::Info("devserver: stopped listening");
      return "ok stop";
    case ControlCommand::Kind::Start: {
      for (const auto& l : listeners_) {
        std::string error;
        // The first failure ends the loop: listeners before it are listening again, those after it
        // have not been asked.
        if (!l->Listen(error)) return fmt::format("error start: {}", error);
      }
      engine::Log::Info("devserver: listening again");
      return "ok start";
    }
    case ControlCommand::Kind::Quit: return "error quit is handled by the program";
    default: return core_->Control(command);
  }
}

// May run repeatedly, from a failed Start, the program and the destructor; later calls find no
// listeners and no HTTP folder. The core itself stays until the GameServer goes.
void GameServer::Shutdown() {
  tick_.reset();
  core_->Timers().StopThread();
  // Listeners first: their I/O threads may still be calling into the game logic.
  listeners_.clear();
  if (http_) http_->Stop();
  http_.reset();
  started_ = false;
}

}  // namespace orlith::devserver
