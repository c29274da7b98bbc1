// A HUD frame of 8 unchanged elements of 32 glyphs against its anchor, copying the
// same vertices into a reused vector. The allocations counter is per frame (the
// goal is none once the buffers have grown).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/util/alloc_counter.h"
#include "debug/hud.h"
#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"
#include "platform/engine/player.h"
#include "platform/engine/render/render_frame.h"
#include "platform/engine/screen.h"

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
  orlith::bench::RunFramesCountingAllocations(state, [&] {
    s.hud->Draw();
    engine::detail::RunRenderStage();  // no picture asked: the records are dropped
  });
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
