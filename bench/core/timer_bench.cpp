// One frame with 1000 live repeating timers (all due every frame), against the
// anchor of one virtual call per timer. The frame figure includes the Player's own
// frame work, measured alone by the idle-frame benchmark; per timer, compare
// (frame - idle frame) / 1000 with the virtual call.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/timer.h"
#include "platform/engine/player.h"

namespace orlith {
namespace {

constexpr int kTimers = 1000;

struct Counter {
  int hits = 0;
  void Tick() { ++hits; }
};

void BM_Frame_1000LoopTimers(benchmark::State& state) {
  Timer::Reset();
  engine::Player player;
  std::vector<Counter> counters(kTimers);
  for (Counter& c : counters) Timer::FrameLoop(Callback<void()>(&c, &Counter::Tick), 1);
  player.Step(0.016f);  // the timer components start
  for (auto _ : state) player.Step(0.016f);
  benchmark::DoNotOptimize(counters.front().hits);
  state.SetItemsProcessed(state.iterations() * kTimers);
  Timer::Reset();
}

void BM_Frame_Idle(benchmark::State& state) {
  Timer::Reset();
  engine::Player player;
  Counter c;
  Timer::FrameOnce(Callback<void()>(&c, &Counter::Tick), 1);  // the same components, idle
  player.Step(0.016f);
  player.Step(0.016f);
  for (auto _ : state) player.Step(0.016f);
  Timer::Reset();
}

struct Tickable {
  virtual ~Tickable() = default;
  virtual void Tick() = 0;
};
struct Ticker final : Tickable {
  int hits = 0;
  void Tick() override { ++hits; }
};

void BM_VirtualCall_1000(benchmark::State& state) {
  std::vector<std::unique_ptr<Tickable>> objects;
  for (int i = 0; i < kTimers; ++i) objects.push_back(std::make_unique<Ticker>());
  for (auto _ : state) {
    for (auto& o : objects) o->Tick();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kTimers);
}

BENCHMARK(BM_Frame_1000LoopTimers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame_Idle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VirtualCall_1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orlith
