// platform/engine/render/render_target.h
#pragma once
// The rasteriser's canvas: RGBA8 colour and an 8-bit stencil, rows from the bottom
// (y = 0 is the bottom row, as screen points and textures run). Plain data; one
// thread at a time.

#include <cstdint>
#include <vector>

#include "platform/engine/math/color.h"

namespace engine {

struct RenderTarget {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<Color32> color;    // width * height
  std::vector<uint8_t> stencil;  // width * height

  RenderTarget() = default;
  // Sizes below 1 are taken as 1.
  RenderTarget(int32_t w, int32_t h, Color32 clear = Color32(0, 0, 0, 255)) { Reset(w, h, clear); }
  // New size; colour to `clear`, stencil to 0.
  void Reset(int32_t w, int32_t h, Color32 clear = Color32(0, 0, 0, 255));
  Color32 At(int32_t x, int32_t y) const { return color[static_cast<size_t>(y) * width + x]; }
};

}  // namespace engine
