// tests/apps/devserver/raw_peer.h
#pragma once
// A plain TCP socket speaking the stream framing by hand, for what the real client
// would never send: garbage, oversized lengths, messages out of order. Every read
// waits a bounded time.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/net/packet.h"
#include "platform/net/protocol.h"

namespace orlith::devserver::testing {

class RawPeer {
 public:
  explicit RawPeer(uint16_t port);
  ~RawPeer();
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;

  bool Connected() const { return fd_ >= 0; }
  bool SendBytes(std::span<const uint8_t> bytes);
  bool Send(const net::Message& message);
  // The next message, or none after `seconds` (or when the server closed).
  std::optional<net::Message> Read(double seconds = 5);
  // True when the server closes the connection within `seconds`; bytes before the
  // close are read and thrown away.
  bool ClosedByServer(double seconds = 5);

 private:
  int fd_ = -1;
  net::FrameReader reader_;
};

}  // namespace orlith::devserver::testing
