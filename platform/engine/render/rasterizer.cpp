#include "platform/engine/render/rasterizer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/engine/render/rich_encoding.h"
#include "platform/engine/render/span_kernel.h"
#include "platform/engine/render/texture_sampling.h"

namespace engine {

namespace detail {

int32_t WrapTexelOutside(int32_t i, int32_t size, int32_t wrap) {
  return WrapTexel(i, size, static_cast<TextureWrapMode>(wrap));
}

namespace {
// One vector width's entry points.
struct SpanKernel {
  SpanFn (*pick)(const SpanJob&, bool);
  ColumnFn fillColumns;
};
constexpr SpanKernel kLanes4{PickSpanSse2, FillColumnsSse2}, kLanes8{PickSpanAvx2, FillColumnsAvx2};
bool HasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}
const SpanKernel* BestSpanKernel() { return HasAvx2() ? &kLanes8 : &kLanes4; }
const SpanKernel* gSpanKernel = BestSpanKernel();  // null: the per-pixel loop
}  // namespace

bool SetSpanPath(SpanPath path) {
  switch (path) {
    case SpanPath::PerPixel:
      gSpanKernel = nullptr;
      return true;
    case SpanPath::Lanes4:
      gSpanKernel = &kLanes4;
      return true;
    case SpanPath::Lanes8:
      if (!HasAvx2()) return false;
      gSpanKernel = &kLanes8;
      return true;
    case SpanPath::Best:
    default:
      gSpanKernel = BestSpanKernel();
      return true;
  }
}
bool VectorSpans() { return gSpanKernel != nullptr; }

}  // namespace detail

