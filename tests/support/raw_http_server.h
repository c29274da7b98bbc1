// tests/support/raw_http_server.h
#pragma once
// RawHttpServer answers each connection on a free loopback port with one canned
// byte string (or one made from the request head), for status lines and lengths no
// HTTP library would send. PumpUntil drives the web pump until a condition holds,
// waiting a moment between passes, and gives up after a few seconds.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/poll.h"
#include "tests/support/ports.h"

#include "platform/engine/web/web_request.h"

namespace engine::test {

// Pumps the web layer until done() holds; false after `seconds`. No pump when it
// holds already.
inline bool PumpUntil(const std::function<bool()>& done, double seconds = 10) {
  return done() || orlith::test::PollUntil(done, [] { WebRequest::PumpAll(); },
                                           {.seconds = seconds, .pause = std::chrono::microseconds(200)});
}

inline bool WaitDone(const std::shared_ptr<WebRequest>& r, double seconds = 10) {
  return PumpUntil([&] { return r->isDone(); }, seconds);
}

inline std::string BytesOf(size_t n, uint32_t seed = 1) {
  std::string s(n, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (auto& c : s) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return s;
}

// Answers every connection with `response` once the request head has arrived,
// then closes.
// A loopback port that was free a moment ago and has nobody listening now.
inline int ClosedPort() { return orlith::test::ClosedLoopbackPort(); }

class RawHttpServer {
 public:
  // The answer to a request head ("HEAD /x HTTP/1.1\r\n...").
  using Responder = std::function<std::string(const std::string& head)>;
  explicit RawHttpServer(std::string response)
      : RawHttpServer([response](const std::string&) { return response; }) {}
  explicit RawHttpServer(Responder responder) : responder_(std::move(responder)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    ::listen(fd_, 8);
    thread_ = std::thread([this] { Run(); });
  }
  ~RawHttpServer() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    if (thread_.joinable()) thread_.join();
  }
  std::string Url(const std::string& path = "/") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  void Run() {
    while (!stop_) {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      std::string head;
      char buf[1024];
      while (head.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        head.append(buf, static_cast<size_t>(n));
      }
      std::string response = responder_(head);
      ::send(c, response.data(), response.size(), MSG_NOSIGNAL);
      ::shutdown(c, SHUT_WR);
      ::close(c);
    }
  }

  Responder responder_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace engine::test
