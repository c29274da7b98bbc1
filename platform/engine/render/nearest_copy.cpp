#include "platform/engine/render/nearest_copy.h"

#include <algorithm>

namespace engine::detail {

namespace {
// The source index nearest to the centre of destination index i of n, over size.
int32_t Nearest(int64_t i, int64_t n, int64_t size) { return static_cast<int32_t>((i * 2 + 1) * size / (n * 2)); }
}  // namespace

void CopyNearest(const PixelView& src, const PixelTarget& dst, int32_t x, int32_t y, int32_t w, int32_t h,
                 bool turned) {
  if (!src.pixels || !dst.pixels || src.width < 1 || src.height < 1 || w < 1 || h < 1) return;
  const int64_t x0 = std::max<int64_t>(x, 0), x1 = std::min<int64_t>(int64_t{x} + w, dst.width);
  const int64_t y0 = std::max<int64_t>(y, 0), y1 = std::min<int64_t>(int64_t{y} + h, dst.height);
  for (int64_t py = y0; py < y1; ++py) {
    const int64_t ly = py - y;
    Color32* row = dst.pixels + py * dst.width;
    for (int64_t px = x0; px < x1; ++px) {
      const int64_t lx = px - x;
      int32_t sx, sy;
      if (turned) {
        // Source columns run up the rectangle, source rows leftwards from its right edge.
        sx = Nearest(ly, h, src.width);
        sy = Nearest(w - 1 - lx, w, src.height);
      } else {
        sx = Nearest(lx, w, src.width);
        sy = Nearest(ly, h, src.height);
      }
      row[px] = src.pixels[static_cast<size_t>(sy) * static_cast<size_t>(src.width) + static_cast<size_t>(sx)];
    }
  }
}

}  // namespace engine::detail
