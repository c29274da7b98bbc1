// platform/engine/render/span_kernel.h
#pragma once
// One row span of a plain triangle (no stencil, soft clip or rich channels) drawn
// several pixels at a time with the compiler's vector types: the same float
// operations, lane by lane, as the rasteriser's per-pixel loop, so the bytes are
// the same; white point-sampled texels blend in bytes, proven to give the same.
// Two builds of one kernel: SSE2 (4 lanes) for every x86-64, AVX2 (8 lanes) where
// the processor has it. Plain data in; no allocation; any thread.
// The kernel's files include nothing with inline functions of their own, so no
// AVX2 copy of a shared inline function can reach other callers.

#include <cstdint>

namespace engine::detail {

enum class SpanBlend : uint8_t { Alpha, Additive, Premultiplied };

// A value linear along the row: at pixel px it is row + dx * ((px + 0.5) - x0).
// A flat plane has dx 0, and row + 0 * rx is row up to the sign of a zero, which
// no later step tells apart.
struct SpanPlane {
  float row;
  float dx;
};

// What every row of a triangle computes alike when u does not change down its
// columns (no slope along y): per column from `first` (a multiple of 8) on, the
// wrapped texel column (bilinear: the left one, `x1` the right one, `fx` the
// weight between them), worked out by the rasteriser's own rule; and per eight
// columns the first texel of an 8-texel window along a texel row that holds every
// one of their texel columns (both of a bilinear pair), or -1 where none does.
struct SpanColumns {
  int32_t first;
  const int32_t* x0;
  const int32_t* x1;
  const float* fx;
  const int32_t* window;
};

struct SpanJob {
  uint32_t* dst;       // the row's first pixel (RGBA bytes, little-endian words)
  int32_t lo, hi;      // pixels lo..hi of the row, inclusive
  int32_t width;       // pixels in the row: a span's last vector may read pixels after
                       // hi and write them back unchanged, below this
  float x0;            // the triangle's first corner
  SpanPlane u, v, r, g, b, a;
  const uint32_t* texels;  // null: white
  int32_t texW, texH;
  int32_t wrap;        // TextureWrapMode
  bool bilinear;
  SpanBlend blend;
  const SpanColumns* columns;  // null: u worked out per pixel
};

// Texel index i wrapped into 0..size-1 by the wrap mode: the rasteriser's own
// rule, called by the kernels for the lanes that fall outside the texture.
int32_t WrapTexelOutside(int32_t i, int32_t size, int32_t wrap);

void DrawSpanSse2(const SpanJob& job);
void DrawSpanAvx2(const SpanJob& job);  // only where the processor has AVX2

// The loop DrawSpan* runs for `job`, to be called for every row of one triangle: its
// choice rests on what the rows share (texture, filter, blend, the planes' slopes
// along the row) and, when `sameColorEveryRow` (the colour planes have no slope at
// all), on the colour's row values.
using SpanFn = void (*)(const SpanJob&);
SpanFn PickSpanSse2(const SpanJob& job, bool sameColorEveryRow);
SpanFn PickSpanAvx2(const SpanJob& job, bool sameColorEveryRow);

}  // namespace engine::detail
