// A canvas update of 1000 dirty images (populate, then hand the vertex arrays to
// each renderer) beside a plain loop that writes the same quads into per-image
// vertex arrays (the anchor: what the update costs without marks, the registry
// and the mesh hand-offs). The goal is at most 1.5 times the loop's time.
// Measured (release): instructions per update (callgrind) 1.04 M against 108 k,
// 9.7 times (15.1 before the vertex list kept channel arrays and handed them
// over whole); wall on a shared machine at load 31, medians of 5, 147 us against
// 21 us (204 us against 19 us before, load 5). Still above the goal: what is left
// is listed in docs/canvas.md.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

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

void BM_CanvasUpdate_Ours(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    for (Image* image : scene.images) image->SetVerticesDirty();
    Canvas::ForceUpdateCanvases();
  }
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
  for (auto _ : state) {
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
  }
  state.SetItemsProcessed(state.iterations() * kImages);
}

BENCHMARK(BM_CanvasUpdate_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CanvasUpdate_PlainLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace canvas
