// Whole-form scrambling. o[i] = ~d[i] ^ o[i-1] makes every output byte but the last the
// XOR of all inverted input bytes up to it: a prefix XOR, which runs a word (or a
// 32-byte vector) at a time with one XOR of carry between steps. Unscrambling has no
// chain at all: d[i] = ~(e[i] ^ e[i-1]), done from the end so each step still sees
// the scrambled left neighbour.
#include <cstring>

#include "util/security/detail/scramble.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace zorv::security::detail {
namespace {

constexpr uint64_t kOnes = 0x0101010101010101ULL;

// Scrambles p[0, n) as part of a run whose previous output byte is `prev` (0 before
// the first byte, so o[0] = ~d[0]); returns the last output byte.
uint8_t PrefixPortable(uint8_t* p, size_t n, uint8_t prev) {
  uint64_t carry = kOnes * prev;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    w = ~w;
    w ^= w << 8;
    w ^= w << 16;
    w ^= w << 32;
    const uint64_t out = w ^ carry;
    carry ^= (w >> 56) * kOnes;
    std::memcpy(p + i, &out, 8);
  }
  uint8_t last = static_cast<uint8_t>(carry);
  for (; i < n; ++i) {
    last = static_cast<uint8_t>(~p[i] ^ last);
    p[i] = last;
  }
  return last;
}

constexpr uint8_t kStart = 0x00;

#if defined(__x86_64__)
__attribute__((target("avx2"))) uint8_t PrefixAvx2(uint8_t* p, size_t n, uint8_t prev) {
  const __m256i ones = _mm256_set1_epi8(-1);
  const __m256i byte15 = _mm256_set1_epi8(15);
  __m256i carry = _mm256_set1_epi8(static_cast<char>(prev));
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    __m256i v = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)), ones);
    v = _mm256_xor_si256(v, _mm256_slli_si256(v, 1));
    v = _mm256_xor_si256(v, _mm256_slli_si256(v, 2));
    v = _mm256_xor_si256(v, _mm256_slli_si256(v, 4));
    v = _mm256_xor_si256(v, _mm256_slli_si256(v, 8));
    // Each 16-byte lane now holds its own prefix; carry the low lane into the high one.
    const __m256i lastOfLane = _mm256_shuffle_epi8(v, byte15);
    v = _mm256_xor_si256(v, _mm256_permute2x128_si256(lastOfLane, lastOfLane, 0x08));
    const __m256i out = _mm256_xor_si256(v, carry);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), out);
    const __m256i total = _mm256_shuffle_epi8(v, byte15);
    carry = _mm256_xor_si256(carry, _mm256_permute2x128_si256(total, total, 0x11));
  }
  const auto last = static_cast<uint8_t>(_mm256_extract_epi8(carry, 0));
  return PrefixPortable(p + i, n - i, last);
}

__attribute__((target("avx2"))) void UnscrambleAvx2(uint8_t* p, size_t n) {
  // Bytes 1 .. n-2 take ~(e[i] ^ e[i-1]), from the end down.
  const __m256i ones = _mm256_set1_epi8(-1);
  size_t end = n - 1;  // one past the last byte done here
  while (end >= 33) {
    const size_t i = end - 32;
    const __m256i cur = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const __m256i left = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i - 1));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i),
                        _mm256_xor_si256(_mm256_xor_si256(cur, left), ones));
    end = i;
  }
  for (size_t i = end; i-- > 1;) p[i] = static_cast<uint8_t>(~(p[i] ^ p[i - 1]));
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

}  // namespace

void ScrambleWholePortable(uint8_t* p, size_t n) {
  const uint8_t lastPlain = p[n - 1];
  const uint8_t prev = PrefixPortable(p, n - 1, kStart);
  p[n - 1] = lastPlain ^ prev;
}

void UnscrambleWholePortable(uint8_t* p, size_t n) {
  p[n - 1] = p[n - 1] ^ p[n - 2];
  size_t i = n - 2;
  for (; i >= 8; i -= 8) {
    // p[i-7 .. i] from p[i-8 .. i-1]; both still scrambled.
    uint64_t cur, left;
    std::memcpy(&cur, p + i - 7, 8);
    std::memcpy(&left, p + i - 8, 8);
    const uint64_t out = ~(cur ^ left);
    std::memcpy(p + i - 7, &out, 8);
  }
  for (; i >= 1; --i) p[i] = static_cast<uint8_t>(~(p[i] ^ p[i - 1]));
  p[0] = static_cast<uint8_t>(~p[0]);
}

void ScrambleWhole(uint8_t* p, size_t n) {
#if defined(__x86_64__)
  if (HasAvx2()) {
    const uint8_t lastPlain = p[n - 1];
    const uint8_t prev = PrefixAvx2(p, n - 1, kStart);
    p[n - 1] = lastPlain ^ prev;
    return;
  }
#endif
  ScrambleWholePortable(p, n);
}

void UnscrambleWhole(uint8_t* p, size_t n) {
#if defined(__x86_64__)
  if (HasAvx2()) {
    p[n - 1] = p[n - 1] ^ p[n - 2];
    if (n >= 3) UnscrambleAvx2(p, n);
    p[0] = static_cast<uint8_t>(~p[0]);
    return;
  }
#endif
  UnscrambleWholePortable(p, n);
}

}  // namespace zorv::security::detail
