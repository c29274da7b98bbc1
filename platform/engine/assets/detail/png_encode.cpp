/*
 * Encodes bottom-up pixel rows as a PNG in memory through libpng's simplified API, first packing
 * them to three bytes per pixel when alpha is not wanted. A size mismatch or a libpng failure
 * gives an empty vector, with the reason in `why` if the caller passed one.
 */
#include "platform/engine/assets/detail/png_encode.h"

#include <png.h>

namespace engine::detail {

std::vector<uint8_t> EncodePng(std::span<const Color32> pixels, int32_t width, int32_t height, bool alpha,
                               std::string* why) {
  if (width < 1 || height < 1 || pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
    if (why) *why = "pixel count does not match the size";
    return {};
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  const void* buffer = pixels.data();
  std::vector<uint8_t> rgb;
  int32_t stride = width * 4;
  if (!alpha) {
    image.format = PNG_FORMAT_RGB;
    rgb.resize(pixels.size() * 3);
    for (size_t i = 0; i < pixels.size(); ++i) {
      rgb[i * 3] = pixels[i].r;
      rgb[i * 3 + 1] = pixels[i].g;
      rgb[i * 3 + 2] = pixels[i].b;
    }
    buffer = rgb.data();
    stride = width * 3;
  } else {
    image.format = PNG_FORMAT_RGBA;
  }
  // The macro computes an upper bound from the width, height and format, so those must be set
  // first. The write then puts the real length in `size`, and the buffer is cut to it.
  std::vector<uint8_t> out(PNG_IMAGE_PNG_SIZE_MAX(image));
  png_alloc_size_t size = out.size();
  // A negative stride: our rows run from the bottom, PNG rows from the top.
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, buffer, -stride, nullptr)) {
    if (why) *why = image.message;
    png_image_free(&image);
    return {};
  }
  png_image_free(&image);
  out.resize(size);
  return out;
}

}  // namespace engine::detail