namespace {

using detail::RoundToByte;
using detail::Texel;
using detail::TexelSource;

// Corners snap to 1/256 pixel, so edge tests are exact integer sums: triangles
// that share an edge cover each pixel on it exactly once.
constexpr int64_t kSub = 256;
constexpr double kMaxCoord = 1048576.0;  // 2^20: edge products stay inside int64
constexpr float kInv255 = 1.0f / 255.0f;

int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
  int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// A sampled texture, or none (white).
struct Slot {
  bool live = false;
  TexelSource source{};
};

Slot SlotOf(const Ref<Texture>& t) {
  Slot s;
  if (!t.Live()) return s;
  const std::vector<Color32>* pixels = t->cpuPixels();
  if (!pixels || pixels->empty()) return s;
  s.live = true;
  s.source = {pixels->data(), t->width(), t->height(), t->wrapMode(), t->filterMode()};
  return s;
}

struct PropertyIds {
  int32_t srcBlend = Shader::PropertyToID("_SrcBlend");
  int32_t dstBlend = Shader::PropertyToID("_DstBlend");
  int32_t pack[4] = {Shader::PropertyToID("_PackTex1"), Shader::PropertyToID("_PackTex2"),
                     Shader::PropertyToID("_PackTex3"), Shader::PropertyToID("_PackTex4")};
  int32_t font = Shader::PropertyToID("_FontTex");
};
const PropertyIds& Ids() {
  static const PropertyIds ids;
  return ids;
}

// What an item's material and texture settle once for all its triangles.
struct ItemState {
  bool additive = false;
  bool premultiplied = false;  // colours carry their alpha: blend one, one minus source alpha
  bool rich = false;
  Slot slots[10];
  Slot alphaSplit;  // red multiplies alpha
  Color tint = Color::white;
  float alpha = 1.0f;
};

ItemState PrepareItem(const DrawItem& item) {
  ItemState st;
  const Material* m = item.material.Live() ? item.material.Get() : nullptr;
  st.slots[0] = SlotOf(item.texture.Live() ? item.texture : (m ? m->mainTexture() : Ref<Texture>()));
  st.alphaSplit = SlotOf(item.alphaTexture);
  if (m) {
    const PropertyIds& ids = Ids();
    const int32_t src = m->GetInt(ids.srcBlend), dstFactor = m->GetInt(ids.dstBlend);
    st.additive = src == 5 && dstFactor == 1;
    st.premultiplied = src == 1 && dstFactor == 10;
    st.rich = m->shader().Raw() == Shader::Find(Shader::kUIRichName).Raw();
    st.tint = m->color();
    if (st.rich) {
      for (int i = 0; i < 4; ++i) st.slots[i + 1] = SlotOf(m->GetTexture(ids.pack[i]));
      st.slots[rich::kFontSlot] = SlotOf(m->GetTexture(ids.font));
    }
  }
  float a = item.alpha;
  st.alpha = a > 0.0f ? (a < 1.0f ? a : 1.0f) : 0.0f;
  return st;
}

// A value linear over the triangle: at pixel centre (xc, yc) it is
// base + dy * (yc - y0) + dx * (xc - x0), in that order.
struct Plane {
  float base = 0, dx = 0, dy = 0;
  bool flat = true;
};

struct Corner {
  double x, y;  // snapped, in pixels
};

Plane MakePlane(float a0, float a1, float a2, const Corner (&c)[3], double det) {
  Plane p;
  p.base = a0;
  if (a0 == a1 && a0 == a2) return p;
  p.flat = false;
  double d1 = static_cast<double>(a1) - a0, d2 = static_cast<double>(a2) - a0;
  double x10 = c[1].x - c[0].x, y10 = c[1].y - c[0].y, x20 = c[2].x - c[0].x, y20 = c[2].y - c[0].y;
  p.dx = static_cast<float>((d1 * y20 - d2 * y10) / det);
  p.dy = static_cast<float>((d2 * x10 - d1 * x20) / det);
  return p;
}

// The rich channels of a triangle, read flat from its first vertex.
struct RichState {
  const Slot* slot = nullptr;
  float gray = 0;
  rich::UVWrap wrap = rich::UVWrap::None;
  float rx = 0, ry = 0, rw = 0, rh = 0, invRw = 0, invRh = 0;
  float radius = 0;                       // rounding, pixels; 0 none
  float pxPerU = 0, pxPerV = 0, wp = 0, hp = 0;  // the region in pixels
};

// t in region units (0..1 across it) wrapped back inside, kept below 1 so point
// sampling at the far edge stays on the region's last texel.
float WrapLocal(float t, rich::UVWrap mode) {
  constexpr float kBelowOne = 0.99999994f;
  switch (mode) {
    case rich::UVWrap::Repeat:
      t = t - std::floor(t);
      break;
    case rich::UVWrap::Mirror: {
      float m = t - 2.0f * std::floor(t * 0.5f);
      t = m > 1.0f ? 2.0f - m : m;
      break;
    }
    case rich::UVWrap::MirrorOnce:
      t = std::fabs(t);
      break;
    case rich::UVWrap::Clamp:
    case rich::UVWrap::None:
      break;
  }
  return t > 0.0f ? (t < kBelowOne ? t : kBelowOne) : 0.0f;
}

// Coverage of a rounded corner: 1 inside the region's rounded rectangle, fading
// over one pixel across the arc.
float RoundFactor(const RichState& r, float u, float v) {
  float qx = (u - r.rx) * r.pxPerU, qy = (v - r.ry) * r.pxPerV;
  qx = Mathf::Min(qx, r.wp - qx);
  qy = Mathf::Min(qy, r.hp - qy);
  float rad = r.radius;
  if (qx >= rad || qy >= rad) return 1.0f;
  float ex = rad - qx, ey = rad - qy;
  float d = std::sqrt(ex * ex + ey * ey);
  return Mathf::Clamp01(rad - d + 0.5f);
}

struct PixelSpan {
  int32_t x0, y0, x1, y1;  // half-open
};

struct Triangle {
  int64_t X[3], Y[3];  // snapped corners
  Corner c[3];
  Plane u, v, r, g, b, a;
  RichState rich;
  bool useRich = false;
};

// Per-channel tables of a flat-coloured, point-sampled triangle: for each texel
// byte x, the value the general path computes from it, (x * colour) / 255 in the
// same float operations, and the blend factor of each alpha. Bit-exact with the
// general path by construction; worth building only for triangles with many pixels.
struct FlatLut {
  float r[256], g[256], b[256], a[256], k[256];
  void Build(float cr, float cg, float cb, float ca) {
    for (int i = 0; i < 256; ++i) {
      const float x = static_cast<float>(i);
      r[i] = x * cr * kInv255;
      g[i] = x * cg * kInv255;
      b[i] = x * cb * kInv255;
      a[i] = x * ca * kInv255;
      k[i] = (a[i] < 255.0f ? a[i] : 255.0f) * kInv255;
    }
  }
};
constexpr int64_t kLutMinPixels = 1024;

// The column table of a triangle whose u has no slope down its columns (every row
// computes the same u at a column, up to the sign of a zero, which no later step
// tells apart), made by the vector kernel. The storage stays with the thread from
// triangle to triangle, so it grows only for a wider one.
// Bilinear rows also get room for two texel rows' lerps along x when v changes by
// less than a texel a row (`lerpRows`), so neighbouring rows share them.
struct ColumnTable {
  std::vector<int32_t> x0, x1, window;
  std::vector<float> fx, lerps;

