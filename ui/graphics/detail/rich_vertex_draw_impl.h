// ui/graphics/detail/rich_vertex_draw_impl.h
#pragma once
// The templated bodies of RichVertexDraw (ui/graphics/rich_vertex_draw.h); the
// work that touches no sink (tile counts, row colours, radial cuts) is compiled
// once in rich_vertex_draw.cpp.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/engine/math/mathf.h"
#include "ui/graphics/rich_vertex_draw.h"

namespace orlith::detail {

// ---- nine slice

// Every cell of the nine slice that is drawn, columns outer and rows inner, as
// cell(row, region, uv).
template <class Cell>
void ForEachSlice(engine::Vector4 region, engine::Vector4 outer, engine::Vector4 inner, engine::Vector4 border,
                  bool fillCenter, Cell&& cell) {
  using engine::Vector2;
  const Vector2 vert[4] = {{region.x, region.y}, {region.x + border.x, region.y + border.y},
                           {region.z - border.z, region.w - border.w}, {region.z, region.w}};
  const Vector2 uv[4] = {{outer.x, outer.y}, {inner.x, inner.y}, {inner.z, inner.w}, {outer.z, outer.w}};
  for (int c = 0; c < 3; ++c) {
    if ((c == 0 && border.x == 0) || (c == 2 && border.z == 0)) continue;
    for (int r = 0; r < 3; ++r) {
      if ((r == 0 && border.y == 0) || (r == 2 && border.w == 0) || (c == 1 && r == 1 && !fillCenter)) continue;
      cell(r, engine::Vector4(vert[c].x, vert[r].y, vert[c + 1].x, vert[r + 1].y),
           engine::Vector4(uv[c].x, uv[r].y, uv[c + 1].x, uv[r + 1].y));
    }
  }
}

// The colours of the three rows of a row-coloured nine slice.
void SliceRowColours(engine::Vector4 region, engine::Vector4 border, engine::Color32 bottomColor,
                     engine::Color32 topColor, engine::Color32 (&rows)[3]);

// ---- tiles

// The tile grid of a tiled drawing, enlarged under the cap (logged there).
struct TilePlan {
  bool draw = false;  // anything to draw at all
  bool hasBorder = false;
  float xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  float tileW = 0, tileH = 0;
  int64_t columns = 0, rows = 0;
};
TilePlan PlanTiles(engine::Vector4 region, engine::Vector4 border, float tileWidth, float tileHeight,
                   bool fillCenter);

// Tile k along an axis from lo in steps of size; the one passing hi is cut there,
// its far uv moved in proportion.
struct Tile {
  float a, b, uvFar;
};
inline Tile TileAt(int64_t k, float lo, float hi, float size, float uvLo, float uvHi) {
  Tile t{lo + size * static_cast<float>(k), lo + size * static_cast<float>(k + 1), uvHi};
  if (t.b > hi) {
    t.uvFar = uvLo + (uvHi - uvLo) * (hi - t.a) / (t.b - t.a);
    t.b = hi;
  }
  return t;
}

// ---- fills

// The corners of a rectangle (x0, y0, x1, y1) in DrawRect's order.
inline void SetCorners(RichVertexDraw::Quad& q, engine::Vector4 r) {
  q[0] = {r.x, r.y};
  q[1] = {r.x, r.w};
  q[2] = {r.z, r.w};
  q[3] = {r.z, r.y};
}

// A linear fill along one axis: `amount` of the span (and of its uvs) from the low
// end, or from the high end when keepHigh.
inline void FillAlong(float& lo, float& hi, float& uvLo, float& uvHi, float amount, bool keepHigh) {
  if (keepHigh) {
    lo = hi - (hi - lo) * amount;
    uvLo = uvHi - (uvHi - uvLo) * amount;
  } else {
    hi = lo + (hi - lo) * amount;
    uvHi = uvLo + (uvHi - uvLo) * amount;
  }
}

// The cut value of a half (radial 180) or quarter (radial 360) of a fill.
inline float PartValue(float amount, float parts, int32_t index, int32_t last, bool clockwise) {
  return engine::Mathf::Clamp01(amount * parts - static_cast<float>(clockwise ? index : last - index));
}

// ---- sprites

// The engine's index error for a sprite whose uvs run out before its vertices.
[[noreturn]] void ShortSpriteUVs(size_t uvs, size_t vertices);

}  // namespace orlith::detail

