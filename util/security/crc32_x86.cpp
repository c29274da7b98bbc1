// CRC-32 by carry-less-multiply folding (x86-64). Each function carries its own target
// attributes, so the library builds and runs on any x86-64; Crc32Kernel() calls these
// only after checking the processor.
//
// Folding: a 128-bit chunk X = A*x^64 + B (A = its first 8 bytes, the higher terms in
// the reflected order) moved D bits forward is A*x^(D+64) + B*x^D, congruent mod P to
// clmul(A, x^(D+32) mod P) + clmul(B, x^(D-32) mod P), shifted into place by the
// 33-bit form of the constants. The last folded chunk then goes through the table
// kernel with a zero register, which replaces the usual Barrett reduction.
#if defined(__x86_64__)

#include <immintrin.h>

#include <array>

#include "util/security/detail/crc32_impl.h"

namespace zorv::security::detail {
namespace {

// x^n mod P (P = 0x104C11DB7), in the plain bit order.
constexpr uint32_t XPowMod(uint32_t n) {
  uint64_t r = 1;
  for (uint32_t i = 0; i < n; ++i) {
    r <<= 1;
    if (r & (1ULL << 32)) r ^= 0x104C11DB7ULL;
  }
  return static_cast<uint32_t>(r);
}

constexpr uint64_t Reflect32Shift1(uint32_t v) {
  uint32_t r = 0;
  for (int i = 0; i < 32; ++i) {
    if (v & (1u << i)) r |= 1u << (31 - i);
  }
  return static_cast<uint64_t>(r) << 1;
}

struct FoldConstant {
  uint64_t lo, hi;  // for the first and the second 8 bytes of a chunk
};
constexpr FoldConstant Fold(uint32_t bits) {
  return {Reflect32Shift1(XPowMod(bits + 32)), Reflect32Shift1(XPowMod(bits - 32))};
}

// Distances in 128-bit chunks: 1..7 for the final reductions, 4 for the 128-bit main
// loop, 8 for the 256-bit main loop (four 32-byte accumulators).
constexpr std::array<FoldConstant, 9> kFold = {FoldConstant{0, 0}, Fold(128), Fold(256), Fold(384),
                                               Fold(512), Fold(640), Fold(768), Fold(896), Fold(1024)};

__attribute__((target("pclmul,sse4.1"))) inline __m128i Const128(const FoldConstant& k) {
  return _mm_set_epi64x(static_cast<long long>(k.hi), static_cast<long long>(k.lo));
}

__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold128(__m128i x, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

__attribute__((target("pclmul,sse4.1"))) uint32_t Finish(__m128i x, const uint8_t* p, size_t n) {
  alignas(16) uint8_t last[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(last), x);
  const uint32_t reg = Crc32Portable(0, last, 16);
  return Crc32Portable(reg, p, n);
}

// Folds the remaining whole chunks into x, then finishes.
__attribute__((target("pclmul,sse4.1"))) uint32_t Tail128(__m128i x, const uint8_t* p, size_t n) {
  const __m128i k1 = Const128(kFold[1]);
  while (n >= 16) {
    x = _mm_xor_si128(Fold128(x, k1), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    p += 16;
    n -= 16;
  }
  return Finish(x, p, n);
}

#define CLMUL256 __attribute__((target("pclmul,sse4.1,avx2,vpclmulqdq")))

__attribute__((target("pclmul,sse4.1"))) inline __m128i load(const uint8_t* q) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
}
CLMUL256 inline __m256i load256(const uint8_t* q) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
}
CLMUL256 inline __m256i fold(__m256i x, __m256i k) {
  return _mm256_xor_si256(_mm256_clmulepi64_epi128(x, k, 0x00), _mm256_clmulepi64_epi128(x, k, 0x11));
}

}  // namespace

bool CpuHasClmul128() { return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1"); }

bool CpuHasClmul256() {
  return CpuHasClmul128() && __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx2");
}

__attribute__((target("pclmul,sse4.1"))) uint32_t Crc32Clmul128(uint32_t reg, const uint8_t* p,
                                                                size_t n) {
  if (n < 64) return Crc32Portable(reg, p, n);
  __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(reg)));
  __m128i x1 = load(p + 16), x2 = load(p + 32), x3 = load(p + 48);
  p += 64;
  n -= 64;
  const __m128i k4 = Const128(kFold[4]);
  while (n >= 64) {
    x0 = _mm_xor_si128(Fold128(x0, k4), load(p));
    x1 = _mm_xor_si128(Fold128(x1, k4), load(p + 16));
    x2 = _mm_xor_si128(Fold128(x2, k4), load(p + 32));
    x3 = _mm_xor_si128(Fold128(x3, k4), load(p + 48));
    p += 64;
    n -= 64;
  }
  __m128i x = _mm_xor_si128(_mm_xor_si128(Fold128(x0, Const128(kFold[3])), Fold128(x1, Const128(kFold[2]))),
                            _mm_xor_si128(Fold128(x2, Const128(kFold[1])), x3));
  return Tail128(x, p, n);
}

CLMUL256 uint32_t Crc32Clmul256(uint32_t reg, const uint8_t* p, size_t n) {
  if (n < 256) return Crc32Clmul128(reg, p, n);
  __m256i x0 = _mm256_xor_si256(load256(p), _mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<int>(reg))));
  __m256i x1 = load256(p + 32), x2 = load256(p + 64), x3 = load256(p + 96);
  p += 128;
  n -= 128;
  const __m256i k8 = _mm256_broadcastsi128_si256(Const128(kFold[8]));
  while (n >= 128) {
    x0 = _mm256_xor_si256(fold(x0, k8), load256(p));
    x1 = _mm256_xor_si256(fold(x1, k8), load256(p + 32));
    x2 = _mm256_xor_si256(fold(x2, k8), load256(p + 64));
    x3 = _mm256_xor_si256(fold(x3, k8), load256(p + 96));
    p += 128;
    n -= 128;
  }
  // Eight chunks in message order; each moves to the position of the last one.
  const __m128i chunks[8] = {_mm256_castsi256_si128(x0), _mm256_extracti128_si256(x0, 1),
                             _mm256_castsi256_si128(x1), _mm256_extracti128_si256(x1, 1),
                             _mm256_castsi256_si128(x2), _mm256_extracti128_si256(x2, 1),
                             _mm256_castsi256_si128(x3), _mm256_extracti128_si256(x3, 1)};
  __m128i x = chunks[7];
  for (int c = 0; c < 7; ++c) x = _mm_xor_si128(x, Fold128(chunks[c], Const128(kFold[7 - c])));
  return Tail128(x, p, n);
}

}  // namespace zorv::security::detail

#endif  // __x86_64__
