// A 1280x720 frame of 500 textured, alpha-blended quads through the rasteriser,
// beside a plain per-pixel loop that blends the same texels with the same
// arithmetic (the anchor: what drawing costs without triangles, interpolation and
// sampling rules). The goal is at most twice the loop's time. Measured (release, a
// shared machine, medians of 3): 60-71 ms against 40-41 ms, 1.5-1.75 times (2.3
// before the inline byte rounding and the table-driven path for flat
// point-sampled triangles).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/engine/assets/texture.h"
#include "platform/engine/player.h"
#include "platform/engine/render/rasterizer.h"

namespace engine {
namespace {

constexpr int32_t kWidth = 1280, kHeight = 720, kQuads = 500, kSide = 96, kTex = 64;

struct Scene {
  Player player;
  Ref<Texture2D> texture = Texture2D::Create(kTex, kTex, TextureFormat::RGBA32, false);
  std::vector<DrawItem> items;
  std::vector<RectInt> places;

  Scene() {
    std::vector<Color32> px(kTex * kTex);
    for (int i = 0; i < kTex * kTex; ++i) {
      px[i] = Color32(static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i * 13), static_cast<uint8_t>(i >> 4), 200);
    }
    texture->SetPixels32(px);
    texture->Apply();
    texture->set_filterMode(FilterMode::Point);
    uint32_t seed = 12345;
    auto next = [&seed](int32_t range) {
      seed = seed * 1664525u + 1013904223u;
      return static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(range));
    };
    for (int q = 0; q < kQuads; ++q) {
      int32_t x = next(kWidth - kSide), y = next(kHeight - kSide);
      places.emplace_back(x, y, kSide, kSide);
      DrawItem d;
      float x0 = static_cast<float>(x), y0 = static_cast<float>(y), x1 = x0 + kSide, y1 = y0 + kSide;
      d.vertices = {{x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}};
      d.uv0 = {{0, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0}, {1, 0, 0, 0}};
      d.colors.assign(4, Color32(255, 255, 255, 255));
      d.indices = {0, 1, 2, 2, 3, 0};
      d.texture = texture;
      items.push_back(std::move(d));
    }
  }
};

Scene& TheScene() {
  static Scene* scene = new Scene();
  return *scene;
}

void BM_Frame500Quads_Rasterizer(benchmark::State& state) {
  Scene& s = TheScene();
  RenderTarget target(kWidth, kHeight);
  for (auto _ : state) {
    for (const DrawItem& d : s.items) Rasterize(d, target);
    benchmark::DoNotOptimize(target.color.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kQuads} * kSide * kSide);
}

// The same texels (texel = pixel offset * 64 / 96) blended the same way, pixel by pixel.
void BM_Frame500Quads_PlainLoop(benchmark::State& state) {
  Scene& s = TheScene();
  RenderTarget target(kWidth, kHeight);
  const std::vector<Color32>& texels = s.texture->rawPixels();
  constexpr float kInv255 = 1.0f / 255.0f;
  for (auto _ : state) {
    for (const RectInt& r : s.places) {
      for (int32_t y = 0; y < kSide; ++y) {
        const Color32* row = texels.data() + (y * kTex / kSide) * kTex;
        Color32* dst = target.color.data() + static_cast<size_t>(r.y + y) * kWidth + r.x;
        for (int32_t x = 0; x < kSide; ++x) {
          Color32 t = row[x * kTex / kSide];
          Color32& d = dst[x];
          float sa = static_cast<float>(t.a) * 255.0f * kInv255;
          float k = sa * kInv255;
          float dr = d.r, dg = d.g, db = d.b, da = d.a;
          d = Color32(detail::RoundToByte(dr + (t.r - dr) * k), detail::RoundToByte(dg + (t.g - dg) * k),
                      detail::RoundToByte(db + (t.b - db) * k), detail::RoundToByte(sa + (da - da * k)));
        }
      }
    }
    benchmark::DoNotOptimize(target.color.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kQuads} * kSide * kSide);
}

BENCHMARK(BM_Frame500Quads_Rasterizer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame500Quads_PlainLoop)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace engine
