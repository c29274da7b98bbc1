// platform/engine/render/span_kernel_impl.h
#pragma once
// The span kernel, written once for the lane count ORLITH_SPAN_LANES that the
// including file defines before it (span_kernel_sse2.cpp, span_kernel_avx2.cpp).
// Everything here has internal linkage. Each lane runs exactly the float operations
// of the rasteriser's per-pixel loop, in the same order (no contraction: the build
// passes -ffp-contract=off), so every byte matches it; the byte blend (BlendBytes)
// gives the same bytes by proof and an exhaustive test.

#include <cstdint>

#include "platform/engine/render/span_kernel.h"

#if defined(__SSE2__)
#include <immintrin.h>  // always-inline intrinsics only: nothing is emitted out of line
#endif

namespace engine::detail {
namespace {

constexpr int kLanes = ORLITH_SPAN_LANES;
// Every helper is folded into the span loop: called out of line, vectors would pass
// through memory.
#define ORLITH_SPAN_INLINE inline __attribute__((always_inline))
typedef float F __attribute__((vector_size(kLanes * 4)));
typedef int32_t I __attribute__((vector_size(kLanes * 4)));
typedef uint32_t U __attribute__((vector_size(kLanes * 4)));

constexpr float kInv255 = 1.0f / 255.0f;

ORLITH_SPAN_INLINE F Splat(float x) { return F{} + x; }
ORLITH_SPAN_INLINE I SplatI(int32_t x) { return I{} + x; }
ORLITH_SPAN_INLINE F Sel(I m, F a, F b) { return (F)(((I)a & m) | ((I)b & ~m)); }
ORLITH_SPAN_INLINE I SelI(I m, I a, I b) { return (a & m) | (b & ~m); }
ORLITH_SPAN_INLINE F ToF(I i) { return __builtin_convertvector(i, F); }

ORLITH_SPAN_INLINE bool Any(I m) {
#if defined(__AVX2__) && ORLITH_SPAN_LANES == 8
  return _mm256_movemask_ps((__m256)m) != 0;
#elif defined(__SSE2__) && ORLITH_SPAN_LANES == 4
  return _mm_movemask_ps((__m128)m) != 0;
#else
  int32_t any = 0;
  for (int l = 0; l < kLanes; ++l) any |= m[l];
  return any != 0;
#endif
}

// FloorToInt per lane: NaN and values outside the int range give the minimum int,
// as the x86 conversion of such a value does.
ORLITH_SPAN_INLINE I FloorI(F x) {
#if defined(__AVX2__) && ORLITH_SPAN_LANES == 8
  return (I)_mm256_cvttps_epi32(_mm256_floor_ps((__m256)x));
#else
  const I in = (x >= -2147483648.0f) & (x < 2147483648.0f);
  const F xs = Sel(in, x, Splat(0.0f));
  I i = __builtin_convertvector(xs, I);
  i = i + (xs < ToF(i));  // a true compare is -1
  return SelI(in, i, SplatI(INT32_MIN));
#endif
}

// Clamp (1) and Repeat (0) of a power-of-two size wrap in the vector; the rest go
// lane by lane through the rasteriser's rule, only where a lane falls outside.
ORLITH_SPAN_INLINE I Wrap(I i, int32_t size, int32_t mode) {
  if (mode == 1) {
    i = SelI(i < 0, SplatI(0), i);
    return SelI(i >= size, SplatI(size - 1), i);
  }
  if (mode == 0 && (size & (size - 1)) == 0) return i & (size - 1);
  const I outside = (U)i >= (U)SplatI(size);
  if (!Any(outside)) return i;
  for (int l = 0; l < kLanes; ++l) {
    if (outside[l]) i[l] = WrapTexelOutside(i[l], size, mode);
  }
  return i;
}

// Lane by lane: on the processors measured, the AVX2 gather instruction was
// slower than eight loads. With AVX2, lanes that all fall within the eight texels
// from the first lane's (a magnified row, the common case) take one load and a
// permute; the window is moved back from the end of the texels, which every index
// lies below.
#if defined(__AVX2__) && ORLITH_SPAN_LANES == 8
ORLITH_SPAN_INLINE int32_t WindowStart(int32_t first, int32_t count) {
  return first < count - 8 ? first : count - 8;
}
// True when every lane of `offset` is within 0..7.
ORLITH_SPAN_INLINE bool InWindow(I offset) {
  return _mm256_testz_si256((__m256i)offset, _mm256_set1_epi32(~7)) != 0;
}
ORLITH_SPAN_INLINE U Permute(const uint32_t* texels, int32_t start, I offset) {
  const __m256i window = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels + start));
  return (U)_mm256_permutevar8x32_epi32(window, (__m256i)offset);
}
#endif

