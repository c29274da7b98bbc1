#include "platform/engine/math/spring.h"

#include <cmath>

#include "platform/engine/math/mathf.h"

namespace engine::Spring {

namespace {

// What one frame does to a velocity: it is multiplied by `keep`, and `travel` times
// the velocity at the start of the frame is the distance covered.
struct Damping {
  float keep;
  float travel;
};

Damping DampingOf(float strength, float deltaTime) {
  const int n = Steps(deltaTime);
  if (n < 1) return {1.0f, 0.0f};
  const float f = 1.0f - 0.001f * strength;
  // f == 1 (strength 0, or one too small to move f) and NaN: ln f would be 0 or
  // NaN. The limit of (f^n - 1) / ln f as f goes to 1 is n.
  if (!(f < 1.0f) && !(f > 1.0f)) return {1.0f, static_cast<float>(n) * 0.06f};
  // f <= 0 has no logarithm; as f falls to 0, f^n goes to 0 and the quotient too.
  if (f <= 0.0f) return {0.0f, 0.0f};
  const float k = std::pow(f, static_cast<float>(n));
  return {k, ((k - 1.0f) / std::log(f)) * 0.06f};
}

}  // namespace

int Steps(float deltaTime) { return Mathf::Max(0, Mathf::RoundToInt(Mathf::Min(deltaTime, 1.0f) * 1000.0f)); }

float Factor(float strength, float deltaTime) {
  const int n = Steps(deltaTime);
  const float k = Mathf::Clamp01(strength * 0.001f);
  float t = 0.0f;
  for (int i = 0; i < n; ++i) t = t + (1.0f - t) * k;
  return t;
}

float Lerp(float from, float to, float strength, float deltaTime) {
  return from + (to - from) * Mathf::Clamp01(Factor(strength, deltaTime));
}

Vector2 Lerp(Vector2 from, Vector2 to, float strength, float deltaTime) {
  const float t = Mathf::Clamp01(Factor(strength, deltaTime));
  return {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
}

Vector3 Lerp(Vector3 from, Vector3 to, float strength, float deltaTime) {
  const float t = Mathf::Clamp01(Factor(strength, deltaTime));
  return {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t};
}

float Dampen(float& velocity, float strength, float deltaTime) {
  const Damping d = DampingOf(strength, deltaTime);
  const float distance = velocity * d.travel;
  velocity = velocity * d.keep;
  return distance;
}

Vector2 Dampen(Vector2& velocity, float strength, float deltaTime) {
  const Damping d = DampingOf(strength, deltaTime);
  const Vector2 distance{velocity.x * d.travel, velocity.y * d.travel};
  velocity = {velocity.x * d.keep, velocity.y * d.keep};
  return distance;
}

Vector3 Dampen(Vector3& velocity, float strength, float deltaTime) {
  const Damping d = DampingOf(strength, deltaTime);
  const Vector3 distance{velocity.x * d.travel, velocity.y * d.travel, velocity.z * d.travel};
  velocity = {velocity.x * d.keep, velocity.y * d.keep, velocity.z * d.keep};
  return distance;
}

}  // namespace engine::Spring
