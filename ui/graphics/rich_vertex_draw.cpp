#include "ui/graphics/rich_vertex_draw.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/engine/log.h"
#include "platform/engine/math/mathf.h"

namespace orlith {

namespace {

using engine::Color32;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;
using Quad = RichVertexDraw::Quad;

void AddQuadTriangles(engine::IRichVerrtex& rv, int32_t base) {
  rv.AddTriangle(base, base + 1, base + 2);
  rv.AddTriangle(base + 2, base + 3, base);
}

// ---- nine slice

// Every cell of the nine slice that is drawn, columns outer and rows inner, as
// cell(row, region, uv).
template <class Cell>
void ForEachSlice(Vector4 region, Vector4 outer, Vector4 inner, Vector4 border, bool fillCenter, Cell&& cell) {
  const Quad vert = {Vector2(region.x, region.y), Vector2(region.x + border.x, region.y + border.y),
                     Vector2(region.z - border.z, region.w - border.w), Vector2(region.z, region.w)};
  const Quad uv = {Vector2(outer.x, outer.y), Vector2(inner.x, inner.y), Vector2(inner.z, inner.w),
                   Vector2(outer.z, outer.w)};
  for (int c = 0; c < 3; ++c) {
    if ((c == 0 && border.x == 0) || (c == 2 && border.z == 0)) continue;
    for (int r = 0; r < 3; ++r) {
      if ((r == 0 && border.y == 0) || (r == 2 && border.w == 0) || (c == 1 && r == 1 && !fillCenter)) continue;
      cell(r, Vector4(vert[c].x, vert[r].y, vert[c + 1].x, vert[r + 1].y),
           Vector4(uv[c].x, uv[r].y, uv[c + 1].x, uv[r + 1].y));
    }
  }
}

// A border line's share of the height; none without a height.
float ShareOf(float part, float height) { return height > 0 ? engine::Mathf::Clamp01(part / height) : 0.0f; }

// ---- tiles

constexpr const char* kTooManyTiles =
    "Too many sprite tiles. The tile size will be increased. To remove the limit on the number of tiles, set the "
    "Wrap mode to Repeat in the Image Import Settings";

// No row or column holds more tiles than the cap allows in all: a count the cap
// cannot bring down (a vanishing tile on one axis only) is held here instead of
// running its loop for ever.
constexpr int64_t kMaxTilesPerAxis = static_cast<int64_t>(RichVertexDraw::kMaxTileVertices / 4);

int64_t TileCount(double n) {
  if (!(n > 0)) return 0;
  return n < static_cast<double>(kMaxTilesPerAxis) ? static_cast<int64_t>(n) : kMaxTilesPerAxis;
}

// Tile k along an axis from lo in steps of size; the one passing hi is cut there,
// its far uv moved in proportion.
struct Tile {
  float a, b, uvFar;
};
Tile TileAt(int64_t k, float lo, float hi, float size, float uvLo, float uvHi) {
  Tile t{lo + size * static_cast<float>(k), lo + size * static_cast<float>(k + 1), uvHi};
  if (t.b > hi) {
    t.uvFar = uvLo + (uvHi - uvLo) * (hi - t.a) / (t.b - t.a);
    t.b = hi;
  }
  return t;
}

// ---- fills

// The corners of a rectangle (x0, y0, x1, y1) in DrawRect's order.
void SetCorners(Quad& q, Vector4 r) {
  q[0] = {r.x, r.y};
  q[1] = {r.x, r.w};
  q[2] = {r.z, r.w};
  q[3] = {r.z, r.y};
}

// A linear fill along one axis: `amount` of the span (and of its uvs) from the low
// end, or from the high end when keepHigh.
void FillAlong(float& lo, float& hi, float& uvLo, float& uvHi, float amount, bool keepHigh) {
  if (keepHigh) {
    lo = hi - (hi - lo) * amount;
    uvLo = uvHi - (uvHi - uvLo) * amount;
  } else {
    hi = lo + (hi - lo) * amount;
    uvHi = uvLo + (uvHi - uvLo) * amount;
  }
}

}  // namespace

void RichVertexDraw::DrawRect(Sink& rv, Vector4 region, Vector4 uv, Color32 color) {
  DrawRectGradient(rv, region, uv, color, color);
}

void RichVertexDraw::DrawRectGradient(Sink& rv, Vector4 region, Vector4 uv, Color32 bottomColor, Color32 topColor) {
  const int32_t base = rv.currentVertCount();
  rv.AddRichVert(Vector3(region.x, region.y, 0), bottomColor, uv.x, uv.y);
  rv.AddRichVert(Vector3(region.x, region.w, 0), topColor, uv.x, uv.w);
  rv.AddRichVert(Vector3(region.z, region.w, 0), topColor, uv.z, uv.w);
  rv.AddRichVert(Vector3(region.z, region.y, 0), bottomColor, uv.z, uv.y);
  AddQuadTriangles(rv, base);
}

void RichVertexDraw::DrawQuad(Sink& rv, const Quad& positions, const Quad& uvs, Color32 color) {
  const int32_t base = rv.currentVertCount();
  for (int i = 0; i < 4; ++i) rv.AddRichVert(Vector3(positions[i].x, positions[i].y, 0), color, uvs[i]);
  AddQuadTriangles(rv, base);
}

void RichVertexDraw::DrawSprite(Sink& rv, const engine::Sprite& sprite, engine::Rect rect, Color32 color,
                                Vector2 pivot) {
  const std::vector<Vector2>& vertices = sprite.vertices();
  const std::vector<Vector2>& uvs = sprite.uv();
  const std::vector<uint16_t>& triangles = sprite.triangles();
  if (uvs.size() < vertices.size()) {
    throw std::out_of_range("index out of range: the sprite has " + std::to_string(uvs.size()) + " uvs for " +
                            std::to_string(vertices.size()) + " vertices");
  }
  const Vector3 boundsSize = sprite.bounds().size();
  // Without extent the mesh covers nothing, and would divide by zero.
  if (!(boundsSize.x != 0 && boundsSize.y != 0)) return;
  const float w = rect.width, h = rect.height;
  const Vector2 spritePivot = sprite.pivot();  // already 0..1 of the rect
  const Vector2 offset{w * (pivot.x - spritePivot.x), h * (pivot.y - spritePivot.y)};
  const int32_t base = rv.currentVertCount();
  for (size_t k = 0; k < vertices.size(); ++k) {
    rv.AddRichVert(Vector3(w * (vertices[k].x / boundsSize.x) - offset.x, h * (vertices[k].y / boundsSize.y) - offset.y, 0),
                   color, uvs[k]);
  }
  for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
    rv.AddTriangle(base + triangles[i], base + triangles[i + 1], base + triangles[i + 2]);
  }
}