ORLITH_SPAN_INLINE U GatherLanes(const uint32_t* texels, I index) {
  U out;
  for (int l = 0; l < kLanes; ++l) out[l] = texels[index[l]];
  return out;
}

ORLITH_SPAN_INLINE U Gather(const uint32_t* texels, int32_t count, I index) {
#if defined(__AVX2__) && ORLITH_SPAN_LANES == 8
  if (count >= 8) {
    const int32_t start = WindowStart(index[0], count);
    const I offset = index - start;
    if (InWindow(offset)) return Permute(texels, start, offset);
  }
#else
  (void)count;
#endif
  return GatherLanes(texels, index);
}

// Two gathers whose lanes lie close together (a texel and its right neighbour),
// from one window where they fit.
struct TexelPair {
  U left, right;
};
ORLITH_SPAN_INLINE TexelPair Gather2(const uint32_t* texels, int32_t count, I left, I right) {
#if defined(__AVX2__) && ORLITH_SPAN_LANES == 8
  if (count >= 8) {
    const int32_t start = WindowStart(left[0], count);
    const I offsetL = left - start, offsetR = right - start;
    if (InWindow(offsetL | offsetR)) return {Permute(texels, start, offsetL), Permute(texels, start, offsetR)};
  }
#endif
  return {Gather(texels, count, left), Gather(texels, count, right)};
}

// Byte kC of every lane (0 red .. 3 alpha) as a float.
template <int kC>
ORLITH_SPAN_INLINE F Channel(U p) {
  if constexpr (kC == 3) {
    return ToF((I)(p >> 24));
  } else {
#if defined(__AVX2__) && ORLITH_SPAN_LANES == 8
    constexpr char z = -128;  // a zero byte
    const __m256i pick = _mm256_setr_epi8(kC, z, z, z, kC + 4, z, z, z, kC + 8, z, z, z, kC + 12, z, z, z, kC, z, z,
                                          z, kC + 4, z, z, z, kC + 8, z, z, z, kC + 12, z, z, z);
    return ToF((I)_mm256_shuffle_epi8((__m256i)p, pick));
#else
    return ToF((I)((p >> (8 * kC)) & 0xffu));
#endif
  }
}

// Clamp to 0..255 (NaN to 0), then halves to even. The x86 max takes its second
// operand for a NaN (and for equal zeros), so max then min is the same clamp in two
// instructions; the conversion rounds as the per-pixel rule's 2^23 add does (both
// follow the one rounding mode, nearest-even unless someone changed it).
ORLITH_SPAN_INLINE U ToByte(F v) {
#if defined(__AVX2__) && ORLITH_SPAN_LANES == 8
  const __m256 c = _mm256_min_ps(_mm256_max_ps((__m256)v, _mm256_setzero_ps()), _mm256_set1_ps(255.0f));
  return (U)_mm256_cvtps_epi32(c);
#elif defined(__SSE2__) && ORLITH_SPAN_LANES == 4
  const __m128 c = _mm_min_ps(_mm_max_ps((__m128)v, _mm_setzero_ps()), _mm_set1_ps(255.0f));
  return (U)_mm_cvtps_epi32(c);
#else
  F c = Sel(v < 255.0f, v, Splat(255.0f));
  c = Sel(v > 0.0f, c, Splat(0.0f));
  return (U)(c + 8388608.0f) - 0x4B000000u;
#endif
}

ORLITH_SPAN_INLINE F Eval(float row, const SpanPlane& p, F rx) { return Splat(row) + Splat(p.dx) * rx; }

// The plane's value at the row's pixel centres, before the part along the row.
ORLITH_SPAN_INLINE float RowValue(const SpanPlane& p, float ry) { return p.base + p.dy * ry; }

ORLITH_SPAN_INLINE F Lerp(F p, F q, F t) { return p + (q - p) * t; }

// What the row coordinate v settles: the texel rows (as offsets) and, for
// bilinear, the weight between them. Found once per span when v does not change
// along the row.
struct Rows {
  I row0, row1;
  F fy;
};

ORLITH_SPAN_INLINE Rows PointRows(const SpanJob& j, F v) {
  const F h = Splat(static_cast<float>(j.texH));
  return {Wrap(FloorI(v * h), j.texH, j.wrap) * j.texW, I{}, F{}};
}

