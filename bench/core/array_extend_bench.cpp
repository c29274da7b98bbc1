// OffsetIndex (block exchange) of 1,000,000 ints against the anchor std::rotate, by
// the same offsets. Report: ours / anchor at each offset.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "core/array_extend.h"

namespace orlith {
namespace {

constexpr int kCount = 1'000'000;

std::vector<int> Ints() {
  std::vector<int> v(kCount);
  std::iota(v.begin(), v.end(), 0);
  return v;
}

void BM_OffsetIndex_Ours(benchmark::State& state) {
  std::vector<int> v = Ints();
  const int64_t offset = state.range(0);
  for (auto _ : state) {
    ArrayExtend::OffsetIndex(&v, offset);
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_OffsetIndex_StdRotate(benchmark::State& state) {
  std::vector<int> v = Ints();
  const int64_t k = state.range(0) % kCount;
  for (auto _ : state) {
    std::rotate(v.begin(), v.begin() + (kCount - k), v.end());
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

BENCHMARK(BM_OffsetIndex_Ours)->Arg(1)->Arg(333'333)->Arg(500'000);
BENCHMARK(BM_OffsetIndex_StdRotate)->Arg(1)->Arg(333'333)->Arg(500'000);

}  // namespace
}  // namespace orlith
