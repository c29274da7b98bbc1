// Reading a 1 MB asset-server list into the tree and writing it back, beside
// RapidJSON's DOM reader and writer on the same text.
#include <benchmark/benchmark.h>

#include "bench/util/bench_support.h"
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <random>
#include <string>

#include "util/json/json_table.h"

namespace {

// An array of asset records as the server sends them.
std::string AssetList(size_t bytes) {
  // The fixed seed gives the same text on each run of a binary, so repetitions can be compared.
  std::mt19937 rng(5);
  const char* prefixes[] = {"tex_", "dat_", "mat_", "ef_", "atlas_", "anim_", "bgm_", "bg_", "map_"};
  std::string s = "[";
  // The size is tested before a record is added, so the text ends up at or just past the requested
  // length, by less than one record.
  for (int i = 0; s.size() < bytes; ++i) {
    // Eight hex digits and the terminating null; %08X pads small values, so 0x1A2B becomes
    // 00001A2B.
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08X", static_cast<unsigned>(rng()));
    // The running index keeps the names unique. About one record in four has "hd" as its sub, the
    // others an empty string.
    s += "{\"name\":\"" + std::string(prefixes[rng() % 9]) + "asset_" + std::to_string(i) + "\",\"sub\":\"" +
         (rng() % 4 == 0 ? "hd" : "") + "\",\"ver\":" + std::to_string(rng() % 500) + ",\"crc\":\"" + crc +
         "\",\"size\":" + std::to_string(rng() % 4000000) + ",\"tag\":" + std::to_string(rng() % 16) +
         ",\"mark\":" + std::to_string(rng() % 8) + "},";
  }
  // Turns the comma after the last record into the closing bracket. This needs at least one
  // record, so bytes must be above 1; otherwise the opening bracket would be overwritten.
  s.back() = ']';
  return s;
}

const std::string kText = AssetList(1 << 20);

void BM_JsonRead_Ours(benchmark::State& state) {
  for (auto _ : state) {
    // The table lives for one round, so freeing the tree is timed along with building it, as it is
    // for the RapidJSON document.
    zorv::json::JsonTable t(kText);
    benchmark::DoNotOptimize(t.ArrayCount());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kText.size()));
}
void BM_JsonRead_RapidJson(benchmark::State& state) {
  for (auto _ : state) {
    rapidjson::Document d;
    // This overload copies strings into the document instead of parsing in place, so kText stays
    // intact for the next round.
    d.Parse(kText.data(), kText.size());
    benchmark::DoNotOptimize(d.Size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kText.size()));
}
UTIL_BENCHMARK(BM_JsonRead_Ours);
UTIL_BENCHMARK(BM_JsonRead_RapidJson);

void BM_JsonWrite_Ours(benchmark::State& state) {
  // Parsed once outside the loop, so only writing is timed. The output string is new each round,
  // which puts its growth in the measurement.
  const zorv::json::JsonTable t(kText);
  for (auto _ : state) {
    std::string out;
    t.ToJson(out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kText.size()));
}
void BM_JsonWrite_RapidJson(benchmark::State& state) {
  rapidjson::Document d;
  d.Parse(kText.data(), kText.size());
  for (auto _ : state) {
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> writer(out);
    // Accept walks the tree and sends each value to the writer as an event. The rate is again
    // based on the length of kText, not of the output.
    d.Accept(writer);
    benchmark::DoNotOptimize(out.GetString());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kText.size()));
}
UTIL_BENCHMARK(BM_JsonWrite_Ours);
UTIL_BENCHMARK(BM_JsonWrite_RapidJson);

}  // namespace