ORLITH_SPAN_INLINE Rows BilinearRows(const SpanJob& j, F v) {
  const F y = v * Splat(static_cast<float>(j.texH)) - 0.5f;
  const I y0 = FloorI(y);
  F fy = y - ToF(y0);
  fy = Sel((fy >= 0.0f) & (fy < 1.0f), fy, Splat(0.0f));
  const I y1 = SelI(y0 == INT32_MAX, y0, y0 + 1);
  return {Wrap(y0, j.texH, j.wrap) * j.texW, Wrap(y1, j.texH, j.wrap) * j.texW, fy};
}

// The wrapped texel column of u, point-sampled.
ORLITH_SPAN_INLINE I PointColumn(const SpanJob& j, F u) {
  return Wrap(FloorI(u * Splat(static_cast<float>(j.texW))), j.texW, j.wrap);
}

ORLITH_SPAN_INLINE U PointTexels(const SpanJob& j, F u, const Rows& r) {
  return Gather(j.texels, j.texW * j.texH, r.row0 + PointColumn(j, u));
}

// Lanes from column px on, read from the triangle's column table.
ORLITH_SPAN_INLINE I ColumnLanes(const int32_t* column, const SpanColumns& c, int32_t px) {
  I out;
  __builtin_memcpy(&out, column + (px - c.first), sizeof out);
  return out;
}

// The texel window of the eight columns from px on, or -1.
ORLITH_SPAN_INLINE int32_t ColumnWindow(const SpanColumns& c, int32_t px) { return c.window[px - c.first]; }

// Point texels of the lanes from px on, their columns from the table; with the
// same texel row for every lane (kRowV) and a window, one load and a permute.
template <bool kRowV>
ORLITH_SPAN_INLINE U PointTexelsOfColumns(const SpanJob& j, const SpanColumns& c, int32_t px, const Rows& r) {
  const I tx = ColumnLanes(c.x0, c, px);
#if defined(__AVX2__) && ORLITH_SPAN_LANES == 8
  if constexpr (kRowV) {
    const int32_t w = ColumnWindow(c, px);
    if (w >= 0) return Permute(j.texels, r.row0[0] + w, tx - w);
  }
#endif
  return Gather(j.texels, j.texW * j.texH, r.row0 + tx);
}


// Point-sampled texels under a colour of exactly 255 in every channel, in 8-bit
// integers. There the float rule computes, up to rounding errors far below 1/510, a
// byte blend n / 255 whose numerator n is an integer; n / 255 is never a half (255
// is odd), so rounding it to nearest gives the float rule's byte, which a test
// checks for every texel, alpha and destination byte. Two channels share each
// 32-bit lane as 16-bit halves (red and blue, green and alpha).
typedef uint16_t H __attribute__((vector_size(kLanes * 4)));

// round(x / 255) for x <= 65152 (at most 255 * 255 + 127 here): (x + 127) / 255 as
// shifts, exact below 65535.
ORLITH_SPAN_INLINE H Div255(H x) {
  x = x + 127;
  return (x + 1 + (x >> 8)) >> 8;
}

// Bytes of the two vectors added with saturation at 255.
ORLITH_SPAN_INLINE U AddBytesSaturated(U p, U q) {
#if defined(__AVX2__) && ORLITH_SPAN_LANES == 8
  return (U)_mm256_adds_epu8((__m256i)p, (__m256i)q);
#elif defined(__SSE2__) && ORLITH_SPAN_LANES == 4
  return (U)_mm_adds_epu8((__m128i)p, (__m128i)q);
#else
  U out{};
  for (int shift = 0; shift < 32; shift += 8) {
    const U sum = ((p >> shift) & 0xffu) + ((q >> shift) & 0xffu);
    out |= (U)SelI((I)(sum > 255u), SplatI(255), (I)sum) << shift;
  }
  return out;
#endif
}

template <SpanBlend kBlend>
ORLITH_SPAN_INLINE U BlendBytes(U t, U d) {
  const U m = U{} + 0x00ff00ffu;
  const U a = t >> 24;
  const H a2 = (H)(a | a << 16), ia2 = (H)(m - (a | a << 16));
  const H trb = (H)(t & m), tag = (H)((t >> 8) & m);
  const H drb = (H)(d & m), dag = (H)((d >> 8) & m);
  if constexpr (kBlend == SpanBlend::Additive) {
    // dst + texel * a / 255, alpha too (its texel byte is a).
    return AddBytesSaturated(d, (U)Div255(trb * a2) | (U)Div255(tag * a2) << 8);
  } else if constexpr (kBlend == SpanBlend::Premultiplied) {
    // texel + dst * (255 - a) / 255; a texel of alpha 0 leaves the pixel.
    const U out = AddBytesSaturated(t, (U)Div255(drb * ia2) | (U)Div255(dag * ia2) << 8);
    return (U)SelI((I)(a != 0u), (I)out, (I)d);
  } else {
    // (texel * a + dst * (255 - a)) / 255; alpha a * 255 + dst * (255 - a). At a
    // of 0 this is the pixel as it was.
    const H tag255 = (H)((U)tag | 0x00ff0000u);
    return (U)Div255(trb * a2 + drb * ia2) | (U)Div255(tag255 * a2 + dag * ia2) << 8;
  }
}

