// apps/devserver/listener.h
#pragma once
// One listening port of the game server, of one kind, handing what arrives to the
// game logic. Start, StopListening and Listen come from the controlling thread.

#include <cstdint>
#include <memory>
#include <string>

#include "apps/devserver/config.h"
#include "apps/devserver/server_core.h"

namespace orlith::devserver {

class Listener {
 public:
  virtual ~Listener() = default;
  virtual ListenKind Kind() const = 0;
  // Binds (port 0: a free one) and serves. False with the reason.
  virtual bool Start(std::string& error) = 0;
  virtual uint16_t Port() const = 0;
  // Stops taking connections; open ones stay. Listen takes the same port again.
  virtual void StopListening() = 0;
  virtual bool Listen(std::string& error) = 0;
};

// Stream (tcp, tls) and web-socket (ws, wss) listeners.
std::unique_ptr<Listener> MakeMessageListener(ListenKind kind, const Config& config, ServerCore& core);
// The datagram channel (udp).
std::unique_ptr<Listener> MakeDatagramListener(const Config& config, ServerCore& core);

}  // namespace orlith::devserver
