// platform/engine/math/spring.h
#pragma once
// Frame-rate independent springs stepped once per elapsed millisecond. A frame of
// dt seconds takes n steps: dt capped at 1 s (a NaN counts as the cap), times 1000,
// rounded half to even; n below 1 is no step. Cheaper than exp() per frame and
// the same on every machine (float32, no fused operations). Pure, any thread.

#include "platform/engine/math/vector.h"

namespace engine::Spring {

// Whole milliseconds of a frame of deltaTime seconds, 0..1000.
int Steps(float deltaTime);

// Share of the distance covered in deltaTime: t := 0, then per step
// t := t + (1 - t) * clamp(0.001 * strength, 0, 1). 0 without a step.
float Factor(float strength, float deltaTime);

// from + (to - from) * Factor(strength, deltaTime), per component.
float Lerp(float from, float to, float strength, float deltaTime);
Vector2 Lerp(Vector2 from, Vector2 to, float strength, float deltaTime);
Vector3 Lerp(Vector3 from, Vector3 to, float strength, float deltaTime);

// A velocity losing 0.001 * strength of itself each millisecond: with
// f = 1 - 0.001 * strength and k = f^n, the velocity becomes velocity * k and the
// distance travelled this frame, velocity * ((k - 1) / ln f) * 0.06, is returned.
// Where ln f has no usable value the limit is taken: strength 0 (f = 1) keeps the
// velocity and travels velocity * n * 0.06; strength 1000 and more (f <= 0) stops
// it dead after the first step and travels nothing.
float Dampen(float& velocity, float strength, float deltaTime);
Vector2 Dampen(Vector2& velocity, float strength, float deltaTime);
Vector3 Dampen(Vector3& velocity, float strength, float deltaTime);

}  // namespace engine::Spring
