// platform/engine/render/span_kernel.h
#pragma once
// The row spans of a plain triangle (no stencil, soft clip or rich channels) drawn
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

// A value linear over the triangle: at the centre of pixel (px, py) it is
// row + dx * ((px + 0.5) - x0), its row value row = base + dy * ((py + 0.5) - y0),
// in that order. A plane without slope along the row gives row + 0 * rx, row up to
// the sign of a zero, which no later step tells apart.
struct SpanPlane {
  float base;
  float dx;
  float dy;
};

// What every row of a triangle computes alike when u does not change down its
// columns (no slope along y): per column from `first` on, the wrapped texel column
// (bilinear: the left one, `x1` the right one, `fx` the weight between them),
// worked out by the rasteriser's own rule; and per column the first texel of an
// 8-texel window along a texel row that holds the texel columns of it and of the
// seven columns after it (both of a bilinear pair), or -1 where none does.
// Bilinear rows that share texel rows (v changes by less than a texel a row) also
// get `lerps`: room for two texel rows' horizontal lerps per column, four channel
// planes of `lerpPlane` floats each, so a texel row is weighed along x once for
// all the rows that read it; null where rows rarely share one. `last` is the
// triangle's last column: the last a vector starts at.
struct SpanColumns {
  int32_t first, last;
  const int32_t* x0;
  const int32_t* x1;
  const float* fx;
  const int32_t* window;
  float* lerps;
  int32_t lerpPlane;
};

// Rows of one triangle: the spans of `rows` rows from row py on.
struct SpanJob {
  uint32_t* dst;       // row py's first pixel (RGBA bytes, little-endian words)
  int32_t stride;      // pixels from a row's first to the next's
  int32_t width;       // pixels in a row: a span's vectors may read pixels outside it
                       // and write them back unchanged, within the row
  int32_t py, rows;
  const int32_t* spans;  // per row its pixels lo..hi, inclusive, as two values; lo > hi
                         // draws nothing
  float x0, y0;        // the triangle's first corner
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

// The loop DrawSpan* runs for `job`, to be called for every batch of rows of one
// triangle: its choice rests on what the rows share (texture, filter, blend, the
// planes' slopes along the row) and, when `sameColorEveryRow` (the colour planes
// have no slope at all), on the colour's base values.
using SpanFn = void (*)(const SpanJob&);
SpanFn PickSpanSse2(const SpanJob& job, bool sameColorEveryRow);
SpanFn PickSpanAvx2(const SpanJob& job, bool sameColorEveryRow);

// A column table (SpanColumns) for `count` columns from `first` on, by the same
// operations the span loop runs on the job's u (whose slope down the columns is 0),
// into arrays of (count + 15) & ~7 entries each (whole vectors, and the seven
// columns after the last that its windows span).
using ColumnFn = void (*)(const SpanJob& job, int32_t first, int32_t count, int32_t* x0, int32_t* x1, float* fx,
                          int32_t* window);
void FillColumnsSse2(const SpanJob& job, int32_t first, int32_t count, int32_t* x0, int32_t* x1, float* fx,
                     int32_t* window);
void FillColumnsAvx2(const SpanJob& job, int32_t first, int32_t count, int32_t* x0, int32_t* x1, float* fx,
                     int32_t* window);

}  // namespace engine::detail
