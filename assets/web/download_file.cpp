/*
 * Wraps one POSIX file descriptor that a download writes through. Both public ways to open go
 * through Open, which sets the descriptor, path and position together once the file has passed its
 * checks. Write and Truncate then move the position along with the file.
 */
#include "assets/web/download_file.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orlith {

bool DownloadFile::Open(const std::string& path, int flags, std::string* why) {
  // The old file is closed first, so a failed open leaves the object closed.
  Close();
  int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) {
    *why = fmt::format("can not open {}: {}", path, std::strerror(errno));
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *why = fmt::format("can not open {}: not a regular file", path);
    ::close(fd);
    return false;
  }
  fd_ = fd;
  path_ = path;
  position_ = st.st_size;
  return true;
}

bool DownloadFile::OpenExisting(const std::string& path, std::string* why) { return Open(path, O_RDWR, why); }

bool DownloadFile::Create(const std::string& path, std::string* why) {
  return Open(path, O_RDWR | O_CREAT | O_TRUNC, why);
}

bool DownloadFile::Write(std::span<const uint8_t> bytes, std::string* why) {
  if (fd_ < 0) {
    *why = "can not write: the file is not open";
    return false;
  }
  while (!bytes.empty()) {
    // pwrite may take fewer bytes than asked: if 600 of 1000 go down, the position moves by 600
    // and the loop sends the other 400. After an error the position still counts what was written.
    ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), position_);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *why = fmt::format("can not write {} at {}: {}", path_, position_, n < 0 ? std::strerror(errno) : "no space");
      return false;
    }
    position_ += n;
    bytes = bytes.subspan(static_cast<size_t>(n));
  }
  return true;
}

bool DownloadFile::Truncate(int64_t size, std::string* why) {
  if (fd_ < 0 || ::ftruncate(fd_, size) != 0) {
    *why = fmt::format("can not cut {} to {} bytes: {}", path_, size, fd_ < 0 ? "not open" : std::strerror(errno));
    return false;
  }
  position_ = size;
  return true;
}

void DownloadFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  // Marks the file closed, so the destructor can call Close again; the position keeps its value.
  fd_ = -1;
}

}  // namespace orlith
