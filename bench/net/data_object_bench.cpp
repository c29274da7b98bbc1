// Binary encode and decode of a typical server reply (20 keys, a nested array of
// objects) against the anchor, RapidJSON writing and parsing the same content as plain
// JSON from and into its own document. Bytes per second count each side's own form;
// items per second count replies, which is the fair comparison of the two. Our side of
// each pair reports "speedup": the anchor's time per reply, as it last ran, over ours
// (above 1 is faster than the anchor). On a shared machine run
//   --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
// and read the median speedup or the ratio of the "min" times;
// bench/net/count_instructions.sh gives the ratio in instruction counts, the stable figure.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/net/data_codec.h"
#include "rapidjson/document.h"
#include "rapidjson/stringbuffer.h"
#include "rapidjson/writer.h"

namespace {

constexpr int kItems = 8;

net::DataObjectPtr Reply() {
  auto o = net::DataObject::Make();
  o->PutInt("tid", 1234);
  o->PutInt("ret", 0);
  o->PutUtfString("func", "city.upgrade");
  o->PutLong("uid", 900000000123);
  o->PutUtfString("name", "Northern Keep");
  o->PutInt("level", 17);
  o->PutInt("gold", 1520340);
  o->PutInt("food", 880211);
  o->PutInt("wood", 671002);
  o->PutInt("stone", 330987);
  o->PutDouble("speed", 1.25);
  o->PutBool("vip", true);
  o->PutLong("ts", 1735550000000);
  o->PutUtfString("guild", "Red Banners");
  o->PutInt("power", 4412330);
  o->PutIntArray("queue", {101, 205, 330});
  o->PutUtfString("msg", "upgrade started");
  o->PutInt("x", 412);
  o->PutInt("y", 887);
  auto items = net::DataArray::Make();
  for (int i = 0; i < kItems; ++i) {
    auto item = net::DataObject::Make();
    item->PutInt("id", 5000 + i);
    item->PutUtfString("kind", "troop.archer");
    item->PutInt("count", 120 * (i + 1));
    item->PutBool("locked", i % 2 == 0);
    items->AddDataObject(item);
  }
  o->PutDataArray("items", items);
  return o;
}

// The same content as a RapidJSON document.
void FillDocument(rapidjson::Document& d) {
  auto& a = d.GetAllocator();
  d.SetObject();
  d.AddMember("tid", 1234, a);
  d.AddMember("ret", 0, a);
  d.AddMember("func", "city.upgrade", a);
  d.AddMember("uid", int64_t{900000000123}, a);
  d.AddMember("name", "Northern Keep", a);
  d.AddMember("level", 17, a);
  d.AddMember("gold", 1520340, a);
  d.AddMember("food", 880211, a);
  d.AddMember("wood", 671002, a);
  d.AddMember("stone", 330987, a);
  d.AddMember("speed", 1.25, a);
  d.AddMember("vip", true, a);
  d.AddMember("ts", int64_t{1735550000000}, a);
  d.AddMember("guild", "Red Banners", a);
  d.AddMember("power", 4412330, a);
  rapidjson::Value queue(rapidjson::kArrayType);
  for (int v : {101, 205, 330}) queue.PushBack(v, a);
  d.AddMember("queue", queue, a);
  d.AddMember("msg", "upgrade started", a);
  d.AddMember("x", 412, a);
  d.AddMember("y", 887, a);
  rapidjson::Value items(rapidjson::kArrayType);
  for (int i = 0; i < kItems; ++i) {
    rapidjson::Value item(rapidjson::kObjectType);
    item.AddMember("id", 5000 + i, a);
    item.AddMember("kind", "troop.archer", a);
    item.AddMember("count", 120 * (i + 1), a);
    item.AddMember("locked", i % 2 == 0, a);
    items.PushBack(item, a);
  }
  d.AddMember("items", items, a);
}

std::string JsonText() {
  rapidjson::Document d;
  FillDocument(d);
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  d.Accept(writer);
  return buffer.GetString();
}

std::vector<uint8_t> BinaryForm() {
  std::vector<uint8_t> bytes;
  (void)net::EncodeBinary(*Reply(), bytes);
  return bytes;
}

using Clock = std::chrono::steady_clock;

// Nanoseconds per reply of each pair's anchor, as it ran last (with
// --benchmark_enable_random_interleaving the pairs' runs mix).
double gEncodeAnchorNs = 0;
double gDecodeAnchorNs = 0;

double NsPerIteration(const benchmark::State& state, Clock::time_point start) {
  const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  return state.iterations() > 0 ? ns / static_cast<double>(state.iterations()) : 0;
}

void Count(benchmark::State& state, size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["form_bytes"] = static_cast<double>(bytes);
}

void Anchor(benchmark::State& state, Clock::time_point start, size_t bytes, double& anchorNs) {
  anchorNs = NsPerIteration(state, start);
  Count(state, bytes);
}

void Ours(benchmark::State& state, Clock::time_point start, size_t bytes, double anchorNs) {
  const double ns = NsPerIteration(state, start);
  if (anchorNs > 0 && ns > 0) state.counters["speedup"] = anchorNs / ns;
  Count(state, bytes);
}

void BM_Encode_Ours(benchmark::State& state) {
  auto reply = Reply();
  std::vector<uint8_t> out;
  const auto start = Clock::now();
  for (auto _ : state) {
    out.clear();
    benchmark::DoNotOptimize(net::EncodeBinary(*reply, out));
    benchmark::DoNotOptimize(out.data());
  }
  Ours(state, start, out.size(), gEncodeAnchorNs);
}

void BM_Encode_RapidJson(benchmark::State& state) {
  rapidjson::Document d;
  FillDocument(d);
  rapidjson::StringBuffer buffer;
  const auto start = Clock::now();
  for (auto _ : state) {
    buffer.Clear();
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    d.Accept(writer);
    benchmark::DoNotOptimize(buffer.GetString());
  }
  Anchor(state, start, buffer.GetSize(), gEncodeAnchorNs);
}

void BM_Decode_Ours(benchmark::State& state) {
  const std::vector<uint8_t> bytes = BinaryForm();
  const auto start = Clock::now();
  for (auto _ : state) {
    net::DecodeResult r = net::DecodeBinary(bytes);
    benchmark::DoNotOptimize(r.object.get());
  }
  Ours(state, start, bytes.size(), gDecodeAnchorNs);
}

void BM_Decode_RapidJson(benchmark::State& state) {
  const std::string text = JsonText();
  const auto start = Clock::now();
  for (auto _ : state) {
    rapidjson::Document d;
    d.Parse(text.data(), text.size());
    benchmark::DoNotOptimize(d.IsObject());
  }
  Anchor(state, start, text.size(), gDecodeAnchorNs);
}

// With --benchmark_repetitions=N, "min" is the fastest repetition: on a shared machine
// the most faithful measure of the code.
double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

BENCHMARK(BM_Encode_RapidJson)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_Encode_Ours)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_Decode_RapidJson)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_Decode_Ours)->ComputeStatistics("min", Fastest);

}  // namespace
