// Wrap views of both faces (the tests' step geometry, a pool of 14, a labelling
// holder), one frame per iteration:
//   Scroll/<items>   the content moves down one row a frame (a wrap and one re-fill)
//   Remove0/<items>  Remove(0) then an append past the window, so the count holds
//   Fling            a frame of a glide written as a velocity (inertia, a wrap, a
//                    re-fill), against PlainLoop: the same visible items' positions
//                    written by a bare loop, with the frame's fixed cost (an empty
//                    Player step) added
// The per-frame cost should not grow with the item count (1,000 against 100,000).
// Instruction counts: bench/widgets/count_instructions.sh (it fixes the iteration
// count through WRAP_BENCH_ITERATIONS).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include "tests/widgets/layout/wrap_rig.h"

namespace orlith::test {
namespace {

std::unique_ptr<WrapRig> Settled(Face face, int32_t items) {
  auto w = std::make_unique<WrapRig>(face, items, 14);
  w->Settle();
  return w;
}

// Moves the content's top one row further each call, wrapping at the end.
void ScrollOneRow(WrapRig& w, int& row) {
  const int rows = w.view().realCount() - 3;
  row = (row + 1) % rows;
  const float length = w.view().realCount() * StepGeometry::kCell;
  w.scroll().ScrollTo(std::numeric_limits<float>::quiet_NaN(), -(length - 100) + row * StepGeometry::kCell, 0);
}

void BM_Scroll(benchmark::State& state, Face face) {
  auto w = Settled(face, static_cast<int32_t>(state.range(0)));
  int row = 0;
  for (auto _ : state) {
    ScrollOneRow(*w, row);
    w->Frame();
  }
  state.counters["fills/frame"] =
      benchmark::Counter(static_cast<double>(w->holder.fills), benchmark::Counter::kAvgIterations);
}

void BM_Remove0(benchmark::State& state, Face face) {
  auto w = Settled(face, static_cast<int32_t>(state.range(0)));
  // The view alone: the holder's own list would cost a shift of every id.
  for (auto _ : state) {
    w->view().Remove(0);
    w->view().Insert(w->view().realCount());
    w->Frame();
  }
}

void BM_Fling(benchmark::State& state, Face face) {
  auto w = Settled(face, 100000);
  w->scroll().inertia = true;
  w->scroll().decelerationRate = 1;  // a steady glide: one row and one re-fill a frame
  for (auto _ : state) {
    w->scroll().velocity = {0, StepGeometry::kCell * 60};
    w->Frame();
  }
}

// The anchor: an empty frame plus the 14 visible items' positions written by hand.
void BM_PlainLoop(benchmark::State& state) {
  auto w = Settled(Face::Widget, 100000);
  std::vector<engine::Transform*> items;
  for (const auto& [index, item] : w->view().items()) items.push_back(item->transform());
  w->component().set_enabled(false);
  dynamic_cast<engine::Behaviour&>(w->scroll()).set_enabled(false);
  float shift = 0;
  for (auto _ : state) {
    shift += 1;
    for (size_t i = 0; i < items.size(); ++i) {
      items[i]->set_localPosition({50, shift - (static_cast<float>(i) + 0.5f) * StepGeometry::kCell, 0});
    }
    w->Frame();
  }
}

// A fixed iteration count when asked for (instruction counting), else the default.
void Configure(benchmark::internal::Benchmark* b) {
  if (const char* n = std::getenv("WRAP_BENCH_ITERATIONS")) b->Iterations(std::atoll(n));
}

BENCHMARK_CAPTURE(BM_Scroll, Canvas, Face::Canvas)->Arg(1000)->Arg(100000)->Apply(Configure);
BENCHMARK_CAPTURE(BM_Scroll, Widget, Face::Widget)->Arg(1000)->Arg(100000)->Apply(Configure);
BENCHMARK_CAPTURE(BM_Remove0, Canvas, Face::Canvas)->Arg(1000)->Arg(100000)->Apply(Configure);
BENCHMARK_CAPTURE(BM_Remove0, Widget, Face::Widget)->Arg(1000)->Arg(100000)->Apply(Configure);
BENCHMARK_CAPTURE(BM_Fling, Canvas, Face::Canvas)->Apply(Configure);
BENCHMARK_CAPTURE(BM_Fling, Widget, Face::Widget)->Apply(Configure);
BENCHMARK(BM_PlainLoop)->Apply(Configure);

}  // namespace
}  // namespace orlith::test