namespace orlith {

template <RichSink Sink>
void RichVertexDraw::DrawRect(Sink& rv, Vector4 region, Vector4 uv, Color32 color) {
  DrawRectGradient(rv, region, uv, color, color);
}

template <RichSink Sink>
void RichVertexDraw::DrawRectGradient(Sink& rv, Vector4 region, Vector4 uv, Color32 bottomColor,
                                      Color32 topColor) {
  using engine::Vector3;
  const int32_t base = rv.currentVertCount();
  rv.AddRichVert(Vector3(region.x, region.y, 0), bottomColor, uv.x, uv.y);
  rv.AddRichVert(Vector3(region.x, region.w, 0), topColor, uv.x, uv.w);
  rv.AddRichVert(Vector3(region.z, region.w, 0), topColor, uv.z, uv.w);
  rv.AddRichVert(Vector3(region.z, region.y, 0), bottomColor, uv.z, uv.y);
  rv.AddTriangle(base, base + 1, base + 2);
  rv.AddTriangle(base + 2, base + 3, base);
}

template <RichSink Sink>
void RichVertexDraw::DrawQuad(Sink& rv, const Quad& positions, const Quad& uvs, Color32 color) {
  const int32_t base = rv.currentVertCount();
  for (int i = 0; i < 4; ++i) rv.AddRichVert(engine::Vector3(positions[i].x, positions[i].y, 0), color, uvs[i]);
  rv.AddTriangle(base, base + 1, base + 2);
  rv.AddTriangle(base + 2, base + 3, base);
}

template <RichSink Sink>
void RichVertexDraw::DrawSprite(Sink& rv, const engine::Sprite& sprite, engine::Rect rect, Color32 color,
                                Vector2 pivot) {
  const std::vector<Vector2>& vertices = sprite.vertices();
  const std::vector<Vector2>& uvs = sprite.uv();
  const std::vector<uint16_t>& triangles = sprite.triangles();
  if (uvs.size() < vertices.size()) detail::ShortSpriteUVs(uvs.size(), vertices.size());
  const engine::Vector3 boundsSize = sprite.bounds().size();
  // Without extent the mesh covers nothing, and would divide by zero.
  if (!(boundsSize.x != 0 && boundsSize.y != 0)) return;
  const float w = rect.width, h = rect.height;
  const Vector2 spritePivot = sprite.pivot();  // already 0..1 of the sprite's rect
  const Vector2 offset{w * (pivot.x - spritePivot.x), h * (pivot.y - spritePivot.y)};
  const int32_t base = rv.currentVertCount();
  for (size_t k = 0; k < vertices.size(); ++k) {
    rv.AddRichVert(engine::Vector3(w * (vertices[k].x / boundsSize.x) - offset.x,
                                   h * (vertices[k].y / boundsSize.y) - offset.y, 0),
                   color, uvs[k]);
  }
  for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
    rv.AddTriangle(base + triangles[i], base + triangles[i + 1], base + triangles[i + 2]);
  }
}

template <RichSink Sink>
void RichVertexDraw::DrawSliced(Sink& rv, Vector4 region, Vector4 outer, Vector4 inner, Vector4 border,
                                Color32 color, bool fillCenter) {
  detail::ForEachSlice(region, outer, inner, border, fillCenter,
                       [&](int, Vector4 cell, Vector4 uv) { DrawRect(rv, cell, uv, color); });
}

template <RichSink Sink>
void RichVertexDraw::DrawSlicedGradient(Sink& rv, Vector4 region, Vector4 outer, Vector4 inner, Vector4 border,
                                        Color32 bottomColor, Color32 topColor, bool fillCenter) {
  Color32 rows[3];
  detail::SliceRowColours(region, border, bottomColor, topColor, rows);
  detail::ForEachSlice(region, outer, inner, border, fillCenter,
                       [&](int row, Vector4 cell, Vector4 uv) { DrawRect(rv, cell, uv, rows[row]); });
}

