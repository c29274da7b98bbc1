// A monitor telling 1000 renderer binders a new order (each adds its offset and
// sets its renderer's sorting order) beside a plain loop that sets the same 1000
// renderers' orders through their handles (the anchor: the stores without the
// binding). The goal is at most 1.5 times the loop's time. Measured (release,
// shared machine): 4.5 to 5.0 us against 0.92 to 1.07 us, 4.4 to 4.9 times (6.5
// before the liveness test, the held sum and the binder's step were inlined; the
// last changed little, so memory, not calls, is what is left); callgrind: about 35 instructions
// per follower in NotifyChange and set_sort against about 15 in the loop. Above the
// goal: each follower is a component of its own, so telling it touches its object
// (liveness, offset, last order) besides the renderer the loop touches alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/player.h"
#include "platform/engine/renderer.h"
#include "ui/sort/ui_sort.h"
#include "ui/ui_startup.h"

namespace orlith {
namespace {

constexpr int kBinders = 1000;

struct Scene {
  engine::Player player;
  UISortRendererMonitor* monitor = nullptr;
  std::vector<engine::Ref<engine::Renderer>> renderers;

  Scene() {
    EnsureUiTypes();
    auto lead = engine::GameObject::Create("lead");
    lead->AddComponent<engine::MeshRenderer>();
    monitor = lead->AddComponent<UISortRendererMonitor>().Get();
    for (int i = 0; i < kBinders; ++i) {
      auto go = engine::GameObject::Create("follower");
      go->transform()->SetParent(lead->transform(), false);
      renderers.push_back(go->AddComponent<engine::MeshRenderer>());
      auto* binder = go->AddComponent<UISortRendererBinder>().Get();
      binder->set_offset(i % 3);
      binder->set_monitor(monitor);
    }
  }
};

void BM_SortMonitorNotify(benchmark::State& state) {
  Scene scene;
  int32_t order = 0;
  for (auto _ : state) scene.monitor->NotifyChange(++order);
  benchmark::DoNotOptimize(scene.renderers.back()->sortingOrder());
}

void BM_PlainSortingOrderLoop(benchmark::State& state) {
  Scene scene;
  int32_t order = 0;
  for (auto _ : state) {
    ++order;
    int32_t offset = 0;
    for (const engine::Ref<engine::Renderer>& r : scene.renderers) {
      r->set_sortingOrder(order + offset);
      offset = offset == 2 ? 0 : offset + 1;
    }
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(scene.renderers.back()->sortingOrder());
}

BENCHMARK(BM_SortMonitorNotify);
BENCHMARK(BM_PlainSortingOrderLoop);

}  // namespace
}  // namespace orlith
