// The vector span kernel against the per-pixel loop: random scenes drawn both ways
// must agree byte for byte after every item; and its byte blend of point-sampled
// texels under a white colour against the float rule, for every texel, alpha and
// destination byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "platform/engine/player.h"
#include "platform/engine/render/rasterizer.h"
#include "platform/engine/render/span_kernel.h"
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

// Quads whose u has no slope down the columns read their texel columns and windows
// from a table made once per triangle; bilinear ones that change v by less than a
// texel a row also keep texel rows weighed along x from row to row (spans growing
// to either side, v running up or down). Each shape at nine starts along the row (a
// fraction past a pixel among them), every filter and blend, both widths, against
// the per-pixel loop, on a target whose width is no multiple of eight.
TEST(VectorSpans, QuadsThatReadTheirColumnsFromATableMatchThePerPixelLoop) {
  Player player;
  std::mt19937 rng(7);
  struct Shape {
    const char* name;
    float x, y, w, h;          // at start offset 0
    float u0, u1, vLeft, vRight, vTop;  // v at the bottom-left, bottom-right and top rows
    int32_t texW, texH;
    TextureWrapMode wrap;
    bool vertexColors;
    bool otherDiagonal;  // split along the other diagonal: one triangle's spans grow to the left
  };
  const Shape shapes[] = {
      {"magnified", 2, 3, 37.3f, 29, 0, 1, 0, 0, 1, 16, 16, TextureWrapMode::Repeat, false, false},
      {"magnified, clamped past its edges", 1, 2, 44, 31, -0.3f, 1.4f, -0.2f, -0.2f, 1.3f, 16, 12,
       TextureWrapMode::Clamp, false, false},
      {"minified: texels of a vector beyond one window", 0, 1, 21, 12, 0, 3, 0, 0, 1, 64, 8,
       TextureWrapMode::Repeat, false, false},
      {"slightly minified: some vectors' texels one past a window", 0, 2, 32, 10, 0, 1, 0, 0, 1, 36, 6,
       TextureWrapMode::Clamp, false, false},
      {"u running backwards, mirrored", 3, 1, 40, 20, 1.7f, -0.6f, 0, 0, 1, 13, 9, TextureWrapMode::Mirror, false,
       false},
      {"a texture narrower than a vector", 1, 1, 30, 16, -0.5f, 1.5f, 0, 0, 1, 5, 3, TextureWrapMode::MirrorOnce,
       false, false},
      {"past both ends of the row", -3.5f, 0.5f, 84, 18, 0, 1, 0, 0, 1, 32, 16, TextureWrapMode::Repeat, false, false},
      {"v along the row too", 2, 2, 50, 24, 0, 1, 0, 0.8f, 0.4f, 16, 16, TextureWrapMode::Repeat, false, false},
      {"per-vertex colours", 1, 3, 45, 27, 0, 1, 0, 0, 1, 16, 16, TextureWrapMode::Repeat, true, false},
      {"magnified, the other diagonal", 2, 1, 41, 33, 0, 1, 0, 0, 1, 16, 12, TextureWrapMode::Repeat, false, true},
      {"minified down the rows too", 0, 1, 30, 12, 0, 1, 0, 0, 1, 32, 40, TextureWrapMode::Repeat, false, false},
      {"v running down the texture", 1, 2, 39, 30, 0, 1, 1, 1, 0, 16, 16, TextureWrapMode::Clamp, false, false},
  };
  const FilterMode filters[] = {FilterMode::Point, FilterMode::Bilinear};
  const std::string_view shaders[] = {Shader::kUIDefaultName, Shader::kToolkitPremultipliedName, ""};
  const detail::SpanPath paths[] = {detail::SpanPath::Lanes4, detail::SpanPath::Lanes8};
  RenderTarget background(75, 40);
  for (Color32& c : background.color) {
    const uint32_t bits = rng();
    c = Color32(static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits >> 16),
                static_cast<uint8_t>(bits >> 24));
  }
  for (const Shape& shape : shapes) {
    for (FilterMode filter : filters) {
      const Ref<Texture2D> texture = NoiseTexture(rng, shape.texW, shape.texH, filter, shape.wrap);
      for (std::string_view shader : shaders) {
        for (int start = 0; start < 9; ++start) {
          SCOPED_TRACE(::testing::Message() << shape.name << ", filter " << static_cast<int>(filter) << ", shader '"
                                            << shader << "', start " << start);
          DrawItem d;
          const float x0 = shape.x + static_cast<float>(start) + (start == 8 ? -7.6f : 0.0f);
          const float x1 = x0 + shape.w, y0 = shape.y, y1 = y0 + shape.h;
          d.vertices = {{x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}};
          d.uv0 = {{shape.u0, shape.vLeft, 0, 0},
                   {shape.u0, shape.vTop, 0, 0},
                   {shape.u1, shape.vTop + shape.vRight - shape.vLeft, 0, 0},
                   {shape.u1, shape.vRight, 0, 0}};
          if (shape.vertexColors) {
            d.colors = {Color32(255, 40, 90, 255), Color32(10, 200, 30, 128), Color32(0, 0, 255, 60),
                        Color32(255, 255, 255, 255)};
          }
          d.indices = {0, 1, 2, 2, 3, 0};
          if (shape.otherDiagonal) d.indices = {0, 1, 3, 1, 2, 3};
          d.texture = texture;
          d.material = shader.empty() ? test::AdditiveMaterial() : Material::Create(Shader::Find(shader));
          RenderTarget scalar = background;
          {
            UsePath perPixel(detail::SpanPath::PerPixel);
            Rasterize(d, scalar);
          }
          for (detail::SpanPath path : paths) {
            SCOPED_TRACE(path == detail::SpanPath::Lanes4 ? "four lanes" : "eight lanes");
            UsePath lanes(path);
            if (!lanes.ok) continue;  // no AVX2 on this processor
            RenderTarget vector = background;
            Rasterize(d, vector);
            const auto first = std::mismatch(vector.color.begin(), vector.color.end(), scalar.color.begin()).first -
                               vector.color.begin();
            ASSERT_EQ(vector.color, scalar.color) << "first at x " << first % 75 << ", y " << first / 75;
          }
        }
      }
    }
  }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Instrumented builds take every 17th texel alpha (0 and 255 among them), so the test
