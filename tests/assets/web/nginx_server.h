// tests/assets/web/nginx_server.h
#pragma once
// An nginx serving a folder on a free loopback port, run by the test as a child
// process with its own configuration and prefix in a temporary folder (pid, logs
// and temp paths inside it, no daemon, no master process), stopped by the
// destructor. Files are at /<name>; /slow/<name> serves the same files at a limited
// rate, so a download can be caught half-way. The access log records one line per
// request: method, path, Range header, status and body bytes.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/poll.h"
#include "tests/support/raw_http_server.h"

namespace orlith::test {

class NginxServer {
 public:
  static constexpr const char* kBinary = "/usr/sbin/nginx";
  static bool Installed() { return ::access(kBinary, X_OK) == 0; }

  // Serves `root`; `slowRate` is nginx's limit_rate for /slow/ ("1m": 1 MB/s).
  explicit NginxServer(const std::filesystem::path& root, const std::string& slowRate = "1m") {
    std::string tmpl = (std::filesystem::temp_directory_path() / "nginx-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return;
    prefix_ = tmpl;
    for (int attempt = 0; attempt < 5 && port_ == 0; ++attempt) Start(root, slowRate);
  }
  ~NginxServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    std::error_code ec;
    if (!prefix_.empty()) std::filesystem::remove_all(prefix_, ec);
  }
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  bool running() const { return port_ != 0; }
  int port() const { return port_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  // The error log, for failure messages.
  std::string ErrorLog() const { return Read(prefix_ / "error.log"); }
  // "GET /hero.respk bytes=0-0 206 1" lines, in order.
  std::vector<std::string> AccessLog() const {
    std::vector<std::string> out;
    std::istringstream in(Read(prefix_ / "access.log"));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

 private:
  static std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static bool Accepts(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return up;
  }

  void Start(const std::filesystem::path& root, const std::string& slowRate) {
    int port = engine::test::ClosedPort();
    std::string p = prefix_.string();
    std::string r = std::filesystem::absolute(root).string();
    std::ofstream(prefix_ / "nginx.conf") << "daemon off;\n"
                                             "master_process off;\n"
                                             "worker_processes 1;\n"
                                             "pid " << p << "/nginx.pid;\n"
                                             "error_log " << p << "/error.log warn;\n"
                                             "events { worker_connections 256; }\n"
                                             "http {\n"
                                             "  default_type application/octet-stream;\n"
                                             "  log_format ranges '$request_method $uri $http_range $status $body_bytes_sent';\n"
                                             "  access_log " << p << "/access.log ranges;\n"
                                             "  client_body_temp_path " << p << "/body;\n"
                                             "  proxy_temp_path " << p << "/proxy;\n"
                                             "  fastcgi_temp_path " << p << "/fastcgi;\n"
                                             "  uwsgi_temp_path " << p << "/uwsgi;\n"
                                             "  scgi_temp_path " << p << "/scgi;\n"
                                             "  sendfile on;\n"
                                             "  keepalive_requests 100000;\n"
                                             "  server {\n"
                                             "    listen 127.0.0.1:" << port << ";\n"
                                             "    root " << r << ";\n"
                                             "    location /slow/ { alias " << r << "/; limit_rate " << slowRate << "; }\n"
                                             "  }\n"
                                             "}\n";
    std::string conf = (prefix_ / "nginx.conf").string();
    std::string errors = (prefix_ / "error.log").string();
    pid_t pid = ::fork();
    if (pid == 0) {
      ::execl(kBinary, kBinary, "-p", p.c_str(), "-c", conf.c_str(), "-e", errors.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (pid < 0) return;
    // Ready once it accepts a connection; gone early means the port was taken.
    bool gone = false;
    const bool up = PollUntil(
        [&] {
          gone = ::waitpid(pid, nullptr, WNOHANG) == pid;
          return gone || Accepts(port);
        },
        nullptr, {.seconds = 5, .pause = std::chrono::milliseconds(5)});
    if (gone) return;
    if (up) {
      pid_ = pid;
      port_ = port;
      return;
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }

  std::filesystem::path prefix_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace orlith::test
