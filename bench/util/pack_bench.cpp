// Packing a 256 KB script text (gzip member, then the skip-16 scramble) and unpacking
// it, beside zlib's gzip at its default level; and the raw deflate of the two
// libraries on the same text, which chose the one the wrapper uses.
#include <benchmark/benchmark.h>

#include "bench/util/bench_support.h"
#include <libdeflate.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "util/security/encryption.h"

namespace {

// Builds the same text every time from a small hand-written generator, then cuts it to exactly n
// bytes, possibly in the middle of a line.
std::vector<uint8_t> ScriptText(size_t n) {
  // Lua-like text with the repetition of real scripts: names, calls, tables.
  const char* lines[] = {
      "local UIManager = require(\"ui.manager\")\n",
      "function Win:OnOpen(param)\n  self.title.text = L.Get(\"win_title_\" .. param.id)\nend\n",
      "for i = 1, #items do\n  local item = items[i]\n  if item.count > 0 then total = total + item.count end\nend\n",
      "self.mList:Refresh(#self.mData, function(go, index) self:InitItem(go, self.mData[index + 1]) end)\n",
      "Server.Send(\"hero.upgrade\", {heroId = hero.id, level = hero.level + 1}, function(ok, data) end)\n",
      "if not CS.NotNull(self.gameObject) then return end\n",
  };
  std::string s;
  unsigned x = 1;
  while (s.size() < n) {
    // Unsigned arithmetic wraps, which keeps the sequence well defined. From x = 1 the first value
    // is 1103527590.
    x = x * 1103515245 + 12345;
    // The choice uses the upper bits, because the low bits of such a generator repeat after short
    // cycles. For the first value, 1103527590 >> 16 is 16838, and 16838 % 6 is 2, so the text
    // opens with the "for" loop.
    s += lines[(x >> 16) % 6];
    // A changing number after each snippet keeps the text from being a pure repetition of six
    // strings; the first one is 27590.
    s += "-- " + std::to_string(x % 100000) + "\n";
  }
  s.resize(n);
  return {s.begin(), s.end()};
}

const std::vector<uint8_t> kScript = ScriptText(256 * 1024);

std::vector<uint8_t> ZlibGzip(const std::vector<uint8_t>& in) {
  z_stream z{};
  // Window bits of 31 mean 15 + 16: a 32 KB window, with a gzip header and trailer around the
  // data.
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
  // The single Z_FINISH call below must find room for the whole output, so the buffer is sized by
  // the worst case for this stream's settings. It therefore has to come after deflateInit2.
  std::vector<uint8_t> out(deflateBound(&z, in.size()) + 32);
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  // total_out is the real length of the member; the rest of the worst-case buffer is dropped.
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// The caller passes the unpacked length, as the output buffer never grows. A larger size would
// leave zeros at the end.
std::vector<uint8_t> ZlibGunzip(const std::vector<uint8_t>& in, size_t size) {
  z_stream z{};
  inflateInit2(&z, 31);
  std::vector<uint8_t> out(size);
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  inflate(&z, Z_FINISH);
  inflateEnd(&z);
  return out;
}

void BM_Pack_Ours(benchmark::State& state) {
  size_t size = 0;
  for (auto _ : state) {
    // The 16 must match the one given to Decompress in BM_Unpack_Ours.
    auto packed = zorv::security::Encryption::Compress(kScript, 16, 0);
    size = packed.size();
    benchmark::DoNotOptimize(packed.data());
  }
  // Reports the packed size beside the speed, so a faster row that compresses less shows up as
  // such.
  state.counters["out_bytes"] = static_cast<double>(size);
  // The rate counts unpacked bytes, here and in the unpacking rows, so all of them share one
  // scale.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kScript.size()));
}
void BM_Pack_ZlibGzip(benchmark::State& state) {
  size_t size = 0;
  for (auto _ : state) {
    auto packed = ZlibGzip(kScript);
    size = packed.size();
    benchmark::DoNotOptimize(packed.data());
  }
  state.counters["out_bytes"] = static_cast<double>(size);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kScript.size()));
}
UTIL_BENCHMARK(BM_Pack_Ours);
UTIL_BENCHMARK(BM_Pack_ZlibGzip);

void BM_Unpack_Ours(benchmark::State& state) {
  const auto packed = zorv::security::Encryption::Compress(kScript, 16, 0);
  for (auto _ : state) {
    // Decompress unscrambles the caller's bytes in place, so each round takes a fresh
    // copy (about 13 KB, counted against us).
    auto copy = packed;
    auto plain = zorv::security::Encryption::Decompress(copy, 16);
    benchmark::DoNotOptimize(plain->data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kScript.size()));
}
void BM_Unpack_ZlibGunzip(benchmark::State& state) {
  // Each unpacking row reads the output of its own packer, so the two compressed inputs are not
  // the same bytes.
  const auto packed = ZlibGzip(kScript);
  for (auto _ : state) {
    auto plain = ZlibGunzip(packed, kScript.size());
    benchmark::DoNotOptimize(plain.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kScript.size()));
}
UTIL_BENCHMARK(BM_Unpack_Ours);
UTIL_BENCHMARK(BM_Unpack_ZlibGunzip);

// The choice of deflater: both libraries' raw deflate at level 6 on the same text.
void BM_RawDeflate_Libdeflate(benchmark::State& state) {
  // One compressor serves all rounds, so its allocation is not timed. The zlib row below sets up
  // and ends its stream inside the loop, and that cost is part of its figure.
  libdeflate_compressor* c = libdeflate_alloc_compressor(6);
  // With room for the worst case, the call cannot run out of space, which it would signal by
  // returning 0.
  std::vector<uint8_t> out(libdeflate_deflate_compress_bound(c, kScript.size()));
  for (auto _ : state) benchmark::DoNotOptimize(libdeflate_deflate_compress(c, kScript.data(), kScript.size(), out.data(), out.size()));
  libdeflate_free_compressor(c);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kScript.size()));
}
void BM_RawDeflate_Zlib(benchmark::State& state) {
  // The repetitive script shrinks, so its own length plus 1024 bytes holds the output of one call.
  std::vector<uint8_t> out(kScript.size() + 1024);
  for (auto _ : state) {
    z_stream z{};
    // Negative window bits select raw deflate with a 32 KB window and no header, trailer or
    // checksum, the same format the libdeflate call writes.
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    z.next_in = const_cast<Bytef*>(kScript.data());
    z.avail_in = static_cast<uInt>(kScript.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    deflateEnd(&z);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kScript.size()));
}
UTIL_BENCHMARK(BM_RawDeflate_Libdeflate);
UTIL_BENCHMARK(BM_RawDeflate_Zlib);

}  // namespace
