// assets/web/download_file.h
#pragma once
// The local file a download writes into: opened once, written at a position that
// moves with each write, cut back when a download must start again. Errors come
// back as texts for the caller to log. One owner, one thread.

#include <cstdint>
#include <span>
#include <string>

namespace orlith {

class DownloadFile {
 public:
  DownloadFile() = default;
  DownloadFile(const DownloadFile&) = delete;
  DownloadFile& operator=(const DownloadFile&) = delete;
  ~DownloadFile() { Close(); }

  // An existing file for reading and writing, positioned at its end.
  bool OpenExisting(const std::string& path, std::string* why);
  // A new empty file (an existing one is cut to nothing), positioned at 0.
  bool Create(const std::string& path, std::string* why);
  bool isOpen() const { return fd_ >= 0; }
  int64_t position() const { return position_; }

  // Writes every byte at the position and moves it past them.
  bool Write(std::span<const uint8_t> bytes, std::string* why);
  // Cuts the file to `size` bytes and moves the position there.
  bool Truncate(int64_t size, std::string* why);
  void Close();

 private:
  bool Open(const std::string& path, int flags, std::string* why);
  int fd_ = -1;
  int64_t position_ = 0;
  std::string path_;
};

}  // namespace orlith