// The texels a lane's colour is read from: one (point), or the four around the
// point and the weights between them (bilinear).
struct Taps {
  U a, b, c, d;  // bottom left, bottom right, top left, top right
  F fx, fy;
};

// The wrapped texel columns left and right of u and the weight between them.
struct Columns {
  I x0, x1;
  F fx;
};
ORLITH_SPAN_INLINE Columns BilinearColumns(const SpanJob& j, F u) {
  const F x = u * Splat(static_cast<float>(j.texW)) - 0.5f;
  const I x0 = FloorI(x);
  F fx = x - ToF(x0);
  fx = Sel((fx >= 0.0f) & (fx < 1.0f), fx, Splat(0.0f));
  const I x1 = SelI(x0 == INT32_MAX, x0, x0 + 1);
  return {Wrap(x0, j.texW, j.wrap), Wrap(x1, j.texW, j.wrap), fx};
}

ORLITH_SPAN_INLINE Taps BilinearTaps(const SpanJob& j, F u, const Rows& r) {
  const Columns c = BilinearColumns(j, u);
  const int32_t n = j.texW * j.texH;
  const TexelPair bottom = Gather2(j.texels, n, r.row0 + c.x0, r.row0 + c.x1);
  const TexelPair top = Gather2(j.texels, n, r.row1 + c.x0, r.row1 + c.x1);
  return {bottom.left, bottom.right, top.left, top.right, c.fx, r.fy};
}

// The texel pairs of the lanes' columns from px on, in texel rows `rows` (each
// lane's first texel); with every lane in one texel row (kRowV) and a window, one
// load and two permutes.
template <bool kRowV>
ORLITH_SPAN_INLINE TexelPair ColumnPair(const SpanJob& j, const SpanColumns& c, int32_t px, I rows) {
  const I wx0 = ColumnLanes(c.x0, c, px), wx1 = ColumnLanes(c.x1, c, px);
#if defined(__AVX2__) && ORLITH_SPAN_LANES == 8
  if constexpr (kRowV) {
    const int32_t w = ColumnWindow(c, px);
    if (w >= 0) return {Permute(j.texels, rows[0] + w, wx0 - w), Permute(j.texels, rows[0] + w, wx1 - w)};
  }
#endif
  return Gather2(j.texels, j.texW * j.texH, rows + wx0, rows + wx1);
}

ORLITH_SPAN_INLINE F ColumnWeights(const SpanColumns& c, int32_t px) {
  F fx;
  __builtin_memcpy(&fx, c.fx + (px - c.first), sizeof fx);
  return fx;
}

template <bool kRowV>
ORLITH_SPAN_INLINE Taps BilinearTapsOfColumns(const SpanJob& j, const SpanColumns& c, int32_t px, const Rows& r) {
  const TexelPair bottom = ColumnPair<kRowV>(j, c, px, r.row0), top = ColumnPair<kRowV>(j, c, px, r.row1);
  return {bottom.left, bottom.right, top.left, top.right, ColumnWeights(c, px), r.fy};
}

// Bilinear texels whose lerps along x were worked out once for their texel rows
// (LerpRows): the lanes' first column in the bottom and top rows' channel planes,
// and the weight between the rows.
struct LerpTaps {
  const float* bottom;
  const float* top;
  int32_t plane;
  F fy;
};

