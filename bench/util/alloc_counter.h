// bench/util/alloc_counter.h
#pragma once
// The allocation counter of tests/support (include it in exactly one source file of
// a benchmark binary) and the row counter that reports it.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "tests/support/alloc_counter.h"

namespace orlith::bench {
// Allocations since `before` (orlith::test::Allocations()), per iteration, as the
// row's "allocs" counter.
inline void ReportAllocations(benchmark::State& state, int64_t before) {
  const int64_t n = orlith::test::Allocations() - before;
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kAvgIterations);
}

// Runs `frame` once per iteration and reports the allocations made inside it, per
// frame, as "allocs/frame" (what the benchmark does around the frames is not counted).
template <class Frame>
void RunFramesCountingAllocations(benchmark::State& state, Frame&& frame) {
  int64_t allocations = 0;
  for (auto _ : state) {
    const int64_t before = orlith::test::Allocations();
    frame();
    allocations += orlith::test::Allocations() - before;
  }
  state.counters["allocs/frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
}  // namespace orlith::bench