void RichVertexDraw::DrawSliced(Sink& rv, Vector4 region, Vector4 outer, Vector4 inner, Vector4 border,
                                Color32 color, bool fillCenter) {
  ForEachSlice(region, outer, inner, border, fillCenter,
               [&](int, Vector4 cell, Vector4 uv) { DrawRect(rv, cell, uv, color); });
}

void RichVertexDraw::DrawSlicedGradient(Sink& rv, Vector4 region, Vector4 outer, Vector4 inner, Vector4 border,
                                        Color32 bottomColor, Color32 topColor, bool fillCenter) {
  const float height = region.w - region.y;
  const Color32 rows[3] = {
      bottomColor,
      Color32::Lerp(bottomColor, topColor, ShareOf(border.y, height)),
      Color32(engine::Color::Lerp(topColor, bottomColor, ShareOf(border.w, height))),
  };
  ForEachSlice(region, outer, inner, border, fillCenter,
               [&](int row, Vector4 cell, Vector4 uv) { DrawRect(rv, cell, uv, rows[row]); });
}

void RichVertexDraw::DrawTiled(Sink& rv, Vector4 region, Vector4 outer, Vector4 inner, Vector4 border,
                               float tileWidth, float tileHeight, Color32 color, bool fillCenter) {
  const float x0 = region.x, y0 = region.y, x1 = region.z, y1 = region.w;
  const float xMin = x0 + border.x, xMax = x1 - border.z, yMin = y0 + border.y, yMax = y1 - border.w;
  if (!(xMin < xMax && yMin < yMax)) return;
  float tileW = tileWidth > 0 ? tileWidth : xMax - xMin;
  float tileH = tileHeight > 0 ? tileHeight : yMax - yMin;
  const bool hasBorder = border.sqrMagnitude() > 0;
  if (!fillCenter && !hasBorder) return;

  // Counts and totals in double: a tiny tile gives counts past any integer.
  double nW = std::ceil(static_cast<double>(xMax - xMin) / tileW);
  double nH = std::ceil(static_cast<double>(yMax - yMin) / tileH);
  const double vertices = fillCenter ? (hasBorder ? (nW + 2) * (nH + 2) * 4 : nW * nH * 4) : (nW + nH + 2) * 2 * 4;
  if (vertices > kMaxTileVertices) {
    engine::Log::Error(kTooManyTiles);
    double targetW, targetH;
    if (fillCenter) {
      const double ratio = hasBorder ? (nW + 2) / (nH + 2) : nW / nH;
      targetW = std::sqrt(kMaxTileVertices / 4 / ratio);
      targetH = targetW * ratio;
      if (hasBorder) {
        targetW -= 2;
        targetH -= 2;
      }
    } else {
      const double ratio = nW / nH;
      targetW = (kMaxTileVertices / 4 - 4) / (2 * (1 + ratio));
      targetH = targetW * ratio;
    }
    nW = std::floor(targetW);
    nH = std::floor(targetH);
    tileW = static_cast<float>((xMax - xMin) / nW);
    tileH = static_cast<float>((yMax - yMin) / nH);
  }
  const int64_t columns = TileCount(nW), rows = TileCount(nH);

  if (fillCenter) {
    for (int64_t j = 0; j < rows; ++j) {
      const Tile row = TileAt(j, yMin, yMax, tileH, inner.y, inner.w);
      for (int64_t i = 0; i < columns; ++i) {
        const Tile col = TileAt(i, xMin, xMax, tileW, inner.x, inner.z);
        DrawRect(rv, {col.a, row.a, col.b, row.b}, {inner.x, inner.y, col.uvFar, row.uvFar}, color);
      }
    }
    if (!hasBorder) return;
  }
  for (int64_t j = 0; j < rows; ++j) {
    const Tile row = TileAt(j, yMin, yMax, tileH, inner.y, inner.w);
    DrawRect(rv, {x0, row.a, xMin, row.b}, {outer.x, inner.y, inner.x, row.uvFar}, color);
    DrawRect(rv, {xMax, row.a, x1, row.b}, {inner.z, inner.y, outer.z, row.uvFar}, color);
  }
  for (int64_t i = 0; i < columns; ++i) {
    const Tile col = TileAt(i, xMin, xMax, tileW, inner.x, inner.z);
    DrawRect(rv, {col.a, y0, col.b, yMin}, {inner.x, outer.y, col.uvFar, inner.y}, color);
    DrawRect(rv, {col.a, yMax, col.b, y1}, {inner.x, inner.w, col.uvFar, outer.w}, color);
  }
  DrawRect(rv, {x0, y0, xMin, yMin}, {outer.x, outer.y, inner.x, inner.y}, color);
  DrawRect(rv, {xMax, y0, x1, yMin}, {inner.z, outer.y, outer.z, inner.y}, color);
  DrawRect(rv, {x0, yMax, xMin, y1}, {outer.x, inner.w, inner.x, outer.w}, color);
  DrawRect(rv, {xMax, yMax, x1, y1}, {inner.z, inner.w, outer.z, outer.w}, color);
}

