// CRC-32, MD5 and the whole-form scramble, each beside its anchor on the same 1 MiB.
#include <benchmark/benchmark.h>

#include "bench/util/bench_support.h"
#include <libdeflate.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

#include "util/security/crc32.h"
#include "util/security/encryption.h"
#include "util/security/md5.h"

namespace {

// Each byte keeps the low 8 bits of one 32-bit draw. The standard fixes the output of mt19937, so
// a given seed yields the same bytes on every run and platform.
std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out(n);
  for (auto& b : out) b = static_cast<uint8_t>(rng());
  return out;
}

// Filled during static initialisation, before main starts the benchmarks, so its cost stays out of
// the timings. It is const because every row below reads it.
const std::vector<uint8_t> kInput = RandomBytes(1 << 20, 7);

void BM_Crc32_Ours(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(zorv::security::CRC32::Calc(kInput));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kInput.size()));
}
void BM_Crc32_Zlib(benchmark::State& state) {
  // Zero is zlib's starting value for a fresh checksum. The length parameter is a uInt, hence the
  // cast, and 1,048,576 bytes fit easily.
  for (auto _ : state) benchmark::DoNotOptimize(crc32(0, kInput.data(), static_cast<uInt>(kInput.size())));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kInput.size()));
}
void BM_Crc32_Libdeflate(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(libdeflate_crc32(0, kInput.data(), kInput.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kInput.size()));
}
UTIL_BENCHMARK(BM_Crc32_Ours);
UTIL_BENCHMARK(BM_Crc32_Zlib);
UTIL_BENCHMARK(BM_Crc32_Libdeflate);

void BM_Md5_Ours(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(zorv::security::MD5::Compute(kInput));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kInput.size()));
}
void BM_Md5_OpenSsl(benchmark::State& state) {
  unsigned char digest[16];
  unsigned int length = 0;
  for (auto _ : state) {
    // The one-shot call covers context set-up, hashing and finishing, so all three are in the
    // timing. MD5 yields 16 bytes, the size of the digest array.
    EVP_Digest(kInput.data(), kInput.size(), digest, &length, EVP_md5(), nullptr);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kInput.size()));
}
UTIL_BENCHMARK(BM_Md5_Ours);
UTIL_BENCHMARK(BM_Md5_OpenSsl);

// The scramble works in place; scrambling the same buffer over and over is as much
// work as scrambling fresh bytes.
void BM_ScrambleWhole_Ours(benchmark::State& state) {
  // The copy is made once, outside the timed loop. Working on kInput itself would change what the
  // other rows read.
  std::vector<uint8_t> buffer = kInput;
  for (auto _ : state) {
    zorv::security::Encryption::Encrypt(buffer);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buffer.size()));
}
void BM_UnscrambleWhole_Ours(benchmark::State& state) {
  // The buffer starts as plain random bytes, not as output of Encrypt, and each round works on
  // what the last one left. Only the time matters here; the resulting bytes mean nothing.
  std::vector<uint8_t> buffer = kInput;
  for (auto _ : state) {
    zorv::security::Encryption::Decrypt(buffer);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buffer.size()));
}
// The anchor is the bare cost of moving the bytes: it reads kInput and writes a second buffer,
// where the scramble reads and writes a single one.
void BM_ScrambleWhole_Memcpy(benchmark::State& state) {
  std::vector<uint8_t> buffer(kInput.size());
  for (auto _ : state) {
    std::memcpy(buffer.data(), kInput.data(), kInput.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buffer.size()));
}
UTIL_BENCHMARK(BM_ScrambleWhole_Ours);
UTIL_BENCHMARK(BM_UnscrambleWhole_Ours);
UTIL_BENCHMARK(BM_ScrambleWhole_Memcpy);

}  // namespace
