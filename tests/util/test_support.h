// tests/util/test_support.h
#pragma once
// Small helpers shared by the util tests: a capturing log sink and byte makers.

#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "util/logger.h"

namespace zorv::test {

// Installs itself as the library's sink for its lifetime and keeps every line.
class CapturingLogger : public util::IKLogger {
 public:
  CapturingLogger() { previous_ = util::KLogger::SetLogger(this); }
  ~CapturingLogger() override { util::KLogger::SetLogger(previous_); }
  void Log(std::string_view message) override { Add("info", message); }
  void LogError(std::string_view message) override { Add("error", message); }

  std::vector<std::string> Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  size_t Count() const { return Lines().size(); }

 private:
  void Add(std::string_view level, std::string_view message) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::string(level) + ": " + std::string(message));
  }
  util::IKLogger* previous_;
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

inline std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out(n);
  for (auto& b : out) b = static_cast<uint8_t>(rng());
  return out;
}

inline std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

}  // namespace zorv::test
