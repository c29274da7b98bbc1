// ui/graphics/rich_vertex_draw.h
#pragma once
// RichVertexDraw: the shape routines of the rich graphics and widgets. Each turns
// a rectangle, a nine slice, tiles, a partial fill or a sprite's mesh into vertices
// and triangles in any rich vertex sink (engine::IRichVerrtex: the canvas side's
// rich vertex list, the toolkit's UIGeometry); the sink stamps its own rich
// parameters, so the routines deal in positions (z = 0), colours and uvs only.
//
// Conventions: a region is (x0, y0, x1, y1) = left, bottom, right, top; a uv
// rectangle (uMin, vMin, uMax, vMax); a border (left, bottom, right, top) in the
// region's units. Indices count from the sink's vertex count before the routine.
// A corner outside 0..3 (radial fills) and a sprite with fewer uvs than vertices
// throw std::out_of_range, the engine's index error, as the rebuild that runs
// them logs it. No state: re-entrant; the sink belongs to the calling thread.
//
// The routines are templates over the sink: given a concrete sink whose
// operations are final (UIGeometry's), they write without a virtual call; given
// an engine::IRichVerrtex&, they go through the interface.

#include <concepts>
#include <cstdint>

#include "platform/engine/assets/sprite.h"
#include "platform/engine/math/color.h"
#include "platform/engine/math/rect.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/render/rich_vertex.h"

namespace orlith {

// A concrete sink, or the interface itself.
template <class Sink>
concept RichSink = std::derived_from<Sink, engine::IRichVerrtex>;

struct RichVertexDraw {
  using Vector2 = engine::Vector2;
  using Vector4 = engine::Vector4;
  using Color32 = engine::Color32;
  // Four corners, as the fills build them.
  using Quad = Vector2[4];

  // The image's fill methods.
  static constexpr int32_t kHorizontal = 0, kVertical = 1, kRadial90 = 2, kRadial180 = 3, kRadial360 = 4;
  // More tiles than this many vertices are drawn larger.
  static constexpr double kMaxTileVertices = 65000;

  // (x0, y0)/(uMin, vMin), (x0, y1)/(uMin, vMax), (x1, y1)/(uMax, vMax),
  // (x1, y0)/(uMax, vMin); triangles (0, 1, 2) and (2, 3, 0).
  template <RichSink Sink>
  static void DrawRect(Sink& rv, Vector4 region, Vector4 uv, Color32 color);
  // The same; the two vertices at y0 take bottomColor, those at y1 topColor.
  template <RichSink Sink>
  static void DrawRectGradient(Sink& rv, Vector4 region, Vector4 uv, Color32 bottomColor, Color32 topColor);
  // The four points in order with their uvs, triangles as DrawRect's.
  template <RichSink Sink>
  static void DrawQuad(Sink& rv, const Quad& positions, const Quad& uvs, Color32 color);
  // The sprite's own mesh scaled to rect's size (its x and y unused) and placed
  // about the local origin by pivot. A sprite without extent on an axis draws
  // nothing.
  template <RichSink Sink>
  static void DrawSprite(Sink& rv, const engine::Sprite& sprite, engine::Rect rect, Color32 color, Vector2 pivot);
  // Nine slice: columns outer, rows inner; a 0 border skips its whole column or
  // row, the centre needs fillCenter. outer and inner are the sprite's uv
  // rectangles (inner: the border lines).
  template <RichSink Sink>
  static void DrawSliced(Sink& rv, Vector4 region, Vector4 outer, Vector4 inner, Vector4 border, Color32 color,
                         bool fillCenter);
  // The same, each row one colour: the bottom row bottomColor, the middle the
  // 8-bit blend (truncated) at the bottom border line, the top the float blend at
  // the top border line converted with rounding.
  template <RichSink Sink>
  static void DrawSlicedGradient(Sink& rv, Vector4 region, Vector4 outer, Vector4 inner, Vector4 border,
                                 Color32 bottomColor, Color32 topColor, bool fillCenter);
  // The centre inside the border repeated in tiles (a size not above 0 is the
  // centre's), the last ones cut with their uvs; the border drawn as tiled strips
  // and corners. Tiles that would pass kMaxTileVertices are enlarged (each time
  // logged as an error).
  template <RichSink Sink>
  static void DrawTiled(Sink& rv, Vector4 region, Vector4 outer, Vector4 inner, Vector4 border, float tileWidth,
                        float tileHeight, Color32 color, bool fillCenter);
  // A partial fill by `method` (kHorizontal..kRadial360) from `origin`; amount is
  // not clamped. At amount 1 or more (or NaN) the whole quad; an unknown method
  // with a smaller amount draws nothing.
  template <RichSink Sink>
  static void DrawFilled(Sink& rv, Vector4 region, Vector4 outer, Color32 color, float amount, int32_t method,
                         int32_t origin, bool clockwise);

  // Cuts the quad (positions and uvs alike) along a ray from `corner`, leaving
  // `fill` (0..1) of its quarter turn; false when there is nothing left to draw.
  static bool RadialCut(Quad& positions, Quad& uvs, float fill, bool invert, int32_t corner);
  static void RadialCut(Quad& points, float cos, float sin, bool invert, int32_t corner);
};

}  // namespace orlith

#include "ui/graphics/detail/rich_vertex_draw_impl.h"
