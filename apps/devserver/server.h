// apps/devserver/server.h
#pragma once
// The running devserver: the game logic (ServerCore) behind one listener per
// configured kind (stream and web socket, plain or TLS, the datagram channel) and the
// HTTP folder. Start opens everything or nothing; Shutdown closes everything.
//
// Lines for standard output (the listening lines, control answers) go through one
// sink, so lines of several threads never mix. Start, Control and Shutdown are called
// from one controlling thread; Announce from any.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "apps/devserver/config.h"
#include "apps/devserver/control.h"
#include "apps/devserver/server_core.h"

namespace orlith::devserver {

class HttpFolder;
class Listener;

class GameServer {
 public:
  using LineSink = std::function<void(const std::string& line)>;

  // `out` takes the lines meant for standard output (default: standard output, flushed).
  explicit GameServer(Config config, LineSink out = {}, ServerCore::Clock clock = {});
  ~GameServer();
  GameServer(const GameServer&) = delete;
  GameServer& operator=(const GameServer&) = delete;

  // Loads the handlers and sessions and opens every listener; on failure closes what
  // it opened and gives the reason.
  bool Start(std::string& error);

  struct Bound {
    ListenKind kind;
    uint16_t port;
  };
  std::vector<Bound> Listeners() const;
  // "listening KIND HOST:PORT", one line per listener.
  void AnnounceListeners();
  void Announce(const std::string& line);

  // Runs a control command (all but quit); the answer line.
  std::string Control(const ControlCommand& command);
  void Shutdown();

  ServerCore& Core() { return *core_; }

 private:
  Config config_;
  LineSink out_;
  std::mutex outMutex_;
  std::unique_ptr<ServerCore> core_;
  std::vector<std::unique_ptr<Listener>> listeners_;
  std::unique_ptr<HttpFolder> http_;
  uint16_t httpPort_ = 0;
  std::shared_ptr<std::function<void()>> tick_;
  bool started_ = false;
};

}  // namespace orlith::devserver