// Columns px..px + kLanes - 1 of one texel row (its first texel at `row`) weighed
// along x into the channel planes: the first step of TapChannel, on the same texels.
ORLITH_SPAN_INLINE void LerpColumns(const SpanJob& j, const SpanColumns& c, int32_t px, int32_t row, float* planes) {
  const TexelPair t = ColumnPair<true>(j, c, px, SplatI(row));
  const F fx = ColumnWeights(c, px);
  float* const out = planes + (px - c.first);
  const F r = Lerp(Channel<0>(t.left), Channel<0>(t.right), fx), g = Lerp(Channel<1>(t.left), Channel<1>(t.right), fx);
  const F b = Lerp(Channel<2>(t.left), Channel<2>(t.right), fx), a = Lerp(Channel<3>(t.left), Channel<3>(t.right), fx);
  __builtin_memcpy(out, &r, sizeof r);
  __builtin_memcpy(out + c.lerpPlane, &g, sizeof g);
  __builtin_memcpy(out + 2 * c.lerpPlane, &b, sizeof b);
  __builtin_memcpy(out + 3 * c.lerpPlane, &a, sizeof a);
}

// The lerps along x of the two texel rows last asked for, kept while a batch's rows
// read them: with v changing by less than a texel a row, each row needs at most one
// texel row that the row before did not, so most rows weigh none.
class LerpRows {
 public:
  explicit LerpRows(const SpanColumns& c)
      : slots_{{-1, 0, -1, c.lerps}, {-1, 0, -1, c.lerps + 4 * static_cast<int64_t>(c.lerpPlane)}} {}

  // The planes of texel rows `bottom` and `top` (their first texels), filled over
  // the vectors lo, lo + kLanes, ... up to hi, as the span loop steps.
  struct Pair {
    const float* bottom;
    const float* top;
  };
  Pair Fill(const SpanJob& j, const SpanColumns& c, int32_t bottom, int32_t top, int32_t lo, int32_t hi) {
    const int32_t end = lo + (hi - lo) / kLanes * kLanes + (kLanes - 1);  // the last vector's last column
    Slot* b = Find(bottom);
    Slot* t = top == bottom ? b : Find(top);
    if (!b) b = Take(t, bottom, lo);
    if (!t) t = top == bottom ? b : Take(b, top, lo);
    if (lo < b->lo || end > b->hi) Extend(j, c, *b, lo, end);
    if (t != b && (lo < t->lo || end > t->hi)) Extend(j, c, *t, lo, end);
    return {b->planes, t->planes};
  }

 private:
  struct Slot {
    int32_t row, lo, hi;  // hi < lo: no column filled yet
    float* planes;
  };
  Slot* Find(int32_t row) {
    for (Slot& s : slots_) {
      if (s.row == row) return &s;
    }
    return nullptr;
  }
  Slot* Take(const Slot* keep, int32_t row, int32_t lo) {
    Slot* s = keep == &slots_[0] ? &slots_[1] : &slots_[0];
    s->row = row, s->lo = lo, s->hi = lo - 1;
    return s;
  }
  // Columns lo..end filled where they were not, a vector at a time outwards from
  // the filled ones (from lo, as the span loop steps, in a new slot), each vector
  // within the triangle's columns, whose windows the table holds. A span edge moves
  // a column or so a row, so one vector serves the rows of a few. A column filled
  // twice gets the same values.
  static void Extend(const SpanJob& job, const SpanColumns& columns, Slot& s, int32_t lo, int32_t end) {
    const SpanJob j = job;  // local copies: the planes' stores cannot alias them
    const SpanColumns c = columns;
    int32_t filledLo = s.lo, filledHi = s.hi;
    while (filledLo > lo) {
      filledLo = filledLo - kLanes > c.first ? filledLo - kLanes : c.first;
      LerpColumns(j, c, filledLo, s.row, s.planes);
    }
    while (filledHi < end) {
      const int32_t px = filledHi + 1 < c.last ? filledHi + 1 : c.last;
      LerpColumns(j, c, px, s.row, s.planes);
      filledHi = px + (kLanes - 1);
    }
    s.lo = filledLo, s.hi = filledHi;
  }
  Slot slots_[2];
};

// Channel kC of the sample: bilinear weighs first along x (bottom and top rows),
// then along y.
template <bool kBilinear, int kC>
ORLITH_SPAN_INLINE F TapChannel(const LerpTaps& t) {
  F bottom, top;
  __builtin_memcpy(&bottom, t.bottom + kC * t.plane, sizeof bottom);
  __builtin_memcpy(&top, t.top + kC * t.plane, sizeof top);
  return Lerp(bottom, top, t.fy);
}

template <bool kBilinear, int kC>
ORLITH_SPAN_INLINE F TapChannel(const Taps& t) {
  if constexpr (kBilinear) {
    const F bottom = Lerp(Channel<kC>(t.a), Channel<kC>(t.b), t.fx);
    const F top = Lerp(Channel<kC>(t.c), Channel<kC>(t.d), t.fx);
    return Lerp(bottom, top, t.fy);
  } else {
    return Channel<kC>(t.a);
  }
}

