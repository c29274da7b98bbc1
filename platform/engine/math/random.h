// platform/engine/math/random.h
#pragma once
// The engine's random numbers: a seedable xorshift128 generator. Random is the
// shared generator that scripts and components draw from (main thread only);
// Xorshift128 is the same generator as a value, for code that needs its own stream.

#include <cstdint>

#include "platform/engine/math/quaternion.h"
#include "platform/engine/math/vector.h"

namespace engine {

class Xorshift128 {
 public:
  struct State {
    uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    friend bool operator==(const State&, const State&) = default;
  };

  explicit Xorshift128(int32_t seed = 0) { InitState(seed); }

  // The state words follow from the seed by the multiplier 1812433253, so every
  // seed (0 included) gives a non-zero state.
  void InitState(int32_t seed);
  State state() const { return state_; }
  // An all-zero state would repeat zeros forever; it is replaced by the seed-0 state.
  void set_state(State state);

  uint32_t NextUInt();
  // 0..1, both ends possible (23 bits of resolution).
  float value();
  // min..max, both ends possible (also when max < min).
  float Range(float min, float max);
  // min..max-1. When max <= min the result is min and nothing is drawn.
  int32_t Range(int32_t min, int32_t max);
  Vector2 insideUnitCircle();
  Vector3 insideUnitSphere();
  Vector3 onUnitSphere();
  // Uniformly distributed over all rotations.
  Quaternion rotation();

 private:
  State state_;
};

// The shared generator, seeded from the system at start-up. Main thread only.
class Random {
 public:
  static void InitState(int32_t seed) { Shared().InitState(seed); }
  static Xorshift128::State state() { return Shared().state(); }
  static void set_state(Xorshift128::State state) { Shared().set_state(state); }
  static float value() { return Shared().value(); }
  static float Range(float min, float max) { return Shared().Range(min, max); }
  static int32_t Range(int32_t min, int32_t max) { return Shared().Range(min, max); }
  static Vector2 insideUnitCircle() { return Shared().insideUnitCircle(); }
  static Vector3 insideUnitSphere() { return Shared().insideUnitSphere(); }
  static Vector3 onUnitSphere() { return Shared().onUnitSphere(); }
  static Quaternion rotation() { return Shared().rotation(); }

 private:
  static Xorshift128& Shared();
};

}  // namespace engine
