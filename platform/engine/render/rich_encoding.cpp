#include "platform/engine/render/rich_encoding.h"

#include <cmath>
#include <stdexcept>

#include "platform/engine/math/mathf.h"

namespace engine::rich {

namespace {

void CheckSlot(int32_t texID) {
  if (texID >= 10) throw std::invalid_argument("texID must < 9");
}

float GrayPart(float gray) { return gray < 0.0f ? 0.0f : Mathf::Min(gray, 1.0f) * 0.1f; }

}  // namespace

float SliceAndGray(int32_t texID, float gray, int32_t uvWrapMode) {
  CheckSlot(texID);
  int32_t wrap = uvWrapMode < 1 ? 0 : (uvWrapMode > 8 ? 90 : uvWrapMode * 10);
  float ws = static_cast<float>(wrap + Mathf::Max(texID, 0));
  return (GrayPart(gray) + ws) + 0.1f;
}

float SliceAndGray(int32_t texID, float gray) {
  CheckSlot(texID);
  return (GrayPart(gray) + static_cast<float>(Mathf::Max(texID, 0))) + 0.1f;
}

Decoded DecodeSliceAndGray(float v) {
  Decoded d;
  if (!(v >= 0.0f && v < 100.0f)) return d;
  float whole = std::floor(v);
  int32_t n = static_cast<int32_t>(whole);
  d.slot = n % 10;
  int32_t wrap = n / 10;
  d.wrap = wrap <= 4 ? static_cast<UVWrap>(wrap) : UVWrap::None;
  // The fraction carries a few ulps of error at large slots; snap the ends so full
  // colour is exactly full colour.
  float g = Mathf::Clamp01((v - whole - 0.1f) * 10.0f);
  d.gray = g < 0.001f ? 0.0f : (g > 0.999f ? 1.0f : g);
  return d;
}

}  // namespace engine::rich
