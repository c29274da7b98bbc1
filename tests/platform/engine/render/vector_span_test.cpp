// The vector span kernel against the per-pixel loop: random scenes drawn both ways
// must agree byte for byte after every item.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "platform/engine/player.h"
#include "platform/engine/render/rasterizer.h"
#include "tests/platform/engine/render/render_fixtures.h"

namespace engine {
namespace {

using test::UsePath;

Ref<Texture2D> NoiseTexture(std::mt19937& rng, int32_t w, int32_t h, FilterMode filter, TextureWrapMode wrap) {
  Ref<Texture2D> t = Texture2D::Create(w, h, TextureFormat::RGBA32, false);
  std::vector<Color32> px(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (Color32& c : px) {
    const uint32_t bits = rng();
    // Every fourth texel fully transparent, others of any alpha: both skip paths run.
    c = Color32(static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits >> 16),
                (bits >> 24) % 4 == 0 ? 0 : static_cast<uint8_t>(bits >> 24));
  }
  t->SetPixels32(px);
  t->Apply();
  t->set_filterMode(filter);
  t->set_wrapMode(wrap);
  return t;
}

// Seeded scenes of 200 quads: any corners (rotated, sheared, off the target,
// either winding), uvs well outside 0..1, textures of odd and power-of-two sizes
// with every filter and wrap mode (or none), flat and per-vertex colours, item
// alpha, tints, the three blends, hard and soft clips and nested stencil masks.
TEST(VectorSpans, RandomScenesMatchThePerPixelLoop) {
  Player player;
  const std::pair<detail::SpanPath, uint32_t> runs[] = {{detail::SpanPath::Lanes4, 1}, {detail::SpanPath::Lanes4, 2},
                                                       {detail::SpanPath::Lanes8, 3}, {detail::SpanPath::Lanes8, 4}};
  for (auto [path, seed] : runs) {
    SCOPED_TRACE(::testing::Message() << "lanes " << (path == detail::SpanPath::Lanes4 ? 4 : 8) << ", seed " << seed);
    if (!UsePath(path).ok) continue;  // no AVX2 on this processor
    std::mt19937 rng(seed);
    auto uniform = [&rng](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
    const FilterMode filters[] = {FilterMode::Point, FilterMode::Bilinear, FilterMode::Trilinear};
    const TextureWrapMode wraps[] = {TextureWrapMode::Repeat, TextureWrapMode::Clamp, TextureWrapMode::Mirror,
                                     TextureWrapMode::MirrorOnce};
    const int32_t sizes[][2] = {{1, 1}, {7, 5}, {16, 16}, {64, 32}, {3, 40}};
    std::vector<Ref<Texture2D>> textures;
    for (int i = 0; i < 12; ++i) {
      const auto& size = sizes[pick(5)];
      textures.push_back(NoiseTexture(rng, size[0], size[1], filters[pick(3)], wraps[pick(4)]));
    }
    const std::string_view shaders[] = {Shader::kUIDefaultName, Shader::kToolkitName,
                                        Shader::kToolkitPremultipliedName};

    RenderTarget vector(161, 117, Color32(30, 60, 90, 200)), scalar = vector;
    uint8_t maskLevel = 0;
    for (int q = 0; q < 200; ++q) {
      SCOPED_TRACE(q);
      DrawItem d;
      const float cx = uniform(-20, 180), cy = uniform(-20, 140), w = uniform(0.5f, 90), h = uniform(0.5f, 70);
      const float skew = pick(3) == 0 ? 0.0f : uniform(-40, 40), turn = pick(3) == 0 ? 0.0f : uniform(-30, 30);
      d.vertices = {{cx, cy, 0}, {cx + skew, cy + h, 0}, {cx + w + skew + turn, cy + h - turn, 0},
                    {cx + w + turn, cy - turn, 0}};
      if (pick(2) == 0) std::swap(d.vertices[1], d.vertices[3]);  // the other winding
      const float u0 = uniform(-1.5f, 1), v0 = uniform(-1.5f, 1), u1 = uniform(0, 2.5f), v1 = uniform(0, 2.5f);
      d.uv0 = {{u0, v0, 0, 0}, {u0, v1, 0, 0}, {u1, v1, 0, 0}, {u1, v0, 0, 0}};
      if (pick(4) == 0) d.uv0.clear();
      auto color = [&] { return Color32(static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()),
                                        static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())); };
      const int colors = pick(4);
      if (colors == 1) d.colors.assign(4, color());
      if (colors >= 2) d.colors = {color(), color(), color(), color()};
      d.indices = {0, 1, 2, 2, 3, 0};
      if (pick(5) != 0) d.texture = textures[static_cast<size_t>(pick(static_cast<int>(textures.size())))];
      if (pick(3) != 0) {
        d.material = Material::Create(Shader::Find(shaders[pick(3)]));
        if (pick(3) == 0) d.material = test::AdditiveMaterial();
        if (pick(3) == 0) d.material->set_color(Color(uniform(0, 1), uniform(0, 1), uniform(0, 1), uniform(0, 1)));
      }
      d.alpha = pick(4) == 0 ? uniform(-0.2f, 1.2f) : 1.0f;
      if (pick(4) == 0) {
        d.clip = true;
        d.clipRect = Rect(uniform(-10, 80), uniform(-10, 60), uniform(0, 120), uniform(0, 90));
        if (pick(2) == 0) d.clipSoftness = Vector2(uniform(0, 12), uniform(0, 12));
      }
      // Now and then a mask opens (writes the next level), is tested, or closes.
      const int mask = pick(8);
      if (mask == 0 && maskLevel < 3) {
        d.stencil = StencilMode::Write;
        d.stencilLevel = ++maskLevel;
        d.colorWrite = pick(2) == 0;
      } else if (mask == 1 && maskLevel > 0) {
        d.stencil = StencilMode::Erase;
        d.stencilLevel = maskLevel--;
      } else if (maskLevel > 0 && mask < 5) {
        d.stencil = StencilMode::Test;
        d.stencilLevel = maskLevel;
      }
      {
        UsePath lanes(path);
        Rasterize(d, vector);
      }
      {
        UsePath perPixel(detail::SpanPath::PerPixel);
        Rasterize(d, scalar);
      }
      size_t differ = 0, first = 0;
      for (size_t i = 0; i < vector.color.size(); ++i) {
        if (vector.color[i] != scalar.color[i] && differ++ == 0) first = i;
      }
      ASSERT_EQ(differ, 0u) << "first at x " << first % 161 << ", y " << first / 161;
      ASSERT_EQ(vector.stencil, scalar.stencil);
    }
  }
}

}  // namespace
}  // namespace engine
