#include "apps/devserver/http_folder.h"

#include <fmt/core.h>
#include <httplib.h>

#include <algorithm>

#include "platform/engine/log.h"

namespace orlith::devserver {

HttpFolder::HttpFolder(std::filesystem::path root) : root_(std::move(root)) {}

HttpFolder::~HttpFolder() { Stop(); }

std::optional<uint16_t> HttpFolder::Start(const std::string& host, uint16_t port, std::string& error) {
  Stop();
  auto server = std::make_unique<httplib::Server>();
  // The library refuses ".." segments itself; a mount point keeps every answer below the root.
  if (!server->set_mount_point("/", root_.string())) {
    error = fmt::format("http: cannot serve {}", root_.string());
    return std::nullopt;
  }
  // The library answers a range that runs past the end with a Content-Range that
  // repeats the asked end ("bytes 8-100/10") and a 416 without "bytes */size". Ranges
  // are fixed up here, before it applies them.
  std::error_code canonicalError;
  std::filesystem::path root = std::filesystem::weakly_canonical(root_, canonicalError);
  server->set_pre_routing_handler([root](const httplib::Request& req, httplib::Response& res) {
    if (req.ranges.empty() || (req.method != "GET" && req.method != "HEAD"))
      return httplib::Server::HandlerResponse::Unhandled;
    std::error_code ec;
    // Only files below the root; the library refuses the rest itself.
    std::filesystem::path file = std::filesystem::weakly_canonical(root / std::filesystem::path(req.path).relative_path(), ec);
    auto [rootEnd, fileAt] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    if (ec || rootEnd != root.end() || !std::filesystem::is_regular_file(file, ec))
      return httplib::Server::HandlerResponse::Unhandled;
    auto size = static_cast<ssize_t>(std::filesystem::file_size(file, ec));
    if (ec) return httplib::Server::HandlerResponse::Unhandled;
    auto& ranges = const_cast<httplib::Request&>(req).ranges;  // parsed before routing, applied after
    bool satisfiable = false;
    for (auto& [first, last] : ranges) {
      if (first == -1) {  // the last `last` bytes
        if (last > size) last = size;
        if (last > 0) satisfiable = true;
        continue;
      }
      if (last == -1 || last >= size) last = size - 1;
      if (first < size && first <= last) satisfiable = true;
    }
    if (satisfiable) return httplib::Server::HandlerResponse::Unhandled;
    ranges.clear();
    res.status = 416;
    res.set_header("Content-Range", fmt::format("bytes */{}", size));
    return httplib::Server::HandlerResponse::Handled;
  });
  server->set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) res.set_content(fmt::format("{}\n", res.status), "text/plain");
  });
  server->set_logger([](const httplib::Request& req, const httplib::Response& res) {
    if (res.status >= 400)
      engine::Log::Warning(fmt::format("devserver: http {} {} -> {}", req.method, req.path, res.status));
  });
  int bound = port == 0 ? server->bind_to_any_port(host) : (server->bind_to_port(host, port) ? port : -1);
  if (bound <= 0) {
    error = fmt::format("http: cannot listen on {}:{}", host, port);
    return std::nullopt;
  }
  server_ = std::move(server);
  finished_ = false;
  thread_ = std::thread([this] {
    server_->listen_after_bind();
    finished_ = true;
  });
  return static_cast<uint16_t>(bound);
}

void HttpFolder::Stop() {
  if (!thread_.joinable()) return;
  // stop() is lost when it comes before the accept loop has begun, so wait for it.
  while (!server_->is_running() && !finished_) std::this_thread::yield();
  server_->stop();
  thread_.join();
  server_.reset();
}

}  // namespace orlith::devserver