// Channel kC of the source: the sample times the colour / 255, or the colour alone.
template <bool kTextured, bool kBilinear, int kC, class T>
ORLITH_SPAN_INLINE F Source(const T& taps, F color) {
  if constexpr (kTextured) {
    return TapChannel<kBilinear, kC>(taps) * color * kInv255;
  } else {
    (void)taps;
    return color;
  }
}

// Channel kC of the source s over the pixels' channel, as a byte in its place.
template <SpanBlend kBlend, int kC>
ORLITH_SPAN_INLINE U BlendChannel(F s, F k, U dst) {
  const F d = Channel<kC>(dst);
  F o;
  if constexpr (kBlend == SpanBlend::Additive) {
    o = d + s * k;
  } else if constexpr (kBlend == SpanBlend::Premultiplied || kC == 3) {
    o = s + (d - d * k);  // alpha blends its own alpha this way too
  } else {
    o = d + (s - d) * k;
  }
  return ToByte(o) << (8 * kC);
}

// One instantiation per texture use, filter, colour planes, row coordinate, blend,
// column table and kept texel rows (kLerpRows: bilinear, the same texel rows along
// each row), so the loop holds no test of them. A plane without slope along the
// row gives row + 0 * rx, its row value up to the sign of a zero, so it is taken
// once a row.
template <bool kTextured, bool kBilinear, bool kFlatColor, bool kRowV, SpanBlend kBlend, bool kWhite, bool kColumns,
          bool kLerpRows>
