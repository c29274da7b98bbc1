// platform/engine/math/random.cpp
#include "platform/engine/math/random.h"

#include <cmath>
#include <random>

namespace engine {

namespace {
// Words past the first come from this by unsigned arithmetic, which wraps modulo 2^32.
constexpr uint32_t kSeedMultiplier = 1812433253u;
}

void Xorshift128::InitState(int32_t seed) {
  state_.s0 = static_cast<uint32_t>(seed);
  // The + 1 keeps seed 0 from giving an all-zero state: s0 = 0 leads to s1 = 1 and s2 =
  // 1812433254.
  state_.s1 = state_.s0 * kSeedMultiplier + 1u;
  state_.s2 = state_.s1 * kSeedMultiplier + 1u;
  state_.s3 = state_.s2 * kSeedMultiplier + 1u;
}

void Xorshift128::set_state(State state) {
  if (state == State{}) {
    InitState(0);
    return;
  }
  state_ = state;
}

uint32_t Xorshift128::NextUInt() {
  // The oldest word is mixed into t before the shift below overwrites it. The new s3 is both the
  // result and part of the next state: from (1, 0, 0, 0), t is 2049 and the result 2049 ^ 8 =
  // 2057.
  uint32_t t = state_.s0 ^ (state_.s0 << 11);
  state_.s0 = state_.s1;
  state_.s1 = state_.s2;
  state_.s2 = state_.s3;
  state_.s3 = state_.s3 ^ (state_.s3 >> 19) ^ t ^ (t >> 8);
  return state_.s3;
}

float Xorshift128::value() {
  return static_cast<float>(NextUInt() & 0x7FFFFFu) / 8388607.0f;
}

float Xorshift128::Range(float min, float max) {
  // Weighted sum rather than min + (max - min) * t, so t = 1 gives max exactly.
  float t = value();
  return (1.0f - t) * min + t * max;
}

int32_t Xorshift128::Range(int32_t min, int32_t max) {
  if (max <= min) return min;
  // The difference is taken in 64 bits because it may exceed int32_t; the widest, 4294967295,
  // still fits uint32_t. Range(-2, 3) has span 5, so a draw of 7 gives -2 + 2 = 0.
  uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(max) - min);
  return static_cast<int32_t>(static_cast<int64_t>(min) + NextUInt() % span);
}

Vector2 Xorshift128::insideUnitCircle() {
  float angle = Range(0.0f, 2.0f * Mathf::PI);
  // Area grows with the square of the radius, so the root spreads points evenly: a draw of 0.25
  // gives radius 0.5, which encloses a quarter of the disc.
  float radius = std::sqrt(value());
  return {radius * std::cos(angle), radius * std::sin(angle)};
}

Vector3 Xorshift128::onUnitSphere() {
  float z = Range(-1.0f, 1.0f);
  float angle = Range(0.0f, 2.0f * Mathf::PI);
  // Bands of equal height on a sphere have equal area, which is why z can be drawn uniformly. Max
  // keeps the root real if rounding lifts z * z above 1.
  float ring = std::sqrt(Mathf::Max(0.0f, 1.0f - z * z));
  return {ring * std::cos(angle), ring * std::sin(angle), z};
}

Vector3 Xorshift128::insideUnitSphere() {
  Vector3 direction = onUnitSphere();
  // Volume grows with the cube of the radius, hence the cube root: 0.125 gives 0.5.
  return direction * std::cbrt(value());
}

Quaternion Xorshift128::rotation() {
  // Uniform over the unit 3-sphere from three uniform numbers.
  float u1 = value(), u2 = value(), u3 = value();
  float a = std::sqrt(1.0f - u1), b = std::sqrt(u1);
  float twoPi = 2.0f * Mathf::PI;
  return Quaternion(a * std::sin(twoPi * u2), a * std::cos(twoPi * u2), b * std::sin(twoPi * u3),
                    b * std::cos(twoPi * u3))
      .normalized();
}

Xorshift128& Random::Shared() {
  // Built on the first call, so the device is read once; a later InitState or set_state replaces
  // that seed.
  static Xorshift128 shared(static_cast<int32_t>(std::random_device{}()));
  return shared;
}

}  // namespace engine
