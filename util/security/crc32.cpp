#include "util/security/crc32.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>

#include "util/errors.h"
#include "util/logger.h"
#include "util/security/detail/crc32_impl.h"

namespace zorv::security {

struct CRC32::Thread::State {
  std::atomic<uint32_t> crc{0};
  std::atomic<bool> finished{false};
};

int64_t CRC32::NowTicks() {
  using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10000000>>;
  return std::chrono::duration_cast<Ticks>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::span<const uint32_t, 256> CRC32::Table() { return detail::kCrc32Tables.t[0]; }

uint32_t CRC32::Update(uint32_t crc, std::span<const uint8_t> bytes) {
  if (bytes.empty()) return crc;
  return ~detail::Crc32Kernel()(~crc, bytes.data(), bytes.size());
}

uint32_t CRC32::Calc(std::span<const uint8_t> bytes, int32_t from, int32_t count) {
  if (from < 0) throw util::ArgumentOutOfRangeError("from");
  const size_t start = static_cast<size_t>(from);
  if (start >= bytes.size()) return 0;
  size_t n = bytes.size() - start;
  if (count > 0 && static_cast<size_t>(count) < n) n = static_cast<size_t>(count);
  return Update(0, bytes.subspan(start, n));
}

uint32_t CRC32::CalcFile(std::string_view path) {
  if (path.empty()) return 0;
  const std::string name(path);
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) {
    const int err = errno;
    util::KLogger::Log("CalculateCRC32 For " + name + " Error:" + std::strerror(err));
    return 0;
  }
  std::vector<uint8_t> block(64 * 1024);
  uint32_t crc = 0;
  size_t got;
  while ((got = std::fread(block.data(), 1, block.size(), f)) > 0) {
    crc = Update(crc, std::span(block.data(), got));
  }
  const bool failed = std::ferror(f) != 0;
  const int err = errno;
  std::fclose(f);
  if (failed) {
    util::KLogger::Log("CalculateCRC32 For " + name + " Error:" + std::strerror(err));
    return 0;
  }
  return crc;
}

bool CRC32::Thread::IsAlive() const {
  return state_ && !state_->finished.load(std::memory_order_acquire);
}

void CRC32::Thread::Join() const {
  if (state_) state_->finished.wait(false, std::memory_order_acquire);
}

CRC32::CRC32(std::string fileName, Clock clock) : clock_(std::move(clock)) {
  Start([name = std::move(fileName)] { return CalcFile(name); });
}

CRC32::CRC32(std::span<const uint8_t> bytes, int32_t from, int32_t count, Clock clock)
    : clock_(std::move(clock)) {
  if (from < 0) throw util::ArgumentOutOfRangeError("from");
  // The thread gets its own copy of the range it reads.
  const size_t start = std::min(static_cast<size_t>(from), bytes.size());
  size_t n = bytes.size() - start;
  if (count > 0 && static_cast<size_t>(count) < n) n = static_cast<size_t>(count);
  std::vector<uint8_t> copy(bytes.begin() + static_cast<ptrdiff_t>(start),
                            bytes.begin() + static_cast<ptrdiff_t>(start + n));
  Start([data = std::move(copy)] { return Calc(data); });
}

CRC32::~CRC32() = default;

void CRC32::Start(std::function<uint32_t()> work) {
  if (!clock_) clock_ = &NowTicks;
  expTime_ = clock_() + TIME_OUT_TICKS;
  auto state = std::make_shared<Thread::State>();
  thread_.state_ = state;
  try {
    std::thread([state, work = std::move(work)] {
      state->crc.store(work(), std::memory_order_release);
      state->finished.store(true, std::memory_order_release);
      state->finished.notify_all();
    }).detach();
  } catch (const std::system_error& e) {
    util::KLogger::LogError(std::string("CRC32 worker could not start: ") + e.what());
    thread_.state_.reset();  // no thread: done at once with crc 0
  }
}

uint32_t CRC32::crc() const {
  return thread_.state_ ? thread_.state_->crc.load(std::memory_order_acquire) : 0;
}

bool CRC32::isTimeOut() const { return clock_() > expTime_; }

bool CRC32::isDone() const { return !thread_.IsAlive() || isTimeOut(); }

}  // namespace zorv::security
