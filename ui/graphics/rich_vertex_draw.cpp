/*
 * Works out the numbers behind gradient slices, tiling and radial fills, apart from the sinks that
 * receive the vertices. PlanTiles turns a region, its border and a tile size into tile counts held
 * under the vertex cap. The two RadialCut functions reshape a quad in place: the first turns a
 * fill amount into an angle, the second moves the corners, once for the positions and once for the
 * uvs.
 */
#include "ui/graphics/rich_vertex_draw.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/engine/log.h"
#include "platform/engine/math/mathf.h"

namespace orlith {

namespace detail {

namespace {

// A border line's share of the height; none without a height.
float ShareOf(float part, float height) { return height > 0 ? engine::Mathf::Clamp01(part / height) : 0.0f; }

constexpr const char* kTooManyTiles =
    "Too many sprite tiles. The tile size will be increased. To remove the limit on the number of tiles, set the "
    "Wrap mode to Repeat in the Image Import Settings";

// No row or column holds more tiles than the cap allows in all: a count the cap
// cannot bring down (a vanishing tile on one axis only) is held here instead of
// running its loop for ever.
constexpr int64_t kMaxTilesPerAxis = static_cast<int64_t>(RichVertexDraw::kMaxTileVertices / 4);

// NaN, zero and negative counts give 0. The comparison runs in double before the cast, since
// casting a double too large for int64_t is undefined; 1e30 gives 16250.
int64_t TileCount(double n) {
  if (!(n > 0)) return 0;
  return n < static_cast<double>(kMaxTilesPerAxis) ? static_cast<int64_t>(n) : kMaxTilesPerAxis;
}

}  // namespace

// Example: in a region 100 high with a bottom border of 20 and a top border of 10, the middle row
// lies 0.2 of the way from bottomColor to topColor, and the top row 0.1 of the way back.
void SliceRowColours(engine::Vector4 region, engine::Vector4 border, engine::Color32 bottomColor,
                     engine::Color32 topColor, engine::Color32 (&rows)[3]) {
  const float height = region.w - region.y;
  rows[0] = bottomColor;
  rows[1] = engine::Color32::Lerp(bottomColor, topColor, ShareOf(border.y, height));
  rows[2] = engine::Color32(engine::Color::Lerp(topColor, bottomColor, ShareOf(border.w, height)));
}

TilePlan PlanTiles(engine::Vector4 region, engine::Vector4 border, float tileWidth, float tileHeight,
                   bool fillCenter) {
  TilePlan p;
  p.xMin = region.x + border.x;
  p.xMax = region.z - border.z;
  p.yMin = region.y + border.y;
  p.yMax = region.w - border.w;
  // An empty or inverted centre, or a NaN edge, leaves here before draw is set.
  if (!(p.xMin < p.xMax && p.yMin < p.yMax)) return p;
  p.tileW = tileWidth > 0 ? tileWidth : p.xMax - p.xMin;
  p.tileH = tileHeight > 0 ? tileHeight : p.yMax - p.yMin;
  p.hasBorder = border.sqrMagnitude() > 0;
  if (!fillCenter && !p.hasBorder) return p;
  p.draw = true;

  // Counts and totals in double: a tiny tile gives counts past any integer.
  double nW = std::ceil(static_cast<double>(p.xMax - p.xMin) / p.tileW);
  double nH = std::ceil(static_cast<double>(p.yMax - p.yMin) / p.tileH);
  // Quads times 4. A filled centre with a border gains two columns and two rows; a border alone
  // has two strips of nW, two of nH and four corners, so 3 by 2 tiles make 14 quads and 56
  // vertices.
  const double vertices =
      fillCenter ? (p.hasBorder ? (nW + 2) * (nH + 2) * 4 : nW * nH * 4) : (nW + nH + 2) * 2 * 4;
  if (vertices > RichVertexDraw::kMaxTileVertices) {
    engine::Log::Error(kTooManyTiles);
    constexpr double kMaxTiles = RichVertexDraw::kMaxTileVertices / 4;
    double targetW, targetH;
    if (fillCenter) {
      const double ratio = p.hasBorder ? (nW + 2) / (nH + 2) : nW / nH;
      targetW = std::sqrt(kMaxTiles / ratio);
      targetH = targetW * ratio;
      if (p.hasBorder) {
        targetW -= 2;
        targetH -= 2;
      }
    } else {
      const double ratio = nW / nH;
      // Solves 2 * (W + H) + 4 = kMaxTiles with H = W * ratio.
      targetW = (kMaxTiles - 4) / (2 * (1 + ratio));
      targetH = targetW * ratio;
    }
    // Rounding down keeps the counts under the cap; the tile size is then derived again so that
    // whole tiles span the centre.
    nW = std::floor(targetW);
    nH = std::floor(targetH);
    p.tileW = static_cast<float>((p.xMax - p.xMin) / nW);
    p.tileH = static_cast<float>((p.yMax - p.yMin) / nH);
  }
  p.columns = TileCount(nW);
  p.rows = TileCount(nH);
  return p;
}

void ShortSpriteUVs(size_t uvs, size_t vertices) {
  throw std::out_of_range("index out of range: the sprite has " + std::to_string(uvs) + " uvs for " +
                          std::to_string(vertices) + " vertices");
}

}  // namespace detail

bool RichVertexDraw::RadialCut(Quad& positions, Quad& uvs, float fill, bool invert, int32_t corner) {
  if (fill < 0.001f) return false;
  // Odd corners turn the other way, so the sense flips before the test for a full quad that needs
  // no cut.
  if ((corner & 1) == 1) invert = !invert;
  if (!invert && fill > 0.999f) return true;
  float a = engine::Mathf::Min(fill, 1.0f);
  if (invert) a = 1 - a;
  const float angle = a * 1.5707964f;
  const float cos = std::cos(angle), sin = std::sin(angle);
  RadialCut(positions, cos, sin, invert, corner);
  // The uvs get the same cos and sin as the positions, so the image is cut rather than squeezed.
  RadialCut(uvs, cos, sin, invert, corner);
  return true;
}

// Scales the ray so that the larger of cos and sin is 1, which puts its end on the quad's edge,
// then moves corners between p[i0] and the opposite p[i2]. Example: corner 0, not inverted, at
// 22.5 degrees on a 100 by 100 quad gives sin 0.414 and cos 1; corners 1 and 2 both land on (100,
// 41.4), leaving a triangle along the bottom.
void RichVertexDraw::RadialCut(Quad& p, float cos, float sin, bool invert, int32_t corner) {
  if (corner < 0 || corner > 3) throw std::out_of_range("index out of range: corner " + std::to_string(corner));
  const int i0 = corner, i1 = (corner + 1) % 4, i2 = (corner + 2) % 4, i3 = (corner + 3) % 4;
  auto lerp = [](float a, float b, float t) { return a + (b - a) * engine::Mathf::Clamp01(t); };
  if ((corner & 1) == 1) {
    if (sin > cos) {
      cos /= sin;
      sin = 1;
      if (invert) {
        p[i1].x = lerp(p[i0].x, p[i2].x, cos);
        p[i2].x = p[i1].x;
      }
    } else if (cos > sin) {
      sin /= cos;
      cos = 1;
      if (!invert) {
        p[i2].y = lerp(p[i0].y, p[i2].y, sin);
        p[i3].y = p[i2].y;
      }
    } else {
      cos = sin = 1;
    }
    if (!invert) {
      p[i3].x = lerp(p[i0].x, p[i2].x, cos);
    } else {
      p[i1].y = lerp(p[i0].y, p[i2].y, sin);
    }
  } else {
    if (cos > sin) {
      sin /= cos;
      cos = 1;
      if (!invert) {
        p[i1].y = lerp(p[i0].y, p[i2].y, sin);
        p[i2].y = p[i1].y;
      }
    } else if (sin > cos) {
      cos /= sin;
      sin = 1;
      if (invert) {
        p[i2].x = lerp(p[i0].x, p[i2].x, cos);
        p[i3].x = p[i2].x;
      }
    } else {
      // At 45 degrees the ray ends in the opposite corner: one neighbour moves onto it and half
      // the quad is left.
      cos = sin = 1;
    }
    if (invert) {
      p[i3].y = lerp(p[i0].y, p[i2].y, sin);
    } else {
      p[i1].x = lerp(p[i0].x, p[i2].x, cos);
    }
  }
}

}  // namespace orlith
