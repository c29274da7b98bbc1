// A HUD frame of 8 unchanged elements of 32 glyphs against its anchor, copying the
// same vertices into a reused vector. The allocations counter is per frame (the
// goal is none once the buffers have grown).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "debug/hud.h"
#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"
#include "platform/engine/player.h"
#include "platform/engine/render/render_frame.h"
#include "platform/engine/screen.h"

namespace {

std::atomic<int64_t> gAllocations{0};

}  // namespace

void* operator new(size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// The replaced new takes its memory from malloc, so free is the matching release;
// GCC cannot see that once the two are inlined side by side.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

constexpr int kElements = 8;
constexpr const char* kText = "Frame time 16.6 ms, 60 FPS: okay";  // 32 glyphs

struct Scene {
  engine::Player player;
  engine::Ref<orlith::HUD> hud;
  Scene() {
    engine::Screen::SetSize(1280, 720);
    auto camera = engine::GameObject::Create("Camera")->AddComponent<engine::Camera>();
    hud = camera->gameObject()->AddComponent<orlith::HUD>();
    for (int i = 0; i < kElements; ++i) {
      hud->AddElement(orlith::HUD::Style::None, kText, {0, static_cast<float>(i) / kElements});
    }
    player.Step(0.02f);  // builds every text once
    player.Step(0.02f);
  }
};

Scene& TheScene() {
  static Scene* scene = new Scene();
  return *scene;
}

void BM_HudFrame_Ours(benchmark::State& state) {
  Scene& s = TheScene();
  int64_t allocations = 0;
  for (auto _ : state) {
    int64_t before = gAllocations.load(std::memory_order_relaxed);
    s.hud->Draw();
    engine::detail::RunRenderStage();  // no picture asked: the records are dropped
    allocations += gAllocations.load(std::memory_order_relaxed) - before;
  }
  state.counters["allocs/frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * kElements * 32 * 4);
}

void BM_HudFrame_CopyVertices(benchmark::State& state) {
  Scene& s = TheScene();
  std::vector<engine::Vector4> out;
  out.reserve(kElements * 32 * 4);
  for (auto _ : state) {
    out.clear();
    for (int i = 0; i < s.hud->elementCount(); ++i) {
      for (const engine::Vector4& q : s.hud->GetElement(i)->quads) out.push_back(q);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kElements * 32 * 4);
}

BENCHMARK(BM_HudFrame_Ours);
BENCHMARK(BM_HudFrame_CopyVertices);

}  // namespace
