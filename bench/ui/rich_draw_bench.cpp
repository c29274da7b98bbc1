// 10,000 RichVertexDraw::DrawRect calls into a rich vertex sink (the toolkit's
// UIGeometry, as its own type and through the sink interface) beside a plain loop that writes the same vertices, uvs, colours and indices
// into vectors of its own. The goal is at most 1.5 times the loop's time. Wall
// clock swings on a shared machine; the stable figure is instructions per
// iteration under callgrind (--toggle-collect='*DrawAll*', five runs minus one):
// 2.44 million against the loop's 1.65 million, 1.48 times (docs/ui.md).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/engine/player.h"
#include "platform/toolkit/ui_geometry.h"
#include "ui/graphics/rich_vertex_draw.h"
#include "ui/graphics/rich_vertex_helper.h"

namespace orlith {
namespace {

using engine::Color32;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

constexpr int kRects = 10000;

Vector4 RegionOf(int i) {
  const float x = static_cast<float>(i % 100) * 8, y = static_cast<float>(i / 100) * 8;
  return {x, y, x + 6, y + 6};
}
constexpr Vector4 kUv{0.25f, 0.25f, 0.75f, 0.75f};
constexpr Color32 kColour{200, 100, 50, 255};

// Each side's work of one iteration is one function (callgrind's
// --toggle-collect=*DrawAll* counts it alone); its lists live across runs, so only
// the first call grows them.
template <class Sink>
[[gnu::noinline]] void DrawAll(Sink& sink) {
  for (int i = 0; i < kRects; ++i) RichVertexDraw::DrawRect(sink, RegionOf(i), kUv, kColour);
}

// The sink as its own type (the routines write through its final operations),
// or as the interface (a virtual call for each vertex and triangle).
// One for both rows: a single Player may live at a time.
struct Scene {
  engine::Player player;  // the list pools
  toolkit::UIGeometry geometry;
};
Scene& TheScene() {
  static Scene scene;
  return scene;
}

template <class Sink>
void BM_DrawRect_UIGeometry(benchmark::State& state) {
  toolkit::UIGeometry& geometry = TheScene().geometry;
  for (auto _ : state) {
    geometry.Clear();
    DrawAll<Sink>(geometry);
    benchmark::DoNotOptimize(geometry.mIndices->data());
  }
  state.SetItemsProcessed(state.iterations() * kRects);
}

// The canvas side's sink: each vertex also takes the rich channels and the
// region in uv1, the one extra channel of the canvas list it sets (the list stores
// each on its own). Measured as above but on a first run (lists growing from
// empty): 4.15 million instructions against the loop's 3.23 million, 1.28 times
// (7.27 million, 2.25 times, when every extra channel was stored); wall (release,
// medians of 5, load 38) 0.27 ms against 0.17 ms.
void BM_DrawRect_RichVertexHelper(benchmark::State& state) {
  static RichVertexHelper helper;
  helper.SetRichParam(1, 0.5f);
  for (auto _ : state) {
    helper.Clear();
    DrawAll<RichVertexHelper>(helper);
    benchmark::DoNotOptimize(helper.currentVertCount());
  }
  state.SetItemsProcessed(state.iterations() * kRects);
}

// The anchor: the same four corners and two triangles per rectangle, appended
// to plain vectors.
struct PlainLists {
  std::vector<Vector3> verts;
  std::vector<Vector2> uvs;
  std::vector<Color32> colours;
  std::vector<int32_t> indices;
};

[[gnu::noinline]] void PlainDrawAll(PlainLists& lists) {
  auto& [verts, uvs, colours, indices] = lists;
  verts.clear();
  uvs.clear();
  colours.clear();
  indices.clear();
  for (int i = 0; i < kRects; ++i) {
    const Vector4 r = RegionOf(i);
    const auto base = static_cast<int32_t>(verts.size());
    verts.emplace_back(r.x, r.y, 0);
    verts.emplace_back(r.x, r.w, 0);
    verts.emplace_back(r.z, r.w, 0);
    verts.emplace_back(r.z, r.y, 0);
    uvs.emplace_back(kUv.x, kUv.y);
    uvs.emplace_back(kUv.x, kUv.w);
    uvs.emplace_back(kUv.z, kUv.w);
    uvs.emplace_back(kUv.z, kUv.y);
    for (int k = 0; k < 4; ++k) colours.push_back(kColour);
    for (int32_t d : {0, 1, 2, 2, 3, 0}) indices.push_back(base + d);
  }
}

void BM_DrawRect_PlainLoop(benchmark::State& state) {
  static PlainLists lists;
  for (auto _ : state) {
    PlainDrawAll(lists);
    benchmark::DoNotOptimize(lists.indices.data());
  }
  state.SetItemsProcessed(state.iterations() * kRects);
}

BENCHMARK(BM_DrawRect_UIGeometry<toolkit::UIGeometry>);
BENCHMARK(BM_DrawRect_UIGeometry<engine::IRichVerrtex>);
BENCHMARK(BM_DrawRect_RichVertexHelper);
BENCHMARK(BM_DrawRect_PlainLoop);

}  // namespace
}  // namespace orlith
