/*
 * Start hooks a callback on the bar sprite, OnDestroy unhooks it, and in between the callback
 * clamps the texture coordinates of freshly filled vertices.
 */
#include "game/effects/hero_shield_effect.h"

#include <vector>

#include "platform/engine/reflection.h"

namespace orlith {

ENGINE_DEFINE_TYPE(HeroShieldEffect, "HeroShieldEffect", "Game")

ENGINE_REFLECT(HeroShieldEffect) { r.Field("proShield", &HeroShieldEffect::proShield); }

void HeroShieldEffect::Start() {
  if (!proShield.Live()) return;
  hook_ = proShield->AddPostFill([this](toolkit::Widget* w, toolkit::UIGeometry* g, int32_t vertex, int32_t index) {
    OnShieldPos(w, g, vertex, index);
  });
}

void HeroShieldEffect::OnDestroy() {
  // The callback captures this object, so it must not outlive it on the sprite.
  if (proShield.Live() && hook_ != 0) proShield->RemovePostFill(hook_);
  hook_ = 0;
}

void HeroShieldEffect::OnShieldPos(toolkit::Widget* widget, toolkit::UIGeometry* geometry, int32_t bufferOffset,
                                   int32_t indicesOffset) {
  (void)indicesOffset;
  if (!widget || !geometry || bufferOffset < 0) return;
  std::vector<engine::Vector2>& uv = geometry->uvs();
  // Vertices before bufferOffset are neither measured nor changed.
  const size_t first = static_cast<size_t>(bufferOffset);
  if (first >= uv.size()) return;
  float minU = uv[first].x, maxU = minU;
  for (size_t i = first + 1; i < uv.size(); ++i) {
    if (uv[i].x < minU) {
      minU = uv[i].x;
    } else if (uv[i].x > maxU) {
      maxU = uv[i].x;
    }
  }
  const engine::Vector4 region = widget->drawRegion();
  // The draw region's x and z are fractions of the u span found above. With u from 0.2 to 0.6 and
  // a region from 0 to 0.5, hi is 0.4, so a vertex at 0.6 is pulled back to 0.4.
  const float lo = minU + region.x * (maxU - minU), hi = minU + region.z * (maxU - minU);
  for (size_t i = first; i < uv.size(); ++i) {
    if (uv[i].x < lo) {
      uv[i].x = lo;
    } else if (uv[i].x > hi) {
      uv[i].x = hi;
    }
  }
}

}  // namespace orlith
