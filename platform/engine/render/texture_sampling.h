// platform/engine/render/texture_sampling.h
#pragma once
// Texel addressing and filtering shared by Texture2D's pixel reads and the
// rasteriser, so both wrap and filter alike. Texel centres lie at +0.5; channels
// come out as floats on the 0..255 scale. Pure functions on borrowed pixels, safe
// on any thread while nobody writes the pixels.

#include <cstdint>
#include <climits>

#include "platform/engine/assets/texture.h"
#include "platform/engine/math/color.h"
#include "platform/engine/math/mathf.h"

namespace engine::detail {

// Texel index i wrapped into 0..size-1 by the mode. Mirror reflects at every
// edge; MirrorOnce reflects once around 0 and clamps beyond.
inline int32_t WrapTexel(int32_t i, int32_t size, TextureWrapMode mode) {
  if (static_cast<uint32_t>(i) < static_cast<uint32_t>(size)) return i;
  switch (mode) {
    case TextureWrapMode::Clamp:
      return i < 0 ? 0 : size - 1;
    case TextureWrapMode::Mirror: {
      int64_t period = int64_t{size} * 2;
      int64_t m = int64_t{i} % period;
      if (m < 0) m += period;
      return static_cast<int32_t>(m < size ? m : period - 1 - m);
    }
    case TextureWrapMode::MirrorOnce: {
      int64_t m = i < 0 ? -int64_t{i} - 1 : int64_t{i};
      return static_cast<int32_t>(m < size ? m : size - 1);
    }
    case TextureWrapMode::Repeat:
    default: {
      int32_t m = i % size;
      return m < 0 ? m + size : m;
    }
  }
}

struct Texel {
  float r, g, b, a;  // 0..255
};

// Pixels are rows from the bottom, width * height of them.
struct TexelSource {
  const Color32* pixels;
  int32_t width;
  int32_t height;
  TextureWrapMode wrap;
  FilterMode filter;
};

// Mathf::FloorToInt without the library call: the same result for every input
// (NaN and values outside the int range give the minimum int).
inline int32_t FloorToInt(float x) {
  if (!(x >= -2147483648.0f && x < 2147483648.0f)) return INT32_MIN;
  int32_t i = static_cast<int32_t>(x);
  return i - (x < static_cast<float>(i) ? 1 : 0);
}

inline Texel ToTexel(Color32 c) {
  return {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b), static_cast<float>(c.a)};
}

inline Color32 FetchTexel(const TexelSource& s, int32_t x, int32_t y) {
  x = WrapTexel(x, s.width, s.wrap);
  y = WrapTexel(y, s.height, s.wrap);
  return s.pixels[static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x)];
}

inline Texel SamplePoint(const TexelSource& s, float u, float v) {
  float x = u * static_cast<float>(s.width);
  float y = v * static_cast<float>(s.height);
  return ToTexel(FetchTexel(s, FloorToInt(x), FloorToInt(y)));
}

// The four texels around (u, v), weighted by where the point lies between their
// centres: first along x (bottom and top rows), then along y.
inline Texel SampleBilinear(const TexelSource& s, float u, float v) {
  float x = u * static_cast<float>(s.width) - 0.5f;
  float y = v * static_cast<float>(s.height) - 0.5f;
  int32_t x0 = FloorToInt(x), y0 = FloorToInt(y);
  float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  if (!(fx >= 0.0f && fx < 1.0f)) fx = 0.0f;  // non-finite or out-of-range coordinates
  if (!(fy >= 0.0f && fy < 1.0f)) fy = 0.0f;
  int32_t x1 = x0 == INT32_MAX ? x0 : x0 + 1, y1 = y0 == INT32_MAX ? y0 : y0 + 1;
  Texel a = ToTexel(FetchTexel(s, x0, y0)), b = ToTexel(FetchTexel(s, x1, y0));
  Texel c = ToTexel(FetchTexel(s, x0, y1)), d = ToTexel(FetchTexel(s, x1, y1));
  auto lerp = [](float p, float q, float t) { return p + (q - p) * t; };
  Texel bottom{lerp(a.r, b.r, fx), lerp(a.g, b.g, fx), lerp(a.b, b.b, fx), lerp(a.a, b.a, fx)};
  Texel top{lerp(c.r, d.r, fx), lerp(c.g, d.g, fx), lerp(c.b, d.b, fx), lerp(c.a, d.a, fx)};
  return {lerp(bottom.r, top.r, fy), lerp(bottom.g, top.g, fy), lerp(bottom.b, top.b, fy),
          lerp(bottom.a, top.a, fy)};
}

// Point for FilterMode::Point, bilinear otherwise (trilinear has no mip levels here).
inline Texel Sample(const TexelSource& s, float u, float v) {
  return s.filter == FilterMode::Point ? SamplePoint(s, u, v) : SampleBilinear(s, u, v);
}

}  // namespace engine::detail
