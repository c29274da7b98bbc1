/*
 * Adapts the datagram server to the Listener interface: an arriving message goes to the game core
 * together with a function that sends replies back to the peer it came from. The core is held by
 * reference and must outlive the listener.
 */
#include <memory>

#include "apps/devserver/cipher.h"
#include "apps/devserver/listener.h"
#include "platform/net/server/datagram_server.h"

namespace orlith::devserver {

namespace {

// The datagram channel has no connections to stop taking: stop and start leave it be.
class DatagramListener final : public Listener {
 public:
  DatagramListener(const Config& config, ServerCore& core) {
    net::DatagramServerSettings s;
    s.host = config.host;
    // The pointer is used untested, so this listener may be made only for a config that has a udp
    // entry.
    s.port = config.FindListen(ListenKind::Udp)->port;
    s.maxMessageSize = config.limits.maxMessageBytes;
    s.cipher = std::make_shared<ScrambleCipher>();
    server_ = std::make_unique<net::DatagramServer>(std::move(s), [this, &core](net::Message& m, const net::DatagramPeer& from) {
      net::DatagramServer* server = server_.get();
      // The peer is copied so the reply function does not depend on the callback's argument. It
      // holds a plain pointer to the server and is usable only while that lives.
      net::DatagramPeer to = from;
      core.OnDatagram(m, [server, to](const net::Message& reply) { server->SendTo(to, reply); }, from.Name());
    });
  }
  ~DatagramListener() override { server_.reset(); }

  ListenKind Kind() const override { return ListenKind::Udp; }
  bool Start(std::string& error) override {
    if (server_->Start(&error)) return true;
    error = "udp: " + error;
    return false;
  }
  uint16_t Port() const override { return server_->Port(); }
  void StopListening() override {}
  bool Listen(std::string&) override { return true; }

 private:
  std::unique_ptr<net::DatagramServer> server_;
};

}  // namespace

std::unique_ptr<Listener> MakeDatagramListener(const Config& config, ServerCore& core) {
  return std::make_unique<DatagramListener>(config, core);
}

}  // namespace orlith::devserver
