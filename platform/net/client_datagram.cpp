// platform/net/client_datagram.cpp
// The client's datagram channel, on the I/O thread: a connected UDP socket to the
// server's datagram port, an init exchange (retried a few times) that starts the
// channel once the session has its datagram key, and the reading of datagrams, which
// pass through the session's receiver before they reach the client's own.
#include "fmt/format.h"
#include "platform/engine/log.h"
#include "platform/net/detail/client_core.h"

namespace net {

using namespace detail;

namespace {

constexpr int kDatagramInitTries = 5;
constexpr auto kDatagramInitInterval = std::chrono::milliseconds(500);

}  // namespace

void Client::Core::OpenDatagram(uint64_t gen, std::string udpHost, int udpPort) {
  if (gen != generation.load()) return;
  CloseDatagram();
  auto u = std::make_shared<Udp>(io.Context(), clock);
  u->where = fmt::format("{}:{}", udpHost, udpPort);
  udpSocket = u;
  auto resolver = std::make_shared<udp::resolver>(io.Context());
  resolver->async_resolve(udpHost, std::to_string(udpPort),
                          [self = shared_from_this(), u, gen, resolver](error_code ec, udp::resolver::results_type r) {
                            if (gen != self->generation.load() || self->udpSocket != u) return;
                            if (!ec && !r.empty()) {
                              u->socket.open(r.begin()->endpoint().protocol(), ec);
                              if (!ec) u->socket.connect(*r.begin(), ec);
                            } else if (!ec) {
                              ec = asio::error::host_not_found;
                            }
                            if (ec) {
                              engine::Log::Error("socket client: datagram channel to " + u->where + ": " + ec.message());
                              return;
                            }
                            u->open = true;
                            self->ReceiveDatagram(u);
                            if (self->inZone && self->phase == Phase::Ready) self->SendDatagramInit(gen);
                          });
}

void Client::Core::CloseDatagram() {
  datagramStarted = false;
  if (!udpSocket) return;
  error_code ignored;
  udpSocket->initTimer.Cancel();
  udpSocket->socket.close(ignored);
  udpSocket->open = false;
  udpSocket.reset();
}

void Client::Core::ReceiveDatagram(const std::shared_ptr<Udp>& u) {
  u->socket.async_receive(asio::buffer(u->buffer), [self = shared_from_this(), u](error_code ec, size_t n) {
    if (ec == asio::error::operation_aborted || self->udpSocket != u) return;
    if (!ec) {
      std::vector<uint8_t> datagram(u->buffer.begin(), u->buffer.begin() + static_cast<std::ptrdiff_t>(n));
      auto manager = self->Datagram();
      DatagramReceiver receiver = manager ? manager->Receiver() : nullptr;
      try {
        if (receiver) receiver(datagram);
      } catch (const std::exception& e) {
        engine::Log::Error(std::string("socket client: datagram receiver failed: ") + e.what());
      }
    }
    // An ICMP error on a connected UDP socket surfaces here; the channel goes on.
    self->ReceiveDatagram(u);
  });
}

// The library's own receiver: the one a filter hands datagrams on to.
void Client::Core::OnDatagram(std::vector<uint8_t>& bytes) {
  DatagramView view;
  if (PacketError error = ReadDatagram(bytes, view); error != PacketError::None) {
    engine::Log::Warning(fmt::format("socket client: datagram dropped: {} ({} bytes)", ToString(error), bytes.size()));
    return;
  }
  PacketBuffer payload{std::vector<uint8_t>(view.payload.begin(), view.payload.end()), view.header.compressed};
  std::shared_ptr<PacketCipher> cipher = view.header.encrypted ? packetHandler.Cipher() : nullptr;
  std::string reason;
  auto message = OpenMessage(view.header, payload, cipher.get(), {.maxBytes = settings.maxMessageSize}, &reason);
  if (!message) {
    engine::Log::Warning("socket client: datagram dropped: " + reason);
    return;
  }
  const uint64_t gen = generation.load();
  if (message->kind == MessageKind::DatagramInit) {
    auto ok = ReadDatagramInitReply(*message, &reason);
    if (ok && *ok && !datagramStarted.exchange(true)) {
      if (udpSocket) udpSocket->initTimer.Cancel();
      ClientEvent e;
      e.type = ClientEventType::DatagramStarted;
      Queue(std::move(e), gen);
    } else if (ok && !*ok) {
      engine::Log::Error("socket client: the server refused the datagram channel");
      if (udpSocket) udpSocket->initTimer.Cancel();
    }
    return;
  }
  auto ext = ReadExtension(*message, &reason);
  if (!ext) {
    engine::Log::Warning("socket client: datagram dropped: " + reason);
    return;
  }
  ClientEvent e;
  e.type = ClientEventType::ExtensionResponse;
  e.command = std::move(ext->command);
  e.params = std::move(ext->params);
  e.datagram = true;
  Queue(std::move(e), gen);
}

std::vector<uint8_t> Client::Core::FrameForDatagram(Message message) {
  message.datagramKey = datagramKey;
  std::shared_ptr<PacketCipher> cipher;
  FrameSettings framing{.compressionThreshold = threshold.load(), .maxMessageSize = MaxMessageSize(),
                        .cipher = SendCipher(cipher)};
  std::vector<uint8_t> bytes;
  std::string error = FrameDatagram(message, framing, bytes);
  if (!error.empty()) throw CodecError(error);
  return bytes;
}

void Client::Core::SendDatagramInit(uint64_t gen) {
  auto u = udpSocket;
  if (!u || !u->open || datagramStarted) return;
  if (u->initTries >= kDatagramInitTries) {
    engine::Log::Error("socket client: no answer on the datagram channel from " + u->where);
    return;
  }
  ++u->initTries;
  try {
    SendDatagramNow(FrameForDatagram(MakeDatagramInit(datagramKey)));
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("socket client: datagram init: ") + e.what());
    return;
  }
  u->initTimer.After(kDatagramInitInterval, [weak = weak_from_this(), gen] {
    if (auto self = weak.lock()) self->SendDatagramInit(gen);
  });
}

void Client::Core::SendDatagramNow(std::vector<uint8_t> bytes) {
  auto u = udpSocket;
  if (!u || !u->open) return;
  auto buffer = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
  u->socket.async_send(asio::buffer(*buffer), [buffer, where = u->where](error_code ec, size_t) {
    if (ec && ec != asio::error::operation_aborted) {
      engine::Log::Warning("socket client: datagram to " + where + " not sent: " + ec.message());
    }
  });
}

}  // namespace net
