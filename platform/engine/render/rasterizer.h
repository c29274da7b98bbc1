// platform/engine/render/rasterizer.h
#pragma once
// The software rasteriser: draw items onto an RGBA8 target, the same bits on every
// run and machine (float32 with no fused operations, one rounding rule). The rules
// (fill, sampling, blending, rich decode, stencil, clip) are in docs/canvas.md.
// Main thread only (items hold engine Refs); a target is used by one call at a time.

#include <bit>
#include <cstdint>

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
// Inline: it runs four times per drawn pixel.
inline uint8_t RoundToByte(float value) {
  float c = value > 0.0f ? (value < 255.0f ? value : 255.0f) : 0.0f;
  // Adding 2^23 leaves no fraction bits, so the add itself rounds halves to even
  // and the low mantissa bits hold the result.
  return static_cast<uint8_t>(std::bit_cast<uint32_t>(c + 8388608.0f) - 0x4B000000u);
}

// Plain triangles (no stencil, soft clip or rich channels) draw their row spans
// through the vector kernel (span_kernel.h), eight lanes where the processor has
// AVX2, else four; the per-pixel loop draws the rest. Every path gives the same
// bytes, which the tests compare by choosing one. Main thread; Best by default.
enum class SpanPath : uint8_t { Best, PerPixel, Lanes4, Lanes8 };
bool SetSpanPath(SpanPath path);  // false (nothing changed) where the path is missing
bool VectorSpans();
}  // namespace detail

}  // namespace engine
