// tests/support/temp_folder.h
#pragma once
// A fresh folder per test, used as the persistent data folder while it lives.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/application.h"
#include "tests/support/temp_dir.h"

namespace orlith::test {

// Points the engine's persistent data path at a fresh temporary folder for the lifetime of one
// object and hands test code its files as byte vectors. The path is process-wide state, so the
// object saves the old value and puts it back, and nested instances must end in reverse order.
inline std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }
inline std::string Text(std::span<const uint8_t> b) { return {b.begin(), b.end()}; }

class TempFolder {
 public:
  TempFolder() : saved_(engine::Application::persistentDataPath()) {
    engine::Application::set_persistentDataPath(dir_.root().string());
  }
  // Runs before dir_ is destroyed, so the engine has its old path back by the time the folder is
  // deleted.
  ~TempFolder() { engine::Application::set_persistentDataPath(saved_); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& dir() const { return dir_.root(); }
  std::string Path(std::string_view name) const { return dir_.Path(name); }

  // The file helpers of every test, over bytes.
  static std::vector<uint8_t> Read(const std::string& path) { return Bytes(ReadFile(path)); }
  static void Write(const std::string& path, std::span<const uint8_t> bytes) {
    // Passing the length keeps zero bytes inside the data.
    WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  static void Write(const std::string& path, std::string_view text) { WriteFile(path, text); }

 private:
  TempDir dir_;
  std::string saved_;
};

}  // namespace orlith::test