  detail::SpanColumns Build(detail::ColumnFn fill, const detail::SpanJob& job, int32_t first, int32_t count,
                            bool lerpRows) {
    const size_t n = static_cast<size_t>(count + 15) & ~size_t{7};
    if (x0.size() < n) x0.resize(n), x1.resize(n), fx.resize(n), window.resize(n);
    if (lerpRows && lerps.size() < 8 * n) lerps.resize(8 * n);
    fill(job, first, count, x0.data(), x1.data(), fx.data(), window.data());
    return {first, first + count - 8, x0.data(), x1.data(), fx.data(), window.data(),
            lerpRows ? lerps.data() : nullptr, lerpRows ? static_cast<int32_t>(n) : 0};
  }
};
thread_local ColumnTable tColumns;
// Rows a triangle needs before its column table pays for itself.
constexpr int64_t kColumnTableMinRows = 8;
constexpr int32_t kSpanBatchRows = 64;

// kPlain: no stencil, soft clip or rich channels; the same arithmetic with the
// per-pixel checks for them compiled out. kLut (plain only): point sampling of a
// live texture with flat vertex colours, read through FlatLut.
template <bool kPlain, bool kLut = false>
void DrawTriangle(const DrawItem& item, const ItemState& st, const Triangle& t, const PixelSpan& bounds,
                  RenderTarget& target) {
  static_assert(kPlain || !kLut);
  // Pixel range of the corners' box: centres (px + 0.5) inside it.
  int64_t minX = std::min({t.X[0], t.X[1], t.X[2]}), maxX = std::max({t.X[0], t.X[1], t.X[2]});
  int64_t minY = std::min({t.Y[0], t.Y[1], t.Y[2]}), maxY = std::max({t.Y[0], t.Y[1], t.Y[2]});
  int64_t px0 = std::max<int64_t>(CeilDiv(minX - kSub / 2, kSub), bounds.x0);
  int64_t px1 = std::min<int64_t>(FloorDiv(maxX - kSub / 2, kSub), bounds.x1 - 1);
  int64_t py0 = std::max<int64_t>(CeilDiv(minY - kSub / 2, kSub), bounds.y0);
  int64_t py1 = std::min<int64_t>(FloorDiv(maxY - kSub / 2, kSub), bounds.y1 - 1);
  if (px0 > px1 || py0 > py1) return;

  // Edge k runs from corner k+1 to corner k+2; inside is E >= 0 with the
  // top-left rule: a centre exactly on an edge belongs to the triangle when the
  // edge is a left edge (running down) or a top edge (horizontal, running left).
  struct Edge {
    int64_t ax, ay, dx, dy, bias;
  } edges[3];
  for (int k = 0; k < 3; ++k) {
    int i = (k + 1) % 3, j = (k + 2) % 3;
    Edge& e = edges[k];
    e.ax = t.X[i];
    e.ay = t.Y[i];
    e.dx = t.X[j] - t.X[i];
    e.dy = t.Y[j] - t.Y[i];
    bool topLeft = e.dy < 0 || (e.dy == 0 && e.dx < 0);
    e.bias = topLeft ? 0 : -1;
  }

  const bool soft = !kPlain && item.clip && (item.clipSoftness.x > 0.0f || item.clipSoftness.y > 0.0f);
  const float cxMin = item.clipRect.xMin(), cxMax = item.clipRect.xMax();
  const float cyMin = item.clipRect.yMin(), cyMax = item.clipRect.yMax();
  const float invSoftX = item.clipSoftness.x > 0.0f ? 1.0f / item.clipSoftness.x : 0.0f;
  const float invSoftY = item.clipSoftness.y > 0.0f ? 1.0f / item.clipSoftness.y : 0.0f;

  const Slot& slot = t.useRich ? *t.rich.slot : st.slots[0];
  const bool rich = !kPlain && t.useRich;
  const bool wrapRegion = rich && t.rich.wrap != rich::UVWrap::None && t.rich.rw != 0.0f && t.rich.rh != 0.0f;
  const bool rounded = rich && t.rich.radius > 0.0f;
  const float gray = rich ? t.rich.gray : 0.0f;
  const float x0 = static_cast<float>(t.c[0].x), y0 = static_cast<float>(t.c[0].y);
  const StencilMode sm = kPlain ? StencilMode::Off : item.stencil;
  const uint8_t level = item.stencilLevel;
  const uint8_t below = static_cast<uint8_t>(level - 1);
  const bool additive = st.additive;
  const bool premultiplied = st.premultiplied;

  FlatLut lut;
  if constexpr (kLut) lut.Build(t.r.base, t.g.base, t.b.base, t.a.base);
  const detail::TexelSource& src = slot.source;
  const float texW = static_cast<float>(src.width), texH = static_cast<float>(src.height);
  const int32_t width = target.width;

  // Plain triangles draw their rows through one vector loop, chosen here: the rows
  // share all but their target row and span.
  detail::SpanFn spanLoop = nullptr;
  detail::SpanJob job{};
  detail::SpanColumns columns{};
  if constexpr (kPlain) {
    if (detail::gSpanKernel) {
      const detail::SpanBlend blend = additive        ? detail::SpanBlend::Additive
                                      : premultiplied ? detail::SpanBlend::Premultiplied
                                                      : detail::SpanBlend::Alpha;
      auto plane = [](const Plane& p) { return detail::SpanPlane{p.base, p.dx, p.dy}; };
      job = {nullptr, width, width, 0, 0, nullptr, x0, y0, plane(t.u), plane(t.v), plane(t.r), plane(t.g), plane(t.b),
             plane(t.a),
             slot.live ? reinterpret_cast<const uint32_t*>(src.pixels) : nullptr, src.width, src.height,
             static_cast<int32_t>(src.wrap), src.filter != FilterMode::Point, blend, nullptr};
      if (slot.live && t.u.dy == 0.0f && py1 - py0 + 1 >= kColumnTableMinRows) {
        // A vector may start at the span's last pixel: its seven lanes past it read
        // the table too.
        const bool lerpRows = job.bilinear && t.v.dx == 0.0f && std::fabs(t.v.dy) * texH < 1.0f;
        columns = tColumns.Build(detail::gSpanKernel->fillColumns, job, static_cast<int32_t>(px0),
                                 static_cast<int32_t>(px1 - px0) + 8, lerpRows);
        job.columns = &columns;
      }
      // A flat plane's value is its base on every row (base + 0 x ry).
      spanLoop = detail::gSpanKernel->pick(job, t.r.flat && t.g.flat && t.b.flat && t.a.flat);
    }
  }

  // Along a row, E(px) = r + s * px; inside when E + bias >= 0, so the row's span
  // starts at ceil(-r / s) (s > 0) or ends at floor(r / -s) (s < 0). r grows by
  // dx * kSub a row, so the quotient steps by a whole part and a remainder, exactly
  // as dividing afresh would, with no division per row.
  struct EdgeWalk {
    int64_t r, step;       // r at this row (kept for s == 0), and its change per row
    int64_t s, m;          // the slope along the row, and |s|
    int64_t q, rem;        // floor(r / m) and r - q * m, 0 <= rem < m
    int64_t qStep, remStep;
  } walks[3] = {};
  for (int k = 0; k < 3; ++k) {
    const Edge& e = edges[k];
    EdgeWalk& w = walks[k];
    w.r = e.dx * ((py0 * kSub + kSub / 2) - e.ay) - e.dy * (kSub / 2 - e.ax) + e.bias;
    w.step = e.dx * kSub;
    w.s = -e.dy * kSub;
    w.m = w.s > 0 ? w.s : -w.s;
    if (w.s == 0) continue;
    w.q = FloorDiv(w.r, w.m);
    w.rem = w.r - w.q * w.m;
    w.qStep = FloorDiv(w.step, w.m);
    w.remStep = w.step - w.qStep * w.m;
  }

  // The span of the next row inside all three edges.
  auto nextSpan = [&walks, px0, px1](int64_t& lo, int64_t& hi) {
    lo = px0, hi = px1;
    for (EdgeWalk& w : walks) {
      if (w.s > 0) {
        lo = std::max(lo, -w.q);  // ceil(-r / s) = -floor(r / s)
      } else if (w.s < 0) {
        hi = std::min(hi, w.q);
      } else if (w.r < 0) {
        hi = lo - 1;
      }
      w.r += w.step;
      if (w.s == 0) continue;
      w.q += w.qStep;
      w.rem += w.remStep;
      if (w.rem >= w.m) {
        w.rem -= w.m;
        ++w.q;
      }
    }
  };

  if constexpr (kPlain) {
    if (spanLoop) {
      // Rows go to the vector loop in batches, so its setup is paid once a batch.
      int32_t spans[2 * kSpanBatchRows];
      for (int64_t py = py0; py <= py1;) {
        const int32_t rows = static_cast<int32_t>(std::min<int64_t>(kSpanBatchRows, py1 - py + 1));
        for (int32_t k = 0; k < rows; ++k) {
          int64_t lo, hi;
          nextSpan(lo, hi);
          const bool any = lo <= hi;  // both within the target then
          spans[2 * k] = any ? static_cast<int32_t>(lo) : 1;
          spans[2 * k + 1] = any ? static_cast<int32_t>(hi) : 0;
        }
        job.dst = reinterpret_cast<uint32_t*>(target.color.data() + static_cast<size_t>(py) * static_cast<size_t>(width));
        job.py = static_cast<int32_t>(py);
        job.rows = rows;
        job.spans = spans;
        spanLoop(job);
        py += rows;
      }
      return;
    }
  }

  for (int64_t py = py0; py <= py1; ++py) {
    int64_t lo, hi;
    nextSpan(lo, hi);
    if (lo > hi) continue;

    const float yc = static_cast<float>(py) + 0.5f;
    const float ry = yc - y0;
    const float uRow = t.u.base + t.u.dy * ry, vRow = t.v.base + t.v.dy * ry;
    const float rRow = t.r.base + t.r.dy * ry, gRow = t.g.base + t.g.dy * ry;
    const float bRow = t.b.base + t.b.dy * ry, aRow = t.a.base + t.a.dy * ry;
    float clipY = 1.0f;
    if (soft) clipY = invSoftY > 0.0f ? Mathf::Clamp01(Mathf::Min(yc - cyMin, cyMax - yc) * invSoftY) : 1.0f;

    size_t rowStart = static_cast<size_t>(py) * static_cast<size_t>(width);
    Color32* dst = target.color.data() + rowStart;
    uint8_t* sten = target.stencil.data() + rowStart;
    if constexpr (kLut) {
      // v does not change along the row when its plane has no x slope
      // (vRow + 0 * rx is vRow), so the texel row is found once.
      const bool rowV = t.v.flat || t.v.dx == 0.0f;
      const Color32* texRow = nullptr;
      if (rowV) {
        int32_t ty = detail::WrapTexel(detail::FloorToInt(vRow * texH), src.height, src.wrap);
        texRow = src.pixels + static_cast<size_t>(ty) * static_cast<size_t>(src.width);
      }
      for (int64_t px = lo; px <= hi; ++px) {
        const float rx = (static_cast<float>(px) + 0.5f) - x0;
        const float u = t.u.flat ? uRow : uRow + t.u.dx * rx;
        const int32_t tx = detail::WrapTexel(detail::FloorToInt(u * texW), src.width, src.wrap);
        Color32 c;
        if (rowV) {
          c = texRow[tx];
        } else {
          const float v = vRow + t.v.dx * rx;
          int32_t ty = detail::WrapTexel(detail::FloorToInt(v * texH), src.height, src.wrap);
          c = src.pixels[static_cast<size_t>(ty) * static_cast<size_t>(src.width) + static_cast<size_t>(tx)];
        }
        const float sa = lut.a[c.a];
        if (!(sa > 0.0f)) continue;
        const float sr = lut.r[c.r], sg = lut.g[c.g], sb = lut.b[c.b];
        const float k = lut.k[c.a];
        Color32& d = dst[px];
        const float dr = d.r, dg = d.g, db = d.b, da = d.a;
        if (additive) {
          d = Color32(RoundToByte(dr + sr * k), RoundToByte(dg + sg * k), RoundToByte(db + sb * k),
                      RoundToByte(da + sa * k));
        } else if (premultiplied) {
          d = Color32(RoundToByte(sr + (dr - dr * k)), RoundToByte(sg + (dg - dg * k)),
                      RoundToByte(sb + (db - db * k)), RoundToByte(sa + (da - da * k)));
        } else {
          d = Color32(RoundToByte(dr + (sr - dr) * k), RoundToByte(dg + (sg - dg) * k),
                      RoundToByte(db + (sb - db) * k), RoundToByte(sa + (da - da * k)));
        }
      }
      continue;
    }
    for (int64_t px = lo; px <= hi; ++px) {
      if (sm == StencilMode::Test && sten[px] != level) continue;
      if (sm == StencilMode::Write && sten[px] != below) continue;
      if (sm == StencilMode::Erase && sten[px] != level) continue;

      const float xc = static_cast<float>(px) + 0.5f;
      const float rx = xc - x0;
      float u = t.u.flat ? uRow : uRow + t.u.dx * rx;
      float v = t.v.flat ? vRow : vRow + t.v.dx * rx;
      float cr = t.r.flat ? rRow : rRow + t.r.dx * rx;
      float cg = t.g.flat ? gRow : gRow + t.g.dx * rx;
      float cb = t.b.flat ? bRow : bRow + t.b.dx * rx;
      float ca = t.a.flat ? aRow : aRow + t.a.dx * rx;

      float coverage = 1.0f;
      if (rounded) coverage = RoundFactor(t.rich, u, v);
      if (wrapRegion) {
        u = t.rich.rx + WrapLocal((u - t.rich.rx) * t.rich.invRw, t.rich.wrap) * t.rich.rw;
        v = t.rich.ry + WrapLocal((v - t.rich.ry) * t.rich.invRh, t.rich.wrap) * t.rich.rh;
      }
      float sr = cr, sg = cg, sb = cb, sa = ca;
      if (slot.live) {
        Texel tx = detail::Sample(slot.source, u, v);
        sr = tx.r * cr * kInv255;
        sg = tx.g * cg * kInv255;
        sb = tx.b * cb * kInv255;
        sa = tx.a * ca * kInv255;
      }
      if (st.alphaSplit.live) sa = sa * (detail::Sample(st.alphaSplit.source, u, v).r * kInv255);
      if (gray > 0.0f) {
        float y = 0.299f * sr + 0.587f * sg + 0.114f * sb;
        sr = sr + (y - sr) * gray;
        sg = sg + (y - sg) * gray;
        sb = sb + (y - sb) * gray;
      }
      if (soft) {
        float clipX = invSoftX > 0.0f ? Mathf::Clamp01(Mathf::Min(xc - cxMin, cxMax - xc) * invSoftX) : 1.0f;
        coverage = coverage * clipX * clipY;
      }
      if (coverage != 1.0f) {
        sa = sa * coverage;
        if (premultiplied) sr = sr * coverage, sg = sg * coverage, sb = sb * coverage;
      }
      if (!(sa > 0.0f)) continue;

      if (sm == StencilMode::Erase) {
        sten[px] = below;
        continue;
      }
      if (sm == StencilMode::Write) {
        sten[px] = level;
        if (!item.colorWrite) continue;
      }
      Color32& d = dst[px];
      const float k = (sa < 255.0f ? sa : 255.0f) * kInv255;
      const float dr = d.r, dg = d.g, db = d.b, da = d.a;
      if (additive) {
        d = Color32(RoundToByte(dr + sr * k), RoundToByte(dg + sg * k), RoundToByte(db + sb * k),
                    RoundToByte(da + sa * k));
      } else if (premultiplied) {
        d = Color32(RoundToByte(sr + (dr - dr * k)), RoundToByte(sg + (dg - dg * k)), RoundToByte(sb + (db - db * k)),
                    RoundToByte(sa + (da - da * k)));
      } else {
        d = Color32(RoundToByte(dr + (sr - dr) * k), RoundToByte(dg + (sg - dg) * k),
                    RoundToByte(db + (sb - db) * k), RoundToByte(sa + (da - da * k)));
      }
    }
  }
}

bool Usable(const Vector3& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) <= kMaxCoord && std::fabs(p.y) <= kMaxCoord;
}

}  // namespace

