// platform/engine/render/rasterizer.h
#pragma once
// The software rasteriser: draw items onto an RGBA8 target, the same bits on every
// run and machine (float32 with no fused operations, one rounding rule). The rules
// (fill, sampling, blending, rich decode, stencil, clip) are in docs/canvas.md.
// Main thread only (items hold engine Refs); a target is used by one call at a time.

#include "platform/engine/math/rect.h"
#include "platform/engine/render/draw_item.h"
#include "platform/engine/render/render_target.h"

namespace engine {

// Draws the item's triangles onto the target, within `bounds` (pixels, clamped to
// the target). Triangles with a non-finite corner, a corner beyond 2^20 pixels, or
// no area are skipped; work is bounded by the covered pixels inside the target.
void Rasterize(const DrawItem& item, RenderTarget& target, const RectInt& bounds);
void Rasterize(const DrawItem& item, RenderTarget& target);

namespace detail {
// The one float -> byte rule: clamp to 0..255 (NaN to 0), then halves to even.
uint8_t RoundToByte(float value);
}  // namespace detail

}  // namespace engine
