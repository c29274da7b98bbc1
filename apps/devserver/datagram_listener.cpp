#include "apps/devserver/listener.h"

namespace orlith::devserver {

std::unique_ptr<Listener> MakeDatagramListener(const Config&, ServerCore&) {
  class Unavailable final : public Listener {
   public:
    ListenKind Kind() const override { return ListenKind::Udp; }
    bool Start(std::string& error) override {
      error = "udp: the datagram channel is not built yet";
      return false;
    }
    uint16_t Port() const override { return 0; }
    void StopListening() override {}
    bool Listen(std::string&) override { return false; }
  };
  return std::make_unique<Unavailable>();
}

}  // namespace orlith::devserver
