// The canvas update of 1000 images of one sprite, beside its anchor, Dear ImGui
// filling 1000 `AddImage` quads into a draw list (an immediate-mode UI rebuilds
// every vertex every frame), and a floor, a plain loop writing the same quads into
// per-image arrays. Rows: all 1000 images changed (goal: at most the anchor's wall
// time and twice the loop's instructions), 10 of 1000 changed against the same
// ImGui frame (goal: a tenth of it; a retained UI pays for what changed). The
// "allocs" counter is per frame (goal: none). Figures: docs/canvas.md, and
// bench/util/count_ui_instructions.sh for instructions.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/util/alloc_counter.h"
#include "bench/util/imgui_anchor.h"
#include "bench/util/measured_frame.h"

#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_types.h"
#include "platform/canvas/image.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/game_object.h"
#include "platform/engine/player.h"

namespace canvas {
namespace {

constexpr int kImages = 1000;

struct Scene {
  engine::Player player;
  std::vector<Image*> images;
  engine::Ref<engine::Sprite> sprite;

  Scene() {
    EnsureCanvasTypes();
    auto texture = engine::Texture2D::Create(64, 64);
    sprite = engine::Sprite::Create(texture, engine::Rect(0, 0, 64, 64));
    auto root = engine::GameObject::Create("canvas");
    auto* rootRt = root->AddComponent<RectTransform>().Get();
    root->AddComponent<Canvas>();
    for (int i = 0; i < kImages; ++i) {
      auto go = engine::GameObject::Create("image");
      auto* rt = go->AddComponent<RectTransform>().Get();
      rt->SetParent(rootRt, false);
      rt->set_sizeDelta({static_cast<float>(10 + i % 50), static_cast<float>(10 + i % 30)});
      rt->set_anchoredPosition({static_cast<float>(i % 40) * 20, static_cast<float>(i / 40) * 20});
      Image* image = go->AddComponent<Image>().Get();
      image->set_sprite(sprite);
      images.push_back(image);
    }
    Canvas::ForceUpdateCanvases();
  }
};

// Argument: how many images change each frame (every n-th of the 1000).
void BM_CanvasUpdate_Ours(benchmark::State& state) {
  Scene scene;
  const size_t step = kImages / static_cast<size_t>(state.range(0));
  auto frame = [&] {
    for (size_t i = 0; i < scene.images.size(); i += step) scene.images[i]->SetVerticesDirty();
    Canvas::ForceUpdateCanvases();
  };
  for (int warm = 0; warm < 3; ++warm) frame();
  const int64_t before = orlith::test::Allocations();
  for (auto _ : state) orlith::bench::MeasuredFrame(frame);
  orlith::bench::ReportAllocations(state, before);
  state.SetItemsProcessed(state.iterations() * kImages);
}

// The anchor's frame: every image's quad into the draw list, where its rectangle is.
void BM_CanvasUpdate_ImGui(benchmark::State& state) {
  Scene scene;
  orlith::bench::ImGuiAnchor imgui;
  std::vector<engine::Rect> rects;
  for (Image* image : scene.images) {
    engine::Rect r = image->rectTransform()->rect();
    const engine::Vector2 at = image->rectTransform()->anchoredPosition();
    rects.push_back(engine::Rect(r.x + at.x, r.y + at.y, r.width, r.height));
  }
  auto frame = [&] {
    ImDrawList& list = imgui.BeginFrame();
    for (const engine::Rect& r : rects) {
      list.AddImage(imgui.kTexture, ImVec2(r.xMin(), r.yMin()), ImVec2(r.xMax(), r.yMax()));
    }
    benchmark::DoNotOptimize(list.VtxBuffer.Data);
  };
  frame();  // the list's storage grows once
  for (auto _ : state) orlith::bench::MeasuredFrame(frame);
  state.SetItemsProcessed(state.iterations() * kImages);
}

// The same quads (positions, colours, four-channel uvs, indices) written straight
// into per-image arrays, as a renderer ends up holding them.
void BM_CanvasUpdate_PlainLoop(benchmark::State& state) {
  Scene scene;
  struct Arrays {
    std::vector<engine::Vector3> positions;
    std::vector<engine::Color32> colors;
    std::vector<engine::Vector4> uv0;
    std::vector<int32_t> indices;
  };
  std::vector<Arrays> out(kImages);
  std::vector<engine::Rect> rects;
  for (Image* image : scene.images) rects.push_back(image->rectTransform()->rect());
  auto frame = [&] {
    for (int i = 0; i < kImages; ++i) {
      const engine::Rect& r = rects[static_cast<size_t>(i)];
      Arrays& a = out[static_cast<size_t>(i)];
      engine::Color32 c(255, 255, 255, 255);
      a.positions.assign({{r.xMin(), r.yMin(), 0}, {r.xMin(), r.yMax(), 0}, {r.xMax(), r.yMax(), 0}, {r.xMax(), r.yMin(), 0}});
      a.colors.assign(4, c);
      a.uv0.assign({{0, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0}, {1, 0, 0, 0}});
      a.indices.assign({0, 1, 2, 2, 3, 0});
    }
    benchmark::DoNotOptimize(out.data());
  };
  frame();
  for (auto _ : state) orlith::bench::MeasuredFrame(frame);
  state.SetItemsProcessed(state.iterations() * kImages);
}

BENCHMARK(BM_CanvasUpdate_Ours)->ArgName("changed")->Arg(1000)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CanvasUpdate_ImGui)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CanvasUpdate_PlainLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace canvas
