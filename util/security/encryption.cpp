#include "util/security/encryption.h"

#include <libdeflate.h>

#include <algorithm>
#include <ctime>
#include <memory>

#include "util/logger.h"
#include "util/security/crc32.h"
#include "util/security/detail/scramble.h"

namespace zorv::security {
namespace {

// libdeflate level 6 is its default and the usual default of deflaters.
constexpr int kDeflateLevel = 6;
// Deflate cannot expand data by more than this factor, so a larger stored length is
// damage, never a reason to allocate.
constexpr uint64_t kMaxInflateRatio = 1032;

constexpr uint8_t kFlagText = 1, kFlagHcrc = 2, kFlagExtra = 4, kFlagName = 8, kFlagComment = 16;

struct CompressorDeleter {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
struct DecompressorDeleter {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// One of each per thread: they are costly to set up and not shareable.
libdeflate_compressor* Compressor() {
  thread_local std::unique_ptr<libdeflate_compressor, CompressorDeleter> c(
      libdeflate_alloc_compressor(kDeflateLevel));
  return c.get();
}
libdeflate_decompressor* Decompressor() {
  thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> d(
      libdeflate_alloc_decompressor());
  return d.get();
}

void PutLE32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
uint32_t GetLE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Seconds since 1970-01-01 00:00 with both ends read as local time.
int64_t LocalSecondsNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return static_cast<int64_t>(now) + local.tm_gmtoff;
}

// Sparse positions: all of 1..n-1 for short blocks, else 1 and then p + p/skip + 1.
template <class Step>
void ForEachSparsePosition(size_t n, size_t skip, Step step) {
  if (n < 2 * skip) {
    for (size_t p = 1; p < n; ++p) step(p);
    return;
  }
  for (size_t p = 1; p < n; p += p / skip + 1) step(p);
}

bool Fail(const char* why) {
  util::KLogger::Log(std::string("Decompress failed: ") + why);
  return false;
}

// Reads the member header; on success `pos` is the start of the deflate stream.
bool ReadHeader(std::span<const uint8_t> b, size_t& pos) {
  if (b.size() < 18 || b[0] != 0x1F || b[1] != 0x8B) return Fail("not gzip data");
  if (b[2] != 8) return Fail("unknown compression method");
  const uint8_t flags = b[3];
  if (flags & 0xE0) return Fail("reserved header flags set");
  pos = 10;
  if (flags & kFlagExtra) {
    if (b.size() - pos < 2) return Fail("truncated header");
    const size_t xlen = b[pos] | (b[pos + 1] << 8);
    pos += 2;
    if (b.size() - pos < xlen) return Fail("truncated header");
    pos += xlen;
  }
  for (uint8_t flag : {kFlagName, kFlagComment}) {
    if (!(flags & flag)) continue;
    while (pos < b.size() && b[pos] != 0) ++pos;
    if (pos >= b.size()) return Fail("truncated header");
    ++pos;
  }
  if (flags & kFlagHcrc) {
    if (b.size() - pos < 2) return Fail("truncated header");
    const uint32_t crc = CRC32::Update(0, b.first(pos));
    if ((crc & 0xFFFF) != static_cast<uint32_t>(b[pos] | (b[pos + 1] << 8))) {
      return Fail("header checksum mismatch");
    }
    pos += 2;
  }
  (void)kFlagText;  // a hint only
  if (b.size() - pos < 8) return Fail("truncated member");
  return true;
}

}  // namespace

std::span<uint8_t> Encryption::Encrypt(std::span<uint8_t> bytes) {
  if (bytes.size() >= 2) detail::ScrambleWhole(bytes.data(), bytes.size());
  return bytes;
}

std::span<uint8_t> Encryption::Decrypt(std::span<uint8_t> bytes) {
  if (bytes.size() >= 2) detail::UnscrambleWhole(bytes.data(), bytes.size());
  return bytes;
}

std::span<uint8_t> Encryption::Encrypt(std::span<uint8_t> bytes, int32_t skip) {
  if (skip <= 0 || bytes.size() < 2) return bytes;
  uint8_t* d = bytes.data();
  d[0] = static_cast<uint8_t>(~d[0]);
  uint8_t prev = d[0];
  ForEachSparsePosition(bytes.size(), static_cast<size_t>(skip), [&](size_t p) {
    d[p] = static_cast<uint8_t>(~(d[p] ^ prev));
    prev = d[p];
  });
  return bytes;
}

std::span<uint8_t> Encryption::Decrypt(std::span<uint8_t> bytes, int32_t skip) {
  if (skip <= 0 || bytes.size() < 2) return bytes;
  uint8_t* e = bytes.data();
  uint8_t prev = e[0];
  e[0] = static_cast<uint8_t>(~e[0]);
  ForEachSparsePosition(bytes.size(), static_cast<size_t>(skip), [&](size_t p) {
    const uint8_t scrambled = e[p];
    e[p] = static_cast<uint8_t>(~(scrambled ^ prev));
    prev = scrambled;
  });
  return bytes;
}

std::string Encryption::DecryptStr(std::span<uint8_t> bytes) {
  if (bytes.empty()) return {};
  Decrypt(bytes);
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::vector<uint8_t> Encryption::Compress(std::span<const uint8_t> bytes, int32_t encrypt,
                                          int64_t timestamp) {
  if (bytes.empty()) return {};
  libdeflate_compressor* compressor = Compressor();
  if (!compressor) {
    util::KLogger::Log("Compress failed: out of memory");
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }
  const size_t bound = libdeflate_deflate_compress_bound(compressor, bytes.size());
  std::vector<uint8_t> out(10 + bound + 8);
  const int64_t mtime = timestamp > 0 ? timestamp : LocalSecondsNow();
  out[0] = 0x1F;
  out[1] = 0x8B;
  out[2] = 8;     // deflate
  out[3] = 0;     // no flags
  PutLE32(&out[4], static_cast<uint32_t>(mtime));
  out[8] = 0;     // XFL
  out[9] = 0xFF;  // OS unknown
  const size_t packed = libdeflate_deflate_compress(compressor, bytes.data(), bytes.size(), &out[10], bound);
  if (packed == 0) {
    util::KLogger::Log("Compress failed: deflate output did not fit");
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }
  uint8_t* trailer = &out[10 + packed];
  PutLE32(trailer, CRC32::Update(0, bytes));
  PutLE32(trailer + 4, static_cast<uint32_t>(bytes.size()));
  out.resize(10 + packed + 8);
  if (encrypt >= 1) Encrypt(out, encrypt);
  return out;
}

std::vector<uint8_t> Encryption::Compress(std::string_view text, int32_t encrypt, int64_t timestamp) {
  return Compress(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), encrypt,
                  timestamp);
}

namespace {

// Unscrambles, then inflates the member into `out` (a byte vector or a string), sized
// once from the stored length; false (logged) for anything that is not a sound member.
template <class Out>
bool DecompressInto(std::span<uint8_t> bytes, int32_t decrypt, Out& out) {
  if (decrypt >= 1) Encryption::Decrypt(bytes, decrypt);
  size_t pos = 0;
  if (!ReadHeader(bytes, pos)) return false;
  const uint8_t* trailer = bytes.data() + bytes.size() - 8;
  const uint32_t crc = GetLE32(trailer);
  const uint32_t size = GetLE32(trailer + 4);
  const size_t streamLength = bytes.size() - 8 - pos;
  if (size > streamLength * kMaxInflateRatio + kMaxInflateRatio) return Fail("stored length does not fit the data");
  libdeflate_decompressor* decompressor = Decompressor();
  if (!decompressor) return Fail("out of memory");
  out.resize(std::max<size_t>(size, 1));  // never a null buffer
  uint8_t* data = reinterpret_cast<uint8_t*>(out.data());
  size_t usedIn = 0, usedOut = 0;
  const libdeflate_result r = libdeflate_deflate_decompress_ex(decompressor, bytes.data() + pos, streamLength, data,
                                                               size, &usedIn, &usedOut);
  if (r == LIBDEFLATE_INSUFFICIENT_SPACE) return Fail("data longer than the stored length");
  if (r != LIBDEFLATE_SUCCESS) return Fail("damaged deflate data");
  if (usedOut != size) return Fail("length mismatch");
  if (usedIn != streamLength) return Fail("data after the member");
  out.resize(size);
  if (CRC32::Update(0, std::span<const uint8_t>(data, size)) != crc) return Fail("CRC-32 mismatch");
  return true;
}

}  // namespace

std::optional<std::vector<uint8_t>> Encryption::Decompress(std::span<uint8_t> bytes, int32_t decrypt) {
  std::vector<uint8_t> out;
  if (bytes.empty()) return out;
  if (!DecompressInto(bytes, decrypt, out)) return std::nullopt;
  return out;
}

std::optional<std::string> Encryption::DecompressText(std::span<uint8_t> bytes, int32_t decrypt) {
  std::string out;
  if (bytes.empty()) return out;
  if (!DecompressInto(bytes, decrypt, out)) return std::nullopt;
  return out;
}

std::string Encryption::DecompressStr(std::span<uint8_t> bytes, int32_t decrypt) {
  std::optional<std::string> out = DecompressText(bytes, decrypt);
  return out ? std::move(*out) : std::string();
}

}  // namespace zorv::security
