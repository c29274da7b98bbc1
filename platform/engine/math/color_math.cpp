#include "platform/engine/math/color_math.h"

#include <cmath>
#include <cstdint>

namespace engine {

namespace {

uint8_t RoundedByte(float product) {
  if (!std::isfinite(product)) return 0;
  // Beyond 2^31 the low byte of a float is already 0 (it is a multiple of 256).
  float r = std::nearbyint(product);
  if (r >= 2147483648.0f || r < -2147483648.0f) return 0;
  return static_cast<uint8_t>(static_cast<uint32_t>(static_cast<int32_t>(r)) & 0xFFu);
}

}  // namespace

Color32 Color32Multi(Color32 c32, Color c) {
  return {RoundedByte(c.r * static_cast<float>(c32.r)), RoundedByte(c.g * static_cast<float>(c32.g)),
          RoundedByte(c.b * static_cast<float>(c32.b)), RoundedByte(c.a * static_cast<float>(c32.a))};
}

Color32 Color32MultiAlpha(Color32 c, float a) {
  c.a = RoundedByte(a * static_cast<float>(c.a));
  return c;
}

}  // namespace engine
