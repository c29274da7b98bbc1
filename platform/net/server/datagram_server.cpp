// platform/net/server/datagram_server.cpp
#include "platform/net/server/datagram_server.h"

#include <array>
#include <atomic>
#include <future>

#include "fmt/format.h"
#include "platform/engine/log.h"
#include "platform/net/detail/asio.h"
#include "platform/net/io_thread.h"

namespace net {

using namespace detail;

std::string DatagramPeer::Name() const { return fmt::format("udp {}:{}", address, port); }

struct DatagramServer::Impl {
  DatagramServerSettings settings;
  Handler handler;
  std::atomic<uint16_t> port{0};
  std::unique_ptr<udp::socket> socket;  // I/O thread
  udp::endpoint from;
  std::array<uint8_t, 65536> buffer{};
  IoThread io{"datagram server"};

  void Receive() {
    socket->async_receive_from(asio::buffer(buffer), from, [this](error_code ec, size_t n) {
      if (ec == asio::error::operation_aborted || !socket) return;
      if (!ec) OnDatagram(n);
      Receive();
    });
  }

  void OnDatagram(size_t n) {
    DatagramPeer peer{from.address().to_string(), from.port(), false};
    DatagramView view;
    auto bytes = std::span<const uint8_t>(buffer.data(), n);
    if (PacketError error = ReadDatagram(bytes, view); error != PacketError::None) {
      engine::Log::Warning(fmt::format("{}: datagram dropped: {}", peer.Name(), ToString(error)));
      return;
    }
    peer.encrypted = view.header.encrypted;
    PacketBuffer payload{std::vector<uint8_t>(view.payload.begin(), view.payload.end()), view.header.compressed};
    std::string reason;
    auto message = OpenMessage(view.header, payload, settings.cipher.get(), {.maxBytes = settings.maxMessageSize},
                               &reason);
    if (!message) {
      engine::Log::Warning(fmt::format("{}: datagram dropped: {}", peer.Name(), reason));
      return;
    }
    try {
      if (handler) handler(*message, peer);
    } catch (const std::exception& e) {
      engine::Log::Error(fmt::format("{}: datagram handler failed: {}", peer.Name(), e.what()));
    }
  }
};

DatagramServer::DatagramServer(DatagramServerSettings settings, Handler handler) : impl_(std::make_shared<Impl>()) {
  impl_->settings = std::move(settings);
  impl_->handler = std::move(handler);
}

DatagramServer::~DatagramServer() {
  std::promise<void> done;
  impl_->io.Post([this, &done] {
    if (impl_->socket) {
      error_code ignored;
      impl_->socket->close(ignored);
      impl_->socket.reset();
    }
    done.set_value();
  });
  done.get_future().wait();
  impl_->io.Drain(std::chrono::seconds(2));
}

bool DatagramServer::Start(std::string* error) {
  std::promise<bool> done;
  impl_->io.Post([this, error, &done] {
    error_code ec;
    auto address = asio::ip::make_address(impl_->settings.host, ec);
    auto s = std::make_unique<udp::socket>(impl_->io.Context());
    udp::endpoint endpoint(address, impl_->settings.port);
    if (!ec) s->open(endpoint.protocol(), ec);
    if (!ec) s->bind(endpoint, ec);
    if (ec) {
      if (error) *error = fmt::format("cannot listen on udp {}:{}: {}", impl_->settings.host, impl_->settings.port,
                                      ec.message());
      done.set_value(false);
      return;
    }
    impl_->port = s->local_endpoint().port();
    impl_->socket = std::move(s);
    impl_->Receive();
    done.set_value(true);
  });
  return done.get_future().get();
}

uint16_t DatagramServer::Port() const { return impl_->port.load(); }

void DatagramServer::SendTo(const DatagramPeer& peer, const Message& message) {
  FrameSettings framing{.compressionThreshold = impl_->settings.compressionThreshold,
                        .maxMessageSize = impl_->settings.maxMessageSize,
                        .cipher = peer.encrypted ? impl_->settings.cipher.get() : nullptr};
  auto bytes = std::make_shared<std::vector<uint8_t>>();
  std::string error = FrameDatagram(message, framing, *bytes);
  if (!error.empty()) {
    engine::Log::Error(fmt::format("{}: datagram not sent: {}", peer.Name(), error));
    return;
  }
  std::weak_ptr<Impl> weak = impl_;
  impl_->io.Dispatch([weak, bytes, peer] {
    auto impl = weak.lock();
    if (!impl || !impl->socket) return;
    error_code ec;
    udp::endpoint to(asio::ip::make_address(peer.address, ec), peer.port);
    if (ec) return;
    impl->socket->async_send_to(asio::buffer(*bytes), to, [bytes, peer](error_code sent, size_t) {
      if (sent && sent != asio::error::operation_aborted) {
        engine::Log::Warning(fmt::format("{}: datagram not sent: {}", peer.Name(), sent.message()));
      }
    });
  });
}

}  // namespace net
