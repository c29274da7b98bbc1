// tests/platform/net/raw_ws.h
#pragma once
// The client side of a web socket by hand, over a RawSocket, for what a real client
// would never send and to see the exact frames a server answers with: the upgrade
// request, masked frames out, frames in (server frames are not masked).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/platform/net/net_test_util.h"

namespace net {

inline constexpr uint8_t kWsText = 0x1, kWsBinary = 0x2, kWsClose = 0x8;

// A socket and the bytes read from it but not used yet.
struct RawWs {
  explicit RawWs(uint16_t port) : socket(port) {}

  // Sends `request` and reads the answer's head ("HTTP/1.1 101 ..."); "" when none
  // came. Bytes after the head stay for ReadFrame.
  std::string Exchange(std::string_view request, double seconds = 5) {
    socket.Send(std::span(reinterpret_cast<const uint8_t*>(request.data()), request.size()));
    while (true) {
      std::string text(pending.begin(), pending.end());
      size_t end = text.find("\r\n\r\n");
      if (end != std::string::npos) {
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(end + 4));
        return text.substr(0, end + 4);
      }
      std::vector<uint8_t> got = socket.Receive(1, seconds);
      if (got.empty()) return "";
      pending.insert(pending.end(), got.begin(), got.end());
    }
  }
  bool Upgrade(std::string_view path = "/websocket") {
    std::string head = Exchange("GET " + std::string(path) +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    return head.starts_with("HTTP/1.1 101");
  }
  // One final frame with a fixed mask.
  bool Send(uint8_t opcode, std::string_view payload) {
    std::vector<uint8_t> frame{static_cast<uint8_t>(0x80 | opcode)};
    const uint8_t mask[4] = {0x12, 0x34, 0x56, 0x78};
    if (payload.size() < 126) {
      frame.push_back(static_cast<uint8_t>(0x80 | payload.size()));
    } else {
      frame.push_back(0x80 | 126);
      frame.push_back(static_cast<uint8_t>(payload.size() >> 8));
      frame.push_back(static_cast<uint8_t>(payload.size()));
    }
    frame.insert(frame.end(), mask, mask + 4);
    for (size_t i = 0; i < payload.size(); ++i) frame.push_back(static_cast<uint8_t>(payload[i]) ^ mask[i % 4]);
    return socket.Send(frame);
  }

  struct Frame {
    uint8_t opcode = 0;
    std::string payload;
  };
  // The next whole frame, or none when the connection ended or nothing came.
  std::optional<Frame> ReadFrame(double seconds = 5) {
    while (true) {
      if (auto frame = TakeFrame()) return frame;
      std::vector<uint8_t> got = socket.Receive(1, seconds);
      if (got.empty()) return std::nullopt;
      pending.insert(pending.end(), got.begin(), got.end());
    }
  }

  RawSocket socket;
  std::vector<uint8_t> pending;

 private:
  std::optional<Frame> TakeFrame() {
    if (pending.size() < 2) return std::nullopt;
    size_t length = pending[1] & 0x7f, at = 2;
    if (length >= 126) {
      size_t bytes = length == 126 ? 2 : 8;
      if (pending.size() < 2 + bytes) return std::nullopt;
      length = 0;
      for (size_t i = 0; i < bytes; ++i) length = length << 8 | pending[2 + i];
      at = 2 + bytes;
    }
    if (pending.size() < at + length) return std::nullopt;
    auto begin = pending.begin() + static_cast<std::ptrdiff_t>(at);
    Frame frame{static_cast<uint8_t>(pending[0] & 0x0f), std::string(begin, begin + static_cast<std::ptrdiff_t>(length))};
    pending.erase(pending.begin(), begin + static_cast<std::ptrdiff_t>(length));
    return frame;
  }
};

// The close code of a Close frame's payload, 0 when it has none.
inline int CloseCode(const std::string& payload) {
  if (payload.size() < 2) return 0;
  return static_cast<uint8_t>(payload[0]) << 8 | static_cast<uint8_t>(payload[1]);
}

}  // namespace net
