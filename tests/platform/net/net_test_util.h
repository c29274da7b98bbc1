// tests/platform/net/net_test_util.h
#pragma once
// Small helpers shared by the net tests.

#include <atomic>
#include <stdexcept>
#include <vector>

#include "platform/net/packet.h"
#include "tests/support/poll.h"

namespace net {

// A stand-in packet cipher: XOR with a fixed byte, so a test can tell enciphered bytes
// from plain ones. A lone poison byte makes Decrypt throw.
class XorCipher final : public PacketCipher {
 public:
  static constexpr uint8_t kKey = 0x5A;
  static constexpr uint8_t kPoison = 0xEE;

  static std::vector<uint8_t> Apply(std::vector<uint8_t> bytes) {
    for (auto& b : bytes) b ^= kKey;
    return bytes;
  }
  void Encrypt(PacketBuffer& data) override {
    ++encrypted;
    lastCompressed = data.compressed;
    data.bytes = Apply(std::move(data.bytes));
  }
  void Decrypt(PacketBuffer& data) override {
    if (data.bytes.size() == 1 && data.bytes[0] == kPoison) throw std::runtime_error("poison");
    ++decrypted;
    data.bytes = Apply(std::move(data.bytes));
  }

  std::atomic<int> encrypted{0};
  std::atomic<int> decrypted{0};
  std::atomic<bool> lastCompressed{false};
};

}  // namespace net

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace net {

// Waits for real loopback I/O: checks, waits a millisecond, gives up after `seconds`.
inline bool WaitFor(const std::function<bool()>& done, double seconds = 5) {
  return done() || orlith::test::PollUntil(done, nullptr, {.seconds = seconds});
}

// A plain blocking TCP socket for feeding a server raw bytes.
class RawSocket {
 public:
  explicit RawSocket(uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~RawSocket() { Close(); }
  RawSocket(const RawSocket&) = delete;
  RawSocket& operator=(const RawSocket&) = delete;

  bool connected() const { return connected_; }
  bool Send(std::span<const uint8_t> bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }
  // Reads what arrives within `seconds`; stops early once `want` bytes are in, or
  // when the peer closes (then closed() is true).
  std::vector<uint8_t> Receive(size_t want, double seconds = 5) {
    std::vector<uint8_t> got;
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (got.size() < want && !closed_) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      uint8_t buffer[65536];
      ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) {
        closed_ = true;
        break;
      }
      got.insert(got.end(), buffer, buffer + n);
    }
    return got;
  }
  // True once the peer has closed, waiting up to `seconds`.
  bool WaitClosed(double seconds = 5) {
    Receive(SIZE_MAX, seconds);
    return closed_;
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  bool closed_ = false;
};

}  // namespace net
