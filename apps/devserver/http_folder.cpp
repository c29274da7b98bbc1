#include "apps/devserver/http_folder.h"

#include <fmt/core.h>
#include <httplib.h>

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