void RichVertexDraw::DrawFilled(Sink& rv, Vector4 region, Vector4 outer, Color32 color, float amount,
                                int32_t method, int32_t origin, bool clockwise) {
  float x0 = region.x, y0 = region.y, x1 = region.z, y1 = region.w;
  if (method == kHorizontal) FillAlong(x0, x1, outer.x, outer.z, amount, origin == 1);
  if (method == kVertical) FillAlong(y0, y1, outer.y, outer.w, amount, origin == 1);
  Quad vert, uv;
  SetCorners(vert, {x0, y0, x1, y1});
  SetCorners(uv, outer);
  if (!(amount < 1) || method == kHorizontal || method == kVertical) {
    DrawQuad(rv, vert, uv, color);
    return;
  }
  if (method == kRadial90) {
    if (RadialCut(vert, uv, amount, clockwise, origin)) DrawQuad(rv, vert, uv, color);
    return;
  }
  if (method != kRadial180 && method != kRadial360) return;

  // The halves or quarters of the region, each a quad of its own cut from the
  // corner at the centre line.
  const float w = x1 - x0, h = y1 - y0, uw = outer.z - outer.x, vh = outer.w - outer.y;
  auto part = [&](Vector2 fx, Vector2 fy) {
    SetCorners(vert, {x0 + w * fx.x, y0 + h * fy.x, x0 + w * fx.y, y0 + h * fy.y});
    SetCorners(uv, {outer.x + uw * fx.x, outer.y + vh * fy.x, outer.x + uw * fx.y, outer.y + vh * fy.y});
  };
  const Vector2 whole{0, 1}, low{0, 0.5f}, high{0.5f, 1};
  if (method == kRadial180) {
    const int even = origin > 1 ? 1 : 0;
    for (int side = 0; side < 2; ++side) {
      if (origin == 0 || origin == 2) {
        part(side == even ? low : high, whole);
      } else {
        part(whole, side == even ? high : low);
      }
      const float value = engine::Mathf::Clamp01(amount * 2 - static_cast<float>(clockwise ? side : 1 - side));
      if (RadialCut(vert, uv, value, clockwise, (side + origin + 3) % 4)) DrawQuad(rv, vert, uv, color);
    }
    return;
  }
  for (int q = 0; q < 4; ++q) {
    part(q < 2 ? low : high, q == 0 || q == 3 ? low : high);
    const int k = (origin + q) % 4;
    const float value = engine::Mathf::Clamp01(amount * 4 - static_cast<float>(clockwise ? k : 3 - k));
    if (RadialCut(vert, uv, value, clockwise, (q + 2) % 4)) DrawQuad(rv, vert, uv, color);
  }
}

bool RichVertexDraw::RadialCut(Quad& positions, Quad& uvs, float fill, bool invert, int32_t corner) {
  if (fill < 0.001f) return false;
  if ((corner & 1) == 1) invert = !invert;
  if (!invert && fill > 0.999f) return true;
  float a = engine::Mathf::Min(fill, 1.0f);
  if (invert) a = 1 - a;
  const float angle = a * 1.5707964f;
  const float cos = std::cos(angle), sin = std::sin(angle);
  RadialCut(positions, cos, sin, invert, corner);
  RadialCut(uvs, cos, sin, invert, corner);
  return true;
}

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