// stays short there; plain builds cover every one.
constexpr uint32_t kTexelAlphaStep = 17;
#else
constexpr uint32_t kTexelAlphaStep = 1;
#endif

// Under a colour of 255 in every channel the kernel blends point-sampled texels in
// 8-bit integers. Every (texel, alpha, destination) byte triple, each blend, both
// widths: one span of 65536 pixels per texel alpha, texel t = pixel % 256 and
// destination d = pixel / 256, against the float rule written out (src = texel *
// colour / 255, k = min(src.a, 255) / 255, then the blend, then one rounding).
TEST(VectorSpans, ByteBlendOfWhiteTexelsMatchesTheFloatRuleForEveryByte) {
  constexpr float kInv255 = 1.0f / 255.0f;
  constexpr float kWhite = 255.0f;  // vertex colour 255 times a tint of 1
  constexpr int32_t kPixels = 256 * 256;
  struct Kernel {
    const char* name;
    void (*draw)(const detail::SpanJob&);
  };
  std::vector<Kernel> kernels = {{"four lanes", detail::DrawSpanSse2}};
  if (__builtin_cpu_supports("avx2")) kernels.push_back({"eight lanes", detail::DrawSpanAvx2});
  // Each channel its own order of the bytes, so a channel read or written in the
  // place of another shows.
  auto flip = [](uint32_t x) { return 255 - x; };
  auto mix = [](uint32_t x) { return x ^ 0xc3; };
  std::vector<uint32_t> texels(256), before(kPixels), want(kPixels), row(kPixels);
  for (int32_t p = 0; p < kPixels; ++p) {
    const uint32_t d = static_cast<uint32_t>(p) / 256;
    before[static_cast<size_t>(p)] = d | flip(d) << 8 | mix(d) << 16 | d << 24;
  }
  std::vector<uint8_t> color(kPixels), alpha(256);  // the rule's byte for [d * 256 + t], and for alpha d
  const detail::SpanBlend blends[] = {detail::SpanBlend::Alpha, detail::SpanBlend::Additive,
                                      detail::SpanBlend::Premultiplied};
  for (detail::SpanBlend blend : blends) {
    for (uint32_t ta = 0; ta < 256; ta += kTexelAlphaStep) {
      SCOPED_TRACE(::testing::Message() << "blend " << static_cast<int>(blend) << ", texel alpha " << ta);
      for (uint32_t t = 0; t < 256; ++t) texels[t] = t | flip(t) << 8 | mix(t) << 16 | ta << 24;
      const float sa = static_cast<float>(ta) * kWhite * kInv255;
      const float k = (sa < 255.0f ? sa : 255.0f) * kInv255;
      float src[256];
      for (int t = 0; t < 256; ++t) src[t] = static_cast<float>(t) * kWhite * kInv255;
      for (int di = 0; di < 256; ++di) {
        const float d = static_cast<float>(di);
        uint8_t* out = &color[static_cast<size_t>(di) * 256];
        if (blend == detail::SpanBlend::Additive) {
          for (int t = 0; t < 256; ++t) out[t] = detail::RoundToByte(d + src[t] * k);
          alpha[static_cast<size_t>(di)] = detail::RoundToByte(d + sa * k);
          continue;
        }
        if (blend == detail::SpanBlend::Premultiplied) {
          for (int t = 0; t < 256; ++t) out[t] = detail::RoundToByte(src[t] + (d - d * k));
        } else {
          for (int t = 0; t < 256; ++t) out[t] = detail::RoundToByte(d + (src[t] - d) * k);
        }
        alpha[static_cast<size_t>(di)] = detail::RoundToByte(sa + (d - d * k));
      }
      if (!(sa > 0.0f)) {
        want = before;  // alpha 0 draws nothing
      } else {
        for (uint32_t d = 0; d < 256; ++d) {
          const uint8_t *r = &color[d * 256], *g = &color[flip(d) * 256], *b = &color[mix(d) * 256];
          uint32_t* w = &want[d * 256];
          const uint32_t a = uint32_t{alpha[d]} << 24;
          for (uint32_t t = 0; t < 256; ++t) w[t] = r[t] | uint32_t{g[255 - t]} << 8 | uint32_t{b[t ^ 0xc3]} << 16 | a;
        }
      }
      for (const Kernel& kernel : kernels) {
        SCOPED_TRACE(kernel.name);
        row = before;
        // u = (px + 0.5) / 256 over a 256-texel row that repeats: texel px % 256.
        const int32_t span[] = {0, kPixels - 1};
        const detail::SpanJob job{row.data(), kPixels, kPixels, 0, 1, span, 0.0f, 0.0f, {0.0f, 1.0f / 256.0f, 0.0f},
                                  {0.5f, 0.0f, 0.0f}, {kWhite, 0.0f, 0.0f}, {kWhite, 0.0f, 0.0f},
                                  {kWhite, 0.0f, 0.0f}, {kWhite, 0.0f, 0.0f}, texels.data(), 256, 1,
                                  static_cast<int32_t>(TextureWrapMode::Repeat), false, blend, nullptr};
        kernel.draw(job);
        if (row != want) {
          const auto first = std::mismatch(row.begin(), row.end(), want.begin()).first - row.begin();
          FAIL() << "texel " << first % 256 << ", destination " << first / 256 << ": " << std::hex
                 << row[static_cast<size_t>(first)] << " against " << want[static_cast<size_t>(first)];
        }
      }
    }
  }
}

}  // namespace
}  // namespace engine