void Rasterize(const DrawItem& item, RenderTarget& target) {
  Rasterize(item, target, RectInt(0, 0, target.width, target.height));
}

void Rasterize(const DrawItem& item, RenderTarget& target, const RectInt& area) {
  if (target.width <= 0 || target.height <= 0) return;
  if (target.color.size() != static_cast<size_t>(target.width) * target.height) return;
  PixelSpan bounds{std::max(area.xMin(), 0), std::max(area.yMin(), 0), std::min(area.xMax(), target.width),
                std::min(area.yMax(), target.height)};
  if (item.clip) {
    // Centres inside [min, max): px >= ceil(min - 0.5) and px < ceil(max - 0.5).
    auto first = [](float edge) {
      double v = std::ceil(static_cast<double>(edge) - 0.5);
      return static_cast<int32_t>(std::clamp(v, -1.0, 2147483647.0));
    };
    if (!std::isfinite(item.clipRect.x) || !std::isfinite(item.clipRect.y) || !std::isfinite(item.clipRect.width) ||
        !std::isfinite(item.clipRect.height)) {
      return;
    }
    bounds.x0 = std::max(bounds.x0, first(item.clipRect.xMin()));
    bounds.x1 = std::min(bounds.x1, first(item.clipRect.xMax()));
    bounds.y0 = std::max(bounds.y0, first(item.clipRect.yMin()));
    bounds.y1 = std::min(bounds.y1, first(item.clipRect.yMax()));
  }
  if (bounds.x0 >= bounds.x1 || bounds.y0 >= bounds.y1) return;
  if ((item.stencil == StencilMode::Write || item.stencil == StencilMode::Erase) && item.stencilLevel == 0) return;

  const ItemState st = PrepareItem(item);
  const size_t n = item.vertices.size();
  const bool hasUv0 = item.uv0.size() == n, hasUv1 = item.uv1.size() == n, hasColors = item.colors.size() == n;
  const size_t triCount = item.indices.size() / 3;
  for (size_t tri = 0; tri < triCount; ++tri) {
    int32_t idx[3] = {item.indices[tri * 3], item.indices[tri * 3 + 1], item.indices[tri * 3 + 2]};
    bool ok = true;
    for (int32_t i : idx) ok = ok && i >= 0 && static_cast<size_t>(i) < n && Usable(item.vertices[i]);
    if (!ok) continue;
    const int32_t first = idx[0];

    Triangle t;
    for (int k = 0; k < 3; ++k) {
      const Vector3& p = item.vertices[idx[k]];
      t.X[k] = static_cast<int64_t>(std::nearbyint(static_cast<double>(p.x) * kSub));
      t.Y[k] = static_cast<int64_t>(std::nearbyint(static_cast<double>(p.y) * kSub));
    }
    int64_t twiceArea = (t.X[1] - t.X[0]) * (t.Y[2] - t.Y[0]) - (t.X[2] - t.X[0]) * (t.Y[1] - t.Y[0]);
    if (twiceArea == 0) continue;
    if (twiceArea < 0) {  // both windings draw; keep the corners counter-clockwise
      std::swap(idx[1], idx[2]);
      std::swap(t.X[1], t.X[2]);
      std::swap(t.Y[1], t.Y[2]);
    }
    for (int k = 0; k < 3; ++k) t.c[k] = {static_cast<double>(t.X[k]) / kSub, static_cast<double>(t.Y[k]) / kSub};
    const double det = (t.c[1].x - t.c[0].x) * (t.c[2].y - t.c[0].y) - (t.c[2].x - t.c[0].x) * (t.c[1].y - t.c[0].y);

    auto uvAt = [&](int k) { return hasUv0 ? item.uv0[idx[k]] : Vector4(); };
    t.u = MakePlane(uvAt(0).x, uvAt(1).x, uvAt(2).x, t.c, det);
    t.v = MakePlane(uvAt(0).y, uvAt(1).y, uvAt(2).y, t.c, det);
    // Vertex colours on the 0..255 scale, tinted by the material colour and the
    // item's alpha before they are interpolated.
    float ch[4][3];
    for (int k = 0; k < 3; ++k) {
      Color32 c = hasColors ? item.colors[idx[k]] : Color32(255, 255, 255, 255);
      ch[0][k] = static_cast<float>(c.r) * st.tint.r;
      ch[1][k] = static_cast<float>(c.g) * st.tint.g;
      ch[2][k] = static_cast<float>(c.b) * st.tint.b;
      ch[3][k] = static_cast<float>(c.a) * st.tint.a * st.alpha;
      if (st.premultiplied) {
        // What fades the alpha fades the colour too, or it would glow.
        const float fade = st.tint.a * st.alpha;
        ch[0][k] = ch[0][k] * fade;
        ch[1][k] = ch[1][k] * fade;
        ch[2][k] = ch[2][k] * fade;
      }
    }
    t.r = MakePlane(ch[0][0], ch[0][1], ch[0][2], t.c, det);
    t.g = MakePlane(ch[1][0], ch[1][1], ch[1][2], t.c, det);
    t.b = MakePlane(ch[2][0], ch[2][1], ch[2][2], t.c, det);
    t.a = MakePlane(ch[3][0], ch[3][1], ch[3][2], t.c, det);

    if (st.rich) {
      t.useRich = true;
      Vector4 z = hasUv0 ? item.uv0[first] : Vector4();
      rich::Decoded d = rich::DecodeSliceAndGray(z.z);
      RichState& r = t.rich;
      r.slot = &st.slots[d.slot];
      r.gray = d.gray;
      r.wrap = d.wrap;
      Vector4 region = hasUv1 ? item.uv1[first] : Vector4(0, 0, 1, 1);
      r.rx = region.x;
      r.ry = region.y;
      r.rw = region.z;
      r.rh = region.w;
      r.invRw = r.rw != 0.0f ? 1.0f / r.rw : 0.0f;
      r.invRh = r.rh != 0.0f ? 1.0f / r.rh : 0.0f;
      // The region's size in pixels follows from how fast u and v change on screen.
      float gu = std::sqrt(t.u.dx * t.u.dx + t.u.dy * t.u.dy);
      float gv = std::sqrt(t.v.dx * t.v.dx + t.v.dy * t.v.dy);
      if (z.w > 0.0f && std::isfinite(z.w) && gu > 0.0f && gv > 0.0f && r.rw != 0.0f && r.rh != 0.0f) {
        r.pxPerU = (r.rw > 0.0f ? 1.0f : -1.0f) / gu;
        r.pxPerV = (r.rh > 0.0f ? 1.0f : -1.0f) / gv;
        r.wp = r.rw * r.pxPerU;
        r.hp = r.rh * r.pxPerV;
        r.radius = Mathf::Min(z.w, Mathf::Min(r.wp, r.hp) * 0.5f);
      }
    }
    const bool plain = item.stencil == StencilMode::Off && !t.useRich && !st.alphaSplit.live &&
                       !(item.clip && (item.clipSoftness.x > 0.0f || item.clipSoftness.y > 0.0f));
    if (plain) {
      const Slot& slot = st.slots[0];
      const bool flat = t.r.flat && t.g.flat && t.b.flat && t.a.flat;
      const int64_t boxW = (std::max({t.X[0], t.X[1], t.X[2]}) - std::min({t.X[0], t.X[1], t.X[2]})) / kSub;
      const int64_t boxH = (std::max({t.Y[0], t.Y[1], t.Y[2]}) - std::min({t.Y[0], t.Y[1], t.Y[2]})) / kSub;
      if (!detail::VectorSpans() && slot.live && slot.source.filter == FilterMode::Point && flat &&
          boxW * boxH >= 2 * kLutMinPixels) {
        DrawTriangle<true, true>(item, st, t, bounds, target);
      } else {
        DrawTriangle<true>(item, st, t, bounds, target);
      }
    } else {
      DrawTriangle<false>(item, st, t, bounds, target);
    }
  }
}

}  // namespace engine
