// tests/support/temp_dir.h
#pragma once
// A fresh folder per test and whole-file reads and writes, shared by every test binary.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace orlith::test {

// The whole file as bytes; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  // Whole buffers: a byte-by-byte read of megabyte packages is slow in debug builds.
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return std::move(bytes).str();
}

// Replaces the file with `bytes`, making the folders on the way.
inline void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A new empty folder under the test temporary folder, removed with its contents at the end.
// mkdtemp gives each one a unique name, so parallel test processes never share one.
class TempDir {
 public:
  explicit TempDir(std::string_view prefix = "orlith") {
    std::string pattern = (std::filesystem::path(::testing::TempDir()) / (std::string(prefix) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed for " << pattern;
    root_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::string Path(std::string_view relative) const { return (root_ / relative).string(); }

  void Write(std::string_view relative, std::string_view bytes) const { WriteFile(root_ / relative, bytes); }
  std::string Read(std::string_view relative) const { return ReadFile(root_ / relative); }

 private:
  std::filesystem::path root_;
};

}  // namespace orlith::test
