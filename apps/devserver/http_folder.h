// apps/devserver/http_folder.h
#pragma once
// Serves one folder over plain HTTP for asset-package downloads: GET and HEAD of the
// files below the root, each answer with the file's validators (ETag, Last-Modified)
// and Accept-Ranges, conditions as preconditions.h reads them (304, 412), and byte
// ranges as byte_ranges.h reads them (206, 416 with "bytes */size", or the whole
// file; If-Range of a changed file gets the whole file). Every other method is 405
// with Allow, at once when the request has no body; an HTTP/1.1 request without
// exactly one Host is 400; every answer carries the Date of the clock. Paths that
// climb out of the root are refused. The server runs on its own threads; Start and
// Stop are called from one controlling thread.

#include <atomic>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace orlith::devserver {

class HttpFolder {
 public:
  // `now` gives the time the answers' Date tells (the system clock when empty); it
  // is called on the server's threads.
  explicit HttpFolder(std::filesystem::path root, std::function<std::time_t()> now = {});
  ~HttpFolder();
  HttpFolder(const HttpFolder&) = delete;
  HttpFolder& operator=(const HttpFolder&) = delete;

  // Binds and starts serving; the bound port (a free one for port 0), or none with
  // `error` set.
  std::optional<uint16_t> Start(const std::string& host, uint16_t port, std::string& error);
  void Stop();

 private:
  std::filesystem::path root_;
  std::function<std::time_t()> now_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  std::atomic<bool> finished_{false};
};

}  // namespace orlith::devserver
