// platform/engine/assets/detail/png_encode.h
#pragma once
// PNG out: the one encoder behind Texture2D::EncodeToPNG and the rasteriser's
// frames. Pure; safe on any thread.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/math/color.h"

namespace engine::detail {

// width * height pixels, rows from the bottom, as PNG rows from the top: RGBA, or RGB
// when `alpha` is false. Empty with the reason when the encoder fails.
std::vector<uint8_t> EncodePng(std::span<const Color32> pixels, int32_t width, int32_t height, bool alpha,
                               std::string* why);

}  // namespace engine::detail
