#include "core/ui_math.h"

#include "platform/engine/math/mathf.h"
#include "platform/engine/math/spring.h"

namespace orlith {

float UIMath::SpringLerp(float strength, float deltaTime) { return engine::Spring::Factor(strength, deltaTime); }

float UIMath::SpringLerp(float from, float to, float strength, float deltaTime) {
  // Moved step by step rather than by the total factor: each millisecond takes its
  // share of the distance that is left, as scripts have always seen it.
  int n = engine::Spring::Steps(deltaTime);
  float k = engine::Mathf::Clamp01(strength * 0.001f);
  for (int i = 0; i < n; ++i) from = from + k * (to - from);
  return from;
}

}  // namespace orlith
