// platform/engine/web/download_handler.h
#pragma once
// Where a web request puts the body it receives. A request feeds its handler as
// bytes arrive (inside the frame's pump, main thread) and finishes it once the
// transfer has ended well; a handler that refuses bytes or fails to finish gives
// the request its error text. The kinds that make engine resources (texture, audio
// clip, package) sit in their own headers and keep the body in memory like the
// buffer, so their data and text stay readable.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class DownloadHandler {
 public:
  DownloadHandler() = default;
  DownloadHandler(const DownloadHandler&) = delete;
  DownloadHandler& operator=(const DownloadHandler&) = delete;
  virtual ~DownloadHandler() = default;

  // A response begins (again after a redirect): its status code and announced body
  // length. Handlers that keep per-response state start over here.
  virtual void OnResponse(long status, std::optional<uint64_t> contentLength) {}
  // Body bytes as they arrive. Returns an error text to stop the transfer.
  virtual std::optional<std::string> Receive(std::span<const uint8_t> bytes) = 0;
  // Once, after a transfer without transport error; an error text fails the request.
  virtual std::optional<std::string> Complete(long status) { return std::nullopt; }
  // The request is done or released: files are closed, nothing more arrives.
  virtual void Close() {}

  // The body kept in memory (empty for handlers that keep none).
  virtual std::span<const uint8_t> data() const { return {}; }
  std::string_view text() const {
    auto d = data();
    return {reinterpret_cast<const char*>(d.data()), d.size()};
  }
};

// Keeps the body in memory. Bodies of every status are kept, so an error page
// stays readable.
class BufferHandler : public DownloadHandler {
 public:
  void OnResponse(long status, std::optional<uint64_t> contentLength) override;
  std::optional<std::string> Receive(std::span<const uint8_t> bytes) override;
  std::span<const uint8_t> data() const override { return bytes_; }
  // Takes the body out (the handler is empty afterwards).
  std::vector<uint8_t> TakeData() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

// Writes a successful (2xx) body to a file, appended to what is there or over it.
// Bodies of other statuses are dropped, so an error page never lands in the file.
// The file is opened when the first 2xx response begins, so a failed request leaves
// an existing file untouched.
class FileHandler : public DownloadHandler {
 public:
  enum class Mode : uint8_t { Append, Truncate };
  explicit FileHandler(std::string path, Mode mode = Mode::Append);
  ~FileHandler() override;

  void OnResponse(long status, std::optional<uint64_t> contentLength) override;
  std::optional<std::string> Receive(std::span<const uint8_t> bytes) override;
  std::optional<std::string> Complete(long status) override;
  void Close() override;

  const std::string& path() const { return path_; }
  // Bytes written by this handler.
  uint64_t written() const { return written_; }

 private:
  std::string path_;
  Mode mode_;
  std::FILE* file_ = nullptr;
  bool keep_ = false;
  bool opened_ = false;
  uint64_t written_ = 0;
  std::optional<std::string> openError_;
};

}  // namespace engine
