// platform/engine/render/nearest_copy.h
#pragma once
// The one nearest-pixel copy of a whole source image into a rectangle of a
// destination image: DrawTexture and Texture2D::PackTextures both use it, so both
// pick the same source pixels. Exact when sizes match. Pure function on borrowed
// pixels (rows from the bottom); any thread.

#include <cstdint>

#include "platform/engine/math/color.h"

namespace engine::detail {

struct PixelView {
  const Color32* pixels;
  int32_t width, height;
};
struct PixelTarget {
  Color32* pixels;
  int32_t width, height;
};

// Writes the source, scaled to w x h, at (x, y) (its bottom-left pixel, rows from
// the bottom), clipped to the target, unblended. Turned: the source is turned a
// quarter counter-clockwise first (its columns run up the rectangle, its rows from
// the right edge leftwards), so a w x h rectangle holds an h-wide, w-tall source.
void CopyNearest(const PixelView& src, const PixelTarget& dst, int32_t x, int32_t y, int32_t w, int32_t h,
                 bool turned = false);

}  // namespace engine::detail
