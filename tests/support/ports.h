// tests/support/ports.h
#pragma once
// Loopback ports for tests that need a raw listener or a port nobody answers on.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace orlith::test {

// A socket listening on a free loopback port (its number in `port`), or -1.
inline int ListenOnLoopback(int backlog, uint16_t& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      (backlog > 0 && ::listen(fd, backlog) != 0) ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    return -1;
  }
  port = ntohs(addr.sin_port);
  return fd;
}

// A loopback port that was free a moment ago and has nobody listening now.
inline uint16_t ClosedLoopbackPort() {
  uint16_t port = 0;
  int fd = ListenOnLoopback(0, port);
  if (fd >= 0) ::close(fd);
  return port;
}

}  // namespace orlith::test
