/*
 * Drives a real server over loopback TCP. Bytes go out either raw or framed from a message, and
 * incoming bytes collect in one FrameReader, so a frame split over several reads is completed by
 * later ones. The reading calls wait with poll against a deadline before each recv.
 */
#include "tests/apps/devserver/raw_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace orlith::devserver::testing {

namespace {
double Seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

RawPeer::RawPeer(uint16_t port) {
  fd_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // After a failed connect fd_ is -1, which Connected() reports and the destructor skips.
  if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd_);
    fd_ = -1;
  }
}

RawPeer::~RawPeer() {
  if (fd_ >= 0) close(fd_);
}

bool RawPeer::SendBytes(std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a SIGPIPE
    // that would end the test program. A partial send continues at done.
    ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool RawPeer::Send(const net::Message& message) {
  std::vector<uint8_t> bytes;
  if (!net::FrameMessage(message, {}, bytes).empty()) return false;
  return SendBytes(bytes);
}

std::optional<net::Message> RawPeer::Read(double seconds) {
  double deadline = Seconds() + seconds;
  for (;;) {
    if (auto frame = reader_.Next()) {
      std::string reason;
      return net::OpenMessage(frame->header, frame->payload, nullptr, {}, &reason);
    }
    if (reader_.error() != net::PacketError::None) return std::nullopt;
    double left = deadline - Seconds();
    if (left <= 0) return std::nullopt;
    pollfd p{fd_, POLLIN, 0};
    // Adding 1 rounds up: with 0.4 ms left poll waits 1 ms instead of spinning on 0.
    if (poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
    std::span<uint8_t> room = reader_.Prepare(4096);
    ssize_t n = ::recv(fd_, room.data(), room.size(), 0);
    if (n <= 0) return std::nullopt;
    reader_.Commit(static_cast<size_t>(n));
  }
}

bool RawPeer::ClosedByServer(double seconds) {
  double deadline = Seconds() + seconds;
  char chunk[4096];
  for (;;) {
    double left = deadline - Seconds();
    if (left <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
    ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return true;
  }
}

}  // namespace orlith::devserver::testing
