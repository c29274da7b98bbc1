// Slicing-by-8: eight table lookups per 8 bytes, for processors without carry-less
// multiply and for the short pieces the folding kernels leave over.
#include <bit>
#include <cstring>

#include "util/security/detail/crc32_impl.h"

namespace zorv::security::detail {
namespace {

constexpr Crc32Tables MakeTables() {
  Crc32Tables s{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    s.t[0][i] = c;
  }
  for (int k = 1; k < 8; ++k) {
    for (uint32_t i = 0; i < 256; ++i) {
      const uint32_t prev = s.t[k - 1][i];
      s.t[k][i] = (prev >> 8) ^ s.t[0][prev & 0xFF];
    }
  }
  return s;
}

}  // namespace

constexpr Crc32Tables kCrc32Tables = MakeTables();

uint32_t Crc32Portable(uint32_t reg, const uint8_t* p, size_t n) {
  const auto& t = kCrc32Tables.t;
  if constexpr (std::endian::native == std::endian::little) {
    while (n >= 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      w ^= reg;
      reg = t[7][w & 0xFF] ^ t[6][(w >> 8) & 0xFF] ^ t[5][(w >> 16) & 0xFF] ^
            t[4][(w >> 24) & 0xFF] ^ t[3][(w >> 32) & 0xFF] ^ t[2][(w >> 40) & 0xFF] ^
            t[1][(w >> 48) & 0xFF] ^ t[0][w >> 56];
      p += 8;
      n -= 8;
    }
  }
  for (size_t i = 0; i < n; ++i) reg = t[0][(p[i] ^ reg) & 0xFF] ^ (reg >> 8);
  return reg;
}

Crc32Fn Crc32Kernel() {
  static const Crc32Fn kernel = [] {
#if defined(__x86_64__)
    if (CpuHasClmul256()) return &Crc32Clmul256;
    if (CpuHasClmul128()) return &Crc32Clmul128;
#endif
    return &Crc32Portable;
  }();
  return kernel;
}

}  // namespace zorv::security::detail