void DrawSpanOf(const SpanJob& job) {
  static_assert(kTextured || !kColumns);
  static_assert(!kLerpRows || (kColumns && kBilinear && kRowV));
  const SpanJob j = job;  // a local copy: stores to the rows cannot alias it
  SpanColumns columns{};
  if constexpr (kColumns) columns = *j.columns;
  LerpRows lerpRows(kLerpRows ? columns : SpanColumns{});
  I iota;
  for (int l = 0; l < kLanes; ++l) iota[l] = l;
  auto rowsAt = [&j](F v) { return kBilinear ? BilinearRows(j, v) : PointRows(j, v); };
  for (int32_t row = 0; row < j.rows; ++row) {
    const int32_t lo = j.spans[2 * row], hi = j.spans[2 * row + 1];
    uint32_t* const dst = j.dst + static_cast<int64_t>(row) * j.stride;
    if (row + 1 < j.rows) {
      // The next row's pixels lie a row away, past what the processor fetches ahead
      // on its own: asked for now, they arrive while this row is drawn.
      const int32_t nextLo = j.spans[2 * row + 2], nextHi = j.spans[2 * row + 3];
      for (int32_t p = nextLo; p <= nextHi; p += 16) __builtin_prefetch(dst + j.stride + p, 1);
      if (nextLo <= nextHi) __builtin_prefetch(dst + j.stride + nextHi, 1);
    }
    if (lo > hi) continue;
    const float ry = (static_cast<float>(j.py + row) + 0.5f) - j.y0;
    const float ur = RowValue(j.u, ry), vr = RowValue(j.v, ry);
    const float rr = RowValue(j.r, ry), gr = RowValue(j.g, ry), br = RowValue(j.b, ry), ar = RowValue(j.a, ry);
    const F cr0 = Splat(rr), cg0 = Splat(gr), cb0 = Splat(br), ca0 = Splat(ar);
    Rows rows0{};
    if constexpr (kTextured && kRowV) rows0 = rowsAt(Splat(vr));
    LerpRows::Pair lerped{};
    if constexpr (kLerpRows) lerped = lerpRows.Fill(j, columns, rows0.row0[0], rows0.row1[0], lo, hi);
    // The lanes' pixels from px on, blended over `pixels`; lanes with nothing drawn
    // keep their pixel.
    auto blend = [&](int32_t px, U pixels) __attribute__((always_inline)) -> U {
      const F rx = (ToF(iota + px) + 0.5f) - j.x0;
      auto sample = [&]() __attribute__((always_inline)) {
        if constexpr (kLerpRows) {
          const int32_t at = px - columns.first;
          return LerpTaps{lerped.bottom + at, lerped.top + at, columns.lerpPlane, rows0.fy};
        } else {
          return Taps{};
        }
      };
      auto taps = sample();
      if constexpr (kTextured && !kLerpRows) {
        const Rows rows = kRowV ? rows0 : rowsAt(Eval(vr, j.v, rx));
        if constexpr (kColumns && kBilinear) {
          taps = BilinearTapsOfColumns<kRowV>(j, columns, px, rows);
        } else if constexpr (kColumns) {
          taps.a = PointTexelsOfColumns<kRowV>(j, columns, px, rows);
        } else if constexpr (kBilinear) {
          taps = BilinearTaps(j, Eval(ur, j.u, rx), rows);
        } else {
          taps.a = PointTexels(j, Eval(ur, j.u, rx), rows);
        }
      }
      if constexpr (kWhite && !kBilinear) return BlendBytes<kBlend>(taps.a, pixels);
      F cr = cr0, cg = cg0, cb = cb0, ca = ca0;  // flat along the row
      if constexpr (kWhite) cr = cg = cb = ca = Splat(255.0f);  // the same value, as a constant
      if constexpr (!kFlatColor) {
        cr = Eval(rr, j.r, rx), cg = Eval(gr, j.g, rx), cb = Eval(br, j.b, rx), ca = Eval(ar, j.a, rx);
      }
      // Channel by channel, so few vectors are live at once.
      const F sa = Source<kTextured, kBilinear, 3>(taps, ca);
      const I drawn = sa > 0.0f;
      if (!Any(drawn)) return pixels;
      const F k = Sel(sa < 255.0f, sa, Splat(255.0f)) * kInv255;
      U packed = BlendChannel<kBlend, 3>(sa, k, pixels);
      packed |= BlendChannel<kBlend, 0>(Source<kTextured, kBilinear, 0>(taps, cr), k, pixels);
      packed |= BlendChannel<kBlend, 1>(Source<kTextured, kBilinear, 1>(taps, cg), k, pixels);
      packed |= BlendChannel<kBlend, 2>(Source<kTextured, kBilinear, 2>(taps, cb), k, pixels);
      return (U)SelI(drawn, (I)packed, (I)pixels);
    };
    auto whole = [&](int32_t px) __attribute__((always_inline)) {
      U pixels;
      __builtin_memcpy(&pixels, dst + px, sizeof pixels);
      pixels = blend(px, pixels);
      __builtin_memcpy(dst + px, &pixels, sizeof pixels);
    };
    // The span's last vector, with lanes past its end. Within the row it is one load
    // and one store, the pixels after the span written back as they were: cheaper
    // than lane-by-lane copies, and a masked store is slow on some processors.
    auto part = [&](int32_t px) __attribute__((always_inline)) {
      const I lanes = iota + px <= hi;
      if (px + kLanes <= j.width) {
        U pixels;
        __builtin_memcpy(&pixels, dst + px, sizeof pixels);
        pixels = (U)SelI(lanes, (I)blend(px, pixels), (I)pixels);
        __builtin_memcpy(dst + px, &pixels, sizeof pixels);
        return;
      }
      // At the row's end: only the span's pixels are read and written.
#if defined(__AVX2__) && ORLITH_SPAN_LANES == 8
      U pixels = (U)_mm256_maskload_epi32(reinterpret_cast<const int*>(dst + px), (__m256i)lanes);
      pixels = blend(px, pixels);
      _mm256_maskstore_epi32(reinterpret_cast<int*>(dst + px), (__m256i)lanes, (__m256i)pixels);
#else
      const int32_t n = hi - px + 1;
      U pixels{};
      for (int l = 0; l < n; ++l) pixels[l] = dst[px + l];
      pixels = (U)SelI(lanes, (I)blend(px, pixels), (I)pixels);
      for (int l = 0; l < n; ++l) dst[px + l] = pixels[l];
#endif
    };
    int32_t px = lo;
    for (; px <= hi - (kLanes - 1); px += kLanes) whole(px);
    if (px <= hi) part(px);
  }
}

template <bool kTextured, bool kBilinear, bool kFlatColor, bool kRowV, bool kWhite, bool kColumns, bool kLerpRows>
SpanFn PickBlend(const SpanJob& j) {
  switch (j.blend) {
    case SpanBlend::Additive:
      return DrawSpanOf<kTextured, kBilinear, kFlatColor, kRowV, SpanBlend::Additive, kWhite, kColumns, kLerpRows>;
    case SpanBlend::Premultiplied:
      return DrawSpanOf<kTextured, kBilinear, kFlatColor, kRowV, SpanBlend::Premultiplied, kWhite, kColumns,
                        kLerpRows>;
    case SpanBlend::Alpha:
    default:
      return DrawSpanOf<kTextured, kBilinear, kFlatColor, kRowV, SpanBlend::Alpha, kWhite, kColumns, kLerpRows>;
  }
}

