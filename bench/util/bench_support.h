// bench/util/bench_support.h
#pragma once
// Registration with a "min" statistic: on a shared machine the fastest repetition is
// the most faithful measure of the code (run with --benchmark_repetitions=N).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#define UTIL_BENCHMARK(fn)                                                                       \
  BENCHMARK(fn)->ComputeStatistics("min", [](const std::vector<double>& v) {                     \
    return *std::min_element(v.begin(), v.end());                                               \
  })
