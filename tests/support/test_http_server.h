// tests/support/test_http_server.h
#pragma once
// Servers for web tests, on free loopback ports, stopped by their destructors.
//
// TestHttpServer (in-process HTTP library): named files, served whole or by range
// under /files/<name>, in one of several behaviours per file (normal, ranges
// ignored, cut in the middle of the body, paced slowly, chunked without a length,
// a lying length); every request is recorded (method, path, Range header).

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/poll.h"
#include "tests/support/raw_http_server.h"

namespace engine::test {

class TestHttpServer {
 public:
  enum class Behaviour {
    Normal,         // whole file, or the asked range (206)
    IgnoreRanges,   // always 200 with the whole file
    CutMidway,      // announces the length, sends half, closes
    Slow,           // sends in small pieces with pauses
    Chunked,        // no length, chunked encoding
    LongerLength,   // announces 100 bytes more than it sends
  };
  struct Request {
    std::string method;
    std::string path;
    std::string range;
  };

  TestHttpServer() {
    server_.Get(R"(/files/(.+))", [this](const httplib::Request& req, httplib::Response& res) { Serve(req, res); });
    server_.Get("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/files/a"); });
    server_.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.status = std::stoi(req.matches[1]);
      res.set_content("<!DOCTYPE HTML><html>error</html>", "text/html");
    });
    // Recorded before the answer goes out, so a client that saw the answer finds it.
    server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
      std::lock_guard lock(mutex_);
      requests_.push_back({req.method, req.path, req.get_header_value("Range")});
      return httplib::Server::HandlerResponse::Unhandled;
    });
    // One request per connection: the client keeps no connection that would hold
    // up stop() until the keep-alive time-out.
    server_.set_keep_alive_max_count(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~TestHttpServer() {
    // listen_after_bind may not have begun yet; stop() before it would be lost.
    EXPECT_TRUE(orlith::test::PollUntil([&] { return server_.is_running(); }, nullptr, {.pause = {}}))
        << "the server never listened";
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }

  int port() const { return port_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::string FileUrl(const std::string& name) const { return Url("/files/" + name); }

  void SetFile(const std::string& name, std::string bytes, Behaviour behaviour = Behaviour::Normal) {
    std::lock_guard lock(mutex_);
    files_[name] = {std::move(bytes), behaviour};
  }
  void SetBehaviour(const std::string& name, Behaviour behaviour) {
    std::lock_guard lock(mutex_);
    files_[name].behaviour = behaviour;
  }
  std::vector<Request> Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  void ClearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
  }

 private:
  struct File {
    std::string bytes;
    Behaviour behaviour = Behaviour::Normal;
  };

  void Serve(const httplib::Request& req, httplib::Response& res) {
    File file;
    {
      std::lock_guard lock(mutex_);
      auto it = files_.find(req.matches[1]);
      if (it == files_.end()) {
        res.status = 404;
        return;
      }
      file = it->second;
    }
    auto body = std::make_shared<std::string>(std::move(file.bytes));
    switch (file.behaviour) {
      case Behaviour::Normal:
        res.set_content(*body, "application/octet-stream");
        break;
      case Behaviour::IgnoreRanges:
        // The request object is ours for the call; without ranges the library
        // answers 200 with everything.
        const_cast<httplib::Request&>(req).ranges.clear();
        res.set_content(*body, "application/octet-stream");
        break;
      case Behaviour::CutMidway:
        const_cast<httplib::Request&>(req).ranges.clear();
        res.set_content_provider(body->size(), "application/octet-stream",
                                 [body](size_t offset, size_t, httplib::DataSink& sink) {
                                   size_t half = body->size() / 2;
                                   if (offset < half) sink.write(body->data() + offset, half - offset);
                                   return offset < half;  // false: the connection is closed
                                 });
        break;
      case Behaviour::Slow:
        const_cast<httplib::Request&>(req).ranges.clear();
        res.set_content_provider(body->size(), "application/octet-stream",
                                 [body](size_t offset, size_t, httplib::DataSink& sink) {
                                   std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                   size_t n = std::min<size_t>(body->size() - offset, 1024);
                                   sink.write(body->data() + offset, n);
                                   return true;
                                 });
        break;
      case Behaviour::Chunked:
        const_cast<httplib::Request&>(req).ranges.clear();
        res.set_chunked_content_provider("application/octet-stream",
                                         [body](size_t offset, httplib::DataSink& sink) {
                                           size_t n = std::min<size_t>(body->size() - offset, 4096);
                                           if (n) sink.write(body->data() + offset, n);
                                           if (offset + n >= body->size()) sink.done();
                                           return true;
                                         });
        break;
      case Behaviour::LongerLength:
        const_cast<httplib::Request&>(req).ranges.clear();
        res.set_content_provider(body->size() + 100, "application/octet-stream",
                                 [body](size_t offset, size_t, httplib::DataSink& sink) {
                                   if (offset < body->size()) sink.write(body->data() + offset, body->size() - offset);
                                   return offset < body->size();
                                 });
        break;
    }
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::map<std::string, File> files_;
  std::vector<Request> requests_;
};

}  // namespace engine::test