template <RichSink Sink>
void RichVertexDraw::DrawTiled(Sink& rv, Vector4 region, Vector4 outer, Vector4 inner, Vector4 border,
                               float tileWidth, float tileHeight, Color32 color, bool fillCenter) {
  const detail::TilePlan p = detail::PlanTiles(region, border, tileWidth, tileHeight, fillCenter);
  if (!p.draw) return;
  const float x0 = region.x, y0 = region.y, x1 = region.z, y1 = region.w;
  auto rowAt = [&](int64_t j) { return detail::TileAt(j, p.yMin, p.yMax, p.tileH, inner.y, inner.w); };
  auto columnAt = [&](int64_t i) { return detail::TileAt(i, p.xMin, p.xMax, p.tileW, inner.x, inner.z); };
  if (fillCenter) {
    for (int64_t j = 0; j < p.rows; ++j) {
      const detail::Tile row = rowAt(j);
      for (int64_t i = 0; i < p.columns; ++i) {
        const detail::Tile col = columnAt(i);
        DrawRect(rv, {col.a, row.a, col.b, row.b}, {inner.x, inner.y, col.uvFar, row.uvFar}, color);
      }
    }
    if (!p.hasBorder) return;
  }
  for (int64_t j = 0; j < p.rows; ++j) {
    const detail::Tile row = rowAt(j);
    DrawRect(rv, {x0, row.a, p.xMin, row.b}, {outer.x, inner.y, inner.x, row.uvFar}, color);
    DrawRect(rv, {p.xMax, row.a, x1, row.b}, {inner.z, inner.y, outer.z, row.uvFar}, color);
  }
  for (int64_t i = 0; i < p.columns; ++i) {
    const detail::Tile col = columnAt(i);
    DrawRect(rv, {col.a, y0, col.b, p.yMin}, {inner.x, outer.y, col.uvFar, inner.y}, color);
    DrawRect(rv, {col.a, p.yMax, col.b, y1}, {inner.x, inner.w, col.uvFar, outer.w}, color);
  }
  DrawRect(rv, {x0, y0, p.xMin, p.yMin}, {outer.x, outer.y, inner.x, inner.y}, color);
  DrawRect(rv, {p.xMax, y0, x1, p.yMin}, {inner.z, outer.y, outer.z, inner.y}, color);
  DrawRect(rv, {x0, p.yMax, p.xMin, y1}, {outer.x, inner.w, inner.x, outer.w}, color);
  DrawRect(rv, {p.xMax, p.yMax, x1, y1}, {inner.z, inner.w, outer.z, outer.w}, color);
}

template <RichSink Sink>
void RichVertexDraw::DrawFilled(Sink& rv, Vector4 region, Vector4 outer, Color32 color, float amount,
                                int32_t method, int32_t origin, bool clockwise) {
  float x0 = region.x, y0 = region.y, x1 = region.z, y1 = region.w;
  if (method == kHorizontal) detail::FillAlong(x0, x1, outer.x, outer.z, amount, origin == 1);
  if (method == kVertical) detail::FillAlong(y0, y1, outer.y, outer.w, amount, origin == 1);
  Quad vert, uv;
  detail::SetCorners(vert, {x0, y0, x1, y1});
  detail::SetCorners(uv, outer);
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
  // corner at the centre.
  const float w = x1 - x0, h = y1 - y0, uw = outer.z - outer.x, vh = outer.w - outer.y;
  auto part = [&](Vector2 fx, Vector2 fy) {
    detail::SetCorners(vert, {x0 + w * fx.x, y0 + h * fy.x, x0 + w * fx.y, y0 + h * fy.y});
    detail::SetCorners(uv, {outer.x + uw * fx.x, outer.y + vh * fy.x, outer.x + uw * fx.y, outer.y + vh * fy.y});
  };
  const Vector2 whole{0, 1}, low{0, 0.5f}, high{0.5f, 1};
  if (method == kRadial180) {
    const int32_t even = origin > 1 ? 1 : 0;
    for (int32_t side = 0; side < 2; ++side) {
      if (origin == 0 || origin == 2) {
        part(side == even ? low : high, whole);
      } else {
        part(whole, side == even ? high : low);
      }
      if (RadialCut(vert, uv, detail::PartValue(amount, 2, side, 1, clockwise), clockwise, (side + origin + 3) % 4))
        DrawQuad(rv, vert, uv, color);
    }
    return;
  }
  for (int32_t q = 0; q < 4; ++q) {
    part(q < 2 ? low : high, q == 0 || q == 3 ? low : high);
    if (RadialCut(vert, uv, detail::PartValue(amount, 4, (origin + q) % 4, 3, clockwise), clockwise, (q + 2) % 4))
      DrawQuad(rv, vert, uv, color);
  }
}

}  // namespace orlith
