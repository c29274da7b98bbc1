// A 1280x720 frame of 500 textured, alpha-blended quads (a 64x64 texture drawn at
// 96x96) through the rasteriser, point and bilinear, beside its anchor, cairo on an
// image surface drawing the same quads with the same filters. Two floors: a plain
// per-pixel loop that blends the same texels with the same arithmetic (what drawing
// costs without triangles, interpolation and sampling rules; compare instructions),
// and a vectorised read-modify-write of the same pixels (the memory traffic of the
// frame: 500 x 96 x 96 pixels read and written, 37 MB). The goal is at most 1.5
// times cairo for each filter. Figures: docs/canvas.md.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/util/alloc_counter.h"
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

void SetPixelsProcessed(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * int64_t{kQuads} * kSide * kSide);
}

// Arguments: 0 point, 1 bilinear; the span path (detail::SpanPath: 0 the best
// vector width here, 1 the per-pixel loop, 2 four lanes).
void BM_Frame500Quads_Rasterizer(benchmark::State& state) {
  Scene& s = TheScene();
  s.texture->set_filterMode(state.range(0) == 0 ? FilterMode::Point : FilterMode::Bilinear);
  detail::SetSpanPath(static_cast<detail::SpanPath>(state.range(1)));
  RenderTarget target(kWidth, kHeight);
  const int64_t before = orlith::test::Allocations();
  for (auto _ : state) {
    for (const DrawItem& d : s.items) Rasterize(d, target);
    benchmark::DoNotOptimize(target.color.data());
  }
  orlith::bench::ReportAllocations(state, before);
  SetPixelsProcessed(state);
  detail::SetSpanPath(detail::SpanPath::Best);
}

// cairo keeps premultiplied native-endian ARGB; the texture is converted once.
void BM_Frame500Quads_Cairo(benchmark::State& state) {
  Scene& s = TheScene();
  cairo_surface_t* tex = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kTex, kTex);
  const std::vector<Color32>& texels = s.texture->rawPixels();
  auto* rows = cairo_image_surface_get_data(tex);
  const int stride = cairo_image_surface_get_stride(tex);
  for (int y = 0; y < kTex; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(rows + static_cast<size_t>(kTex - 1 - y) * stride);
    for (int x = 0; x < kTex; ++x) {
      Color32 c = texels[static_cast<size_t>(y * kTex + x)];
      auto pre = [&](uint8_t v) { return static_cast<uint32_t>((v * c.a + 127) / 255); };
      row[x] = uint32_t{c.a} << 24 | pre(c.r) << 16 | pre(c.g) << 8 | pre(c.b);
    }
  }
  cairo_surface_mark_dirty(tex);
  cairo_surface_t* frame = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(frame);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tex);
  cairo_pattern_set_filter(pattern, state.range(0) == 0 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  constexpr double kScale = static_cast<double>(kTex) / kSide;
  for (auto _ : state) {
    for (const RectInt& r : s.places) {
      cairo_matrix_t m;
      cairo_matrix_init_scale(&m, kScale, kScale);
      cairo_matrix_translate(&m, -r.x, -r.y);
      cairo_pattern_set_matrix(pattern, &m);
      cairo_set_source(cr, pattern);
      cairo_rectangle(cr, r.x, r.y, kSide, kSide);
      cairo_fill(cr);
    }
    cairo_surface_flush(frame);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(frame));
  }
  cairo_pattern_destroy(pattern);
  cairo_destroy(cr);
  cairo_surface_destroy(frame);
  cairo_surface_destroy(tex);
  SetPixelsProcessed(state);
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
  SetPixelsProcessed(state);
}

// The memory floor: every covered pixel read and written once with a texel row
// (an average of the two, which the compiler vectorises), no blending arithmetic.
void BM_Frame500Quads_Bandwidth(benchmark::State& state) {
  Scene& s = TheScene();
  RenderTarget target(kWidth, kHeight);
  std::vector<uint32_t> texRow(kSide);
  std::memcpy(texRow.data(), s.texture->rawPixels().data(), sizeof(uint32_t) * kTex);
  for (auto _ : state) {
    for (const RectInt& r : s.places) {
      for (int32_t y = 0; y < kSide; ++y) {
        auto* dst = reinterpret_cast<uint32_t*>(target.color.data() + static_cast<size_t>(r.y + y) * kWidth + r.x);
        for (int32_t x = 0; x < kSide; ++x) {
          dst[x] = ((dst[x] >> 1) & 0x7f7f7f7fu) + ((texRow[static_cast<size_t>(x)] >> 1) & 0x7f7f7f7fu);
        }
      }
    }
    benchmark::DoNotOptimize(target.color.data());
  }
  SetPixelsProcessed(state);
}

BENCHMARK(BM_Frame500Quads_Rasterizer)
    ->ArgNames({"bilinear", "path"})
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame500Quads_Cairo)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame500Quads_PlainLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame500Quads_Bandwidth)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace engine
