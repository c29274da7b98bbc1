// platform/engine/math/mathf.h
#pragma once
// Scalar rules shared by every engine value type. All float32: the build forbids
// fused multiply-add, so these give the same bits on every run and machine.
// Pure functions, safe on any thread.

#include <cmath>
#include <cstdint>
#include <limits>

namespace engine::Mathf {

inline constexpr float PI = 3.14159274f;
inline constexpr float Infinity = std::numeric_limits<float>::infinity();
inline constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();
inline constexpr float Deg2Rad = PI * 2.0f / 360.0f;
inline constexpr float Rad2Deg = 1.0f / Deg2Rad;
// The smallest positive float (a denormal), not the machine epsilon.
inline constexpr float Epsilon = std::numeric_limits<float>::denorm_min();

// Min/Max/Clamp keep the engine's NaN behaviour: a NaN comparison is false, so the
// written order decides which operand comes out.
constexpr float Min(float a, float b) { return a < b ? a : b; }
constexpr float Max(float a, float b) { return a > b ? a : b; }
constexpr int Min(int a, int b) { return a < b ? a : b; }
constexpr int Max(int a, int b) { return a > b ? a : b; }
constexpr float Clamp(float value, float min, float max) {
  if (value < min) return min;
  if (value > max) return max;
  return value;
}
constexpr int Clamp(int value, int min, int max) {
  if (value < min) return min;
  if (value > max) return max;
  return value;
}
constexpr float Clamp01(float value) {
  if (value < 0.0f) return 0.0f;
  if (value > 1.0f) return 1.0f;
  return value;
}

inline float Abs(float f) { return std::fabs(f); }
// 1 for zero and positive values, -1 otherwise (NaN included).
constexpr float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }

// Nearest whole number, halves to even (2.5 -> 2, 3.5 -> 4).
inline float Round(float f) { return std::nearbyint(f); }
inline float Floor(float f) { return std::floor(f); }
inline float Ceil(float f) { return std::ceil(f); }

// Truncation toward zero. NaN, infinities and values outside the int range give
// -2147483648 (what the hardware conversion gives), without undefined behaviour.
constexpr int32_t FloatToInt(float f) {
  if (f >= -2147483648.0f && f < 2147483648.0f) return static_cast<int32_t>(f);
  return std::numeric_limits<int32_t>::min();
}
inline int32_t RoundToInt(float f) { return FloatToInt(Round(f)); }
inline int32_t FloorToInt(float f) { return FloatToInt(Floor(f)); }
inline int32_t CeilToInt(float f) { return FloatToInt(Ceil(f)); }
// The floor held to the int range: NaN gives 0, values past either end that end.
inline int32_t FloorToIntSaturated(float f) {
  if (std::isnan(f)) return 0;
  const float floored = Floor(f);
  if (floored <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  if (floored >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(floored);
}

// |a - b| below a relative 1e-6, or below 8 smallest floats near zero.
inline bool Approximately(float a, float b) {
  return Abs(b - a) < Max(0.000001f * Max(Abs(a), Abs(b)), Epsilon * 8.0f);
}

constexpr float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
constexpr float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }

// t wrapped into 0..length (never above length, never below 0).
inline float Repeat(float t, float length) {
  return Clamp(t - Floor(t / length) * length, 0.0f, length);
}
// t bounced back and forth between 0 and length.
inline float PingPong(float t, float length) {
  t = Repeat(t, length * 2.0f);
  return length - Abs(t - length);
}
// Shortest signed difference from current to target in degrees, in -180..180.
inline float DeltaAngle(float current, float target) {
  float delta = Repeat(target - current, 360.0f);
  if (delta > 180.0f) delta -= 360.0f;
  return delta;
}
inline float MoveTowards(float current, float target, float maxDelta) {
  if (Abs(target - current) <= maxDelta) return target;
  return current + Sign(target - current) * maxDelta;
}

// Critically damped spring towards target. currentVelocity carries state between
// calls; the result never passes the target. smoothTime is floored at 0.0001; the
// speed is capped at maxSpeed. The form without deltaTime reads Time::deltaTime().
float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime,
                 float maxSpeed, float deltaTime);
float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime,
                 float maxSpeed = Infinity);

// The exact sRGB transfer curves, for one channel.
float GammaToLinearSpace(float value);
float LinearToGammaSpace(float value);

}  // namespace engine::Mathf
