// platform/engine/math/system_random.h
#pragma once
// The standard library's pseudo-random generator that game code creates for itself:
// Knuth's subtractive generator with the classic seeding, so that a seed gives the
// same sequence as that library. Independent of the engine's Random. Not shared
// between threads.

#include <cstdint>
#include <span>

namespace engine {

class SystemRandom {
 public:
  // Seeded from the millisecond clock, as the library's default does.
  SystemRandom();
  explicit SystemRandom(int32_t seed);

  // 0..2147483646.
  int32_t Next();
  // 0..maxValue-1 (0 when maxValue is 0). Throws std::out_of_range when maxValue < 0.
  int32_t Next(int32_t maxValue);
  // minValue..maxValue-1 (minValue when equal). Throws std::out_of_range when
  // minValue > maxValue.
  int32_t Next(int32_t minValue, int32_t maxValue);
  // 0 <= result < 1.
  double NextDouble();
  void NextBytes(std::span<uint8_t> buffer);

 private:
  int32_t InternalSample();
  double Sample();
  double SampleForLargeRange();

  int32_t seedArray_[56] = {};
  int next_ = 0;
  int nextP_ = 21;
};

}  // namespace engine
