#include "util/io/kfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "util/logger.h"

namespace zorv::io {
namespace {

namespace fs = std::filesystem;

std::string ErrnoText(const std::string& what, const std::string& path, int err) {
  return what + " '" + path + "': " + std::strerror(err);
}

bool IsRegularFile(const std::string& path, struct stat* st) {
  return ::stat(path.c_str(), st) == 0 && S_ISREG(st->st_mode);
}

// A name beside the target that no other writer in this process picks.
std::string TempNameFor(const std::string& path) {
  static std::atomic<uint64_t> counter{0};
  return path + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter.fetch_add(1));
}

bool WriteAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

int64_t KFile::Length(std::string_view path) {
  struct stat st {};
  if (path.empty() || !IsRegularFile(std::string(path), &st)) return 0;
  return static_cast<int64_t>(st.st_size);
}

void KFile::Delete(std::string_view path) {
  if (path.empty()) return;
  const std::string p(path);
  if (::unlink(p.c_str()) == 0) return;
  const int err = errno;
  if (err == ENOENT || err == ENOTDIR) return;  // nothing there, or no such folder
  util::KLogger::Log("Delete File [" + p + "] error detail:\n" + ErrnoText("Could not delete", p, err));
}

std::optional<std::vector<uint8_t>> KFile::ReadFile(std::string_view path) {
  std::vector<uint8_t> data;
  if (!ReadFile(path, data)) return std::nullopt;
  return data;
}

bool KFile::ReadFile(std::string_view path, std::vector<uint8_t>& data) {
  if (path.empty()) return false;
  const std::string p(path);
  // Opened first and checked through the descriptor: one look-up of the name, not
  // two. Non-blocking, so a FIFO there is turned away below without waiting.
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const int err = errno;
    struct stat st {};
    // Nothing there, or no regular file, is a plain miss; a file that cannot be opened is logged.
    if (IsRegularFile(p, &st)) util::KLogger::Log(ErrnoText("Could not open", p, err));
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  if (st.st_size <= 0) {
    ::close(fd);
    if (::unlink(p.c_str()) != 0 && errno != ENOENT) {
      util::KLogger::Log(ErrnoText("Could not delete empty file", p, errno));
    }
    return false;
  }
  // A buffer the caller reuses keeps its room: only growth past it is allocated.
  data.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < data.size()) {
    const ssize_t r = ::read(fd, data.data() + got, data.size() - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      const int err = r < 0 ? errno : EIO;
      ::close(fd);
      util::KLogger::Log(r < 0 ? ErrnoText("Could not read", p, err)
                               : "Could not read '" + p + "': the file became shorter while it was read");
      return false;
    }
    got += static_cast<size_t>(r);
  }
  ::close(fd);
  return true;
}

bool KFile::WriteFile(std::string_view path, std::optional<std::span<const uint8_t>> bytes) {
  if (!bytes || path.empty()) return false;
  const std::string p(path);
  std::string error;
  const fs::path parent = fs::path(p).parent_path();
  std::error_code ec;
  if (!parent.empty() && !fs::is_directory(parent, ec)) {
    fs::create_directories(parent, ec);
    if (ec) error = "Could not create folder '" + parent.string() + "': " + ec.message();
  }

  const std::string temp = TempNameFor(p);
  bool tempMade = false;
  if (error.empty()) {
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
      error = ErrnoText("Could not create", temp, errno);
    } else {
      tempMade = true;
      struct stat st {};
      if (!WriteAll(fd, bytes->data(), bytes->size())) {
        error = ErrnoText("Could not write", temp, errno);
      } else if (::fsync(fd) != 0) {
        error = ErrnoText("Could not flush", temp, errno);
      } else if (::fstat(fd, &st) != 0 || static_cast<size_t>(st.st_size) != bytes->size()) {
        error = "Could not write '" + temp + "': its length does not match the data";
      }
      if (::close(fd) != 0 && error.empty()) error = ErrnoText("Could not close", temp, errno);
    }
  }
  if (error.empty() && ::rename(temp.c_str(), p.c_str()) != 0) {
    error = ErrnoText("Could not replace", p, errno);
  }
  if (error.empty()) return true;

  util::KLogger::Log(error);
  // The target was never touched: an old file stays as it was, a new one never appears.
  if (tempMade) ::unlink(temp.c_str());
  return false;
}

}  // namespace zorv::io
