#include "core/ui_math.h"

#include "platform/engine/math/mathf.h"

namespace orlith {

namespace {

int Steps(float deltaTime) {
  return engine::Mathf::RoundToInt(engine::Mathf::Min(deltaTime, 1.0f) * 1000.0f);
}

}  // namespace

float UIMath::SpringLerp(float strength, float deltaTime) {
  int n = Steps(deltaTime);
  if (n <= 0) return 0.0f;
  float k = engine::Mathf::Clamp01(strength * 0.001f);
  float f = 0.0f;
  for (int i = 0; i < n; ++i) f = f + k * (1.0f - f);
  return f;
}

float UIMath::SpringLerp(float from, float to, float strength, float deltaTime) {
  int n = Steps(deltaTime);
  if (n <= 0) return from;
  float k = engine::Mathf::Clamp01(strength * 0.001f);
  for (int i = 0; i < n; ++i) from = from + k * (to - from);
  return from;
}

}  // namespace orlith
