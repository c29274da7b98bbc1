// One event emitted to 1000 listeners and dispatched in the next frame's pass,
// against the anchor of one virtual call per listener. The frame figure includes
// the Player's own frame work, measured alone by the idle-frame benchmark (the same
// notifier and timer components, nothing emitted); per listener, compare
// (emit frame - idle frame) / 1000 with the virtual call.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/notifier.h"
#include "platform/engine/player.h"

namespace orlith {
namespace {

constexpr int kListeners = 1000;

struct Source {
  int emitted = 0;
};
using SourceNotifier = Notifier<Source*>;

struct Listener {
  int hits = 0;
  [[gnu::noinline]] void Hear(Source*) { ++hits; }
};

void BM_Notifier_Emit1000Listeners(benchmark::State& state) {
  Timer::Reset();
  engine::Player player;
  Source source;
  SourceNotifier notifier(&source);
  std::vector<Listener> listeners(kListeners);
  for (Listener& l : listeners) notifier.On("changed", SourceNotifier::Receiver(&l, &Listener::Hear));
  notifier.Emit("changed");
  player.Step(0.016f);  // the timer components start
  for (auto _ : state) {
    notifier.Emit("changed");
    player.Step(0.016f);
  }
  benchmark::DoNotOptimize(listeners.front().hits);
  state.SetItemsProcessed(state.iterations() * kListeners);
  Timer::Reset();
}

void BM_Notifier_IdleFrame(benchmark::State& state) {
  Timer::Reset();
  engine::Player player;
  Source source;
  SourceNotifier notifier(&source);
  std::vector<Listener> listeners(kListeners);
  for (Listener& l : listeners) notifier.On("changed", SourceNotifier::Receiver(&l, &Listener::Hear));
  notifier.Emit("changed");
  player.Step(0.016f);
  player.Step(0.016f);
  for (auto _ : state) player.Step(0.016f);
  Timer::Reset();
}

struct Hearing {
  virtual ~Hearing() = default;
  virtual void Hear(Source* s) = 0;
};
// Not inlined, so the anchor makes a real call per listener as the notifier does.
struct VirtualListener final : Hearing {
  int hits = 0;
  [[gnu::noinline]] void Hear(Source*) override { ++hits; }
};

void BM_Notifier_VirtualCallAnchor1000(benchmark::State& state) {
  Source source;
  std::vector<std::unique_ptr<Hearing>> listeners;
  for (int i = 0; i < kListeners; ++i) listeners.push_back(std::make_unique<VirtualListener>());
  for (auto _ : state) {
    for (auto& l : listeners) l->Hear(&source);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kListeners);
}

BENCHMARK(BM_Notifier_Emit1000Listeners)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Notifier_IdleFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Notifier_VirtualCallAnchor1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orlith
