#include "platform/engine/web/download_handler.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace engine {

namespace {
// A lying length must not make us reserve more than this ahead of the bytes.
constexpr uint64_t kMaxReserve = uint64_t{64} << 20;
}  // namespace

void BufferHandler::OnResponse(long status, std::optional<uint64_t> contentLength) {
  bytes_.clear();
  if (contentLength) bytes_.reserve(static_cast<size_t>(std::min(*contentLength, kMaxReserve)));
}

std::optional<std::string> BufferHandler::Receive(std::span<const uint8_t> bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return std::nullopt;
}

FileHandler::FileHandler(std::string path, Mode mode) : path_(std::move(path)), mode_(mode) {}

FileHandler::~FileHandler() { Close(); }

void FileHandler::OnResponse(long status, std::optional<uint64_t> contentLength) {
  keep_ = status >= 200 && status < 300;
  if (!keep_ || opened_) return;
  opened_ = true;
  file_ = std::fopen(path_.c_str(), mode_ == Mode::Append ? "ab" : "wb");
  if (!file_) openError_ = fmt::format("can not open {}: {}", path_, std::strerror(errno));
}

std::optional<std::string> FileHandler::Receive(std::span<const uint8_t> bytes) {
  if (!keep_) return std::nullopt;
  if (openError_) return openError_;
  if (!file_) return fmt::format("can not write {}: closed", path_);
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    return fmt::format("can not write {}: {}", path_, std::strerror(errno));
  }
  written_ += bytes.size();
  return std::nullopt;
}

std::optional<std::string> FileHandler::Complete(long status) {
  if (keep_ && openError_) return openError_;
  // An empty 2xx body still leaves its file behind, as a transfer to disk would.
  if (file_ && std::fflush(file_) != 0) return fmt::format("can not write {}: {}", path_, std::strerror(errno));
  return std::nullopt;
}

void FileHandler::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

}  // namespace engine