template <bool kTextured, bool kBilinear, bool kFlatColor, bool kRowV, bool kWhite>
SpanFn PickColumns(const SpanJob& j) {
  if constexpr (kTextured) {
    if constexpr (kBilinear && kRowV) {
      if (j.columns && j.columns->lerps) {
        return PickBlend<kTextured, kBilinear, kFlatColor, kRowV, kWhite, true, true>(j);
      }
    }
    if (j.columns) return PickBlend<kTextured, kBilinear, kFlatColor, kRowV, kWhite, true, false>(j);
  }
  return PickBlend<kTextured, kBilinear, kFlatColor, kRowV, kWhite, false, false>(j);
}

template <bool kTextured, bool kBilinear, bool kFlatColor, bool kWhite = false>
SpanFn PickRow(const SpanJob& j) {
  if (!kTextured || j.v.dx == 0.0f) return PickColumns<kTextured, kBilinear, kFlatColor, true, kWhite>(j);
  return PickColumns<kTextured, kBilinear, kFlatColor, false, kWhite>(j);
}

template <bool kTextured, bool kBilinear>
SpanFn PickColor(const SpanJob& j, bool sameColorEveryRow) {
  if (j.r.dx == 0.0f && j.g.dx == 0.0f && j.b.dx == 0.0f && j.a.dx == 0.0f) {
    // A white, opaque colour: point-sampled texels blend in bytes, bilinear ones
    // take the colour as a constant.
    if constexpr (kTextured) {
      if (sameColorEveryRow && j.r.base == 255.0f && j.g.base == 255.0f && j.b.base == 255.0f && j.a.base == 255.0f) {
        return PickRow<kTextured, kBilinear, true, true>(j);
      }
    }
    return PickRow<kTextured, kBilinear, true>(j);
  }
  return PickRow<kTextured, kBilinear, false>(j);
}

SpanFn PickSpanImpl(const SpanJob& j, bool sameColorEveryRow) {
  if (!j.texels) return PickColor<false, false>(j, sameColorEveryRow);
  if (j.bilinear) return PickColor<true, true>(j, sameColorEveryRow);
  return PickColor<true, false>(j, sameColorEveryRow);
}

// The column table, its texel columns from the same vector operations as the span
// loop's (every row's u at a column is its base plus the part along the row).
void FillColumnsImpl(const SpanJob& j, int32_t first, int32_t count, int32_t* x0, int32_t* x1, float* fx,
                     int32_t* window) {
  I iota;
  for (int l = 0; l < kLanes; ++l) iota[l] = l;
  const int32_t filled = (count + 15) & ~7;
  for (int32_t c = 0; c < filled; c += kLanes) {
    const F u = Eval(j.u.base, j.u, (ToF(iota + (first + c)) + 0.5f) - j.x0);
    Columns out{};
    if (j.bilinear) {
      out = BilinearColumns(j, u);
    } else {
      out.x0 = out.x1 = PointColumn(j, u);
    }
    __builtin_memcpy(x0 + c, &out.x0, sizeof out.x0);
    __builtin_memcpy(x1 + c, &out.x1, sizeof out.x1);
    __builtin_memcpy(fx + c, &out.fx, sizeof out.fx);
  }
  // Each column's window: the least texel column of it and the seven after it, moved
  // back from the row's end, where the greatest lies within eight of it.
  const I none = SplatI(-1), last = SplatI(j.texW - 8);
  for (int32_t c = 0; c + 8 <= count; c += kLanes) {
    I lo = SplatI(INT32_MAX), hi = SplatI(INT32_MIN);
    for (int32_t k = 0; k < 8; ++k) {
      I a, b;
      __builtin_memcpy(&a, x0 + c + k, sizeof a);
      __builtin_memcpy(&b, x1 + c + k, sizeof b);
      lo = SelI(a < lo, a, lo), lo = SelI(b < lo, b, lo);
      hi = SelI(a > hi, a, hi), hi = SelI(b > hi, b, hi);
    }
    const I start = SelI(last < lo, last, lo);
    I w = SelI(hi - start <= 7, start, none);
    if (j.texW < 8) w = none;
    __builtin_memcpy(window + c, &w, sizeof w);
  }
}

// Rows alone: their colour is the same on every row when it has no slope down them.
void DrawSpanImpl(const SpanJob& j) {
  PickSpanImpl(j, j.r.dy == 0.0f && j.g.dy == 0.0f && j.b.dy == 0.0f && j.a.dy == 0.0f)(j);
}

}  // namespace
}  // namespace engine::detail

#undef ORLITH_SPAN_INLINE
