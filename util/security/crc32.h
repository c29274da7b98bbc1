// util/security/crc32.h
#pragma once
// The standard CRC-32 (reflected EDB88320, check value CBF43926), at once over bytes or
// a file, or on a worker thread that the caller polls.
//
// The worker's thread owns what it reads (a copy of the bytes, or the file name) and
// the shared result, so it may run on after a time-out and after the CRC32 object is
// gone; the result is a single atomic store read without a lock.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::security {

class CRC32 {
 public:
  static constexpr int64_t TIME_OUT_TICKS = 100000000;  // 10 s in 100-ns ticks

  // Ticks of 100 ns; the default reads the steady clock. Tests pass their own.
  using Clock = std::function<int64_t()>;
  static int64_t NowTicks();

  // The byte table of the reflected polynomial.
  static std::span<const uint32_t, 256> Table();

  // Continues a CRC over more bytes (start with crc = 0), as zlib's crc32() does.
  static uint32_t Update(uint32_t crc, std::span<const uint8_t> bytes);
  // The CRC of bytes[from, from + count), count capped at the end, or up to the end
  // when count <= 0; 0 for an empty range. Throws for a negative `from`.
  static uint32_t Calc(std::span<const uint8_t> bytes, int32_t from = 0, int32_t count = 0);
  // The CRC of a whole file; 0 for an empty path, and 0 with a logged line when the
  // file cannot be read.
  static uint32_t CalcFile(std::string_view path);

  // The worker's thread, as the caller sees it.
  class Thread {
   public:
    bool IsAlive() const;
    // Blocks until the worker has stored its result (for owners that must wait).
    void Join() const;

   private:
    friend class CRC32;
    struct State;
    std::shared_ptr<State> state_;
  };

  // Starts a worker over a file, or over a copy of bytes[from, from + count).
  explicit CRC32(std::string fileName, Clock clock = {});
  CRC32(std::span<const uint8_t> bytes, int32_t from, int32_t count, Clock clock = {});
  CRC32(const CRC32&) = delete;
  CRC32& operator=(const CRC32&) = delete;
  ~CRC32();

  const Thread& thread() const { return thread_; }
  uint32_t crc() const;
  bool isTimeOut() const;
  bool isDone() const;
  float process() const { return isDone() ? 1.0f : 0.0f; }
  std::string processMsg() const { return {}; }

 private:
  void Start(std::function<uint32_t()> work);

  Clock clock_;
  int64_t expTime_ = 0;
  Thread thread_;
};

}  // namespace zorv::security
