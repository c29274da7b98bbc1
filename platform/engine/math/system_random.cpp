// platform/engine/math/system_random.cpp
#include "platform/engine/math/system_random.h"

#include <chrono>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace engine {

namespace {

// The modulus of the generator: samples lie in 0..kBig - 1.
constexpr int32_t kBig = std::numeric_limits<int32_t>::max();
constexpr int32_t kSeed = 161803398;

// The published generator relies on 32-bit wrap-around; do it without signed overflow.
int32_t Sub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

int32_t ClockSeed() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now().time_since_epoch())
                .count();
  // Keeps the low 32 bits of the count, so the seed may be negative; the constructor takes its
  // absolute value.
  return static_cast<int32_t>(static_cast<uint32_t>(ms));
}

}  // namespace

SystemRandom::SystemRandom() : SystemRandom(ClockSeed()) {}

SystemRandom::SystemRandom(int32_t seed) {
  // The absolute value of the smallest int32_t is not representable, so kBig stands in for it.
  // Seeds n and -n give the same sequence.
  int32_t subtraction = seed == std::numeric_limits<int32_t>::min() ? kBig : std::abs(seed);
  int32_t mj = kSeed - subtraction;
  seedArray_[55] = mj;
  int32_t mk = 1;
  for (int i = 1; i < 55; ++i) {
    // 21 and 55 share no factor, so i = 1..54 reaches each of the slots 1..54 once, in the order
    // 21, 42, 8 and so on. Slot 55 is already set and slot 0 stays unused.
    int ii = (21 * i) % 55;
    seedArray_[ii] = mk;
    mk = Sub(mj, mk);
    if (mk < 0) mk += kBig;
    mj = seedArray_[ii];
  }
  for (int k = 1; k < 5; ++k) {
    for (int i = 1; i < 56; ++i) {
      // Mixes in place with the entry 31 slots on, wrapping within 1..55: slot 1 uses 32, and slot
      // 25 uses slot 1 as already updated in this pass. Changing the loop order changes every
      // sequence.
      seedArray_[i] = Sub(seedArray_[i], seedArray_[1 + (i + 30) % 55]);
      if (seedArray_[i] < 0) seedArray_[i] += kBig;
    }
  }
  next_ = 0;
  nextP_ = 21;
}

int32_t SystemRandom::InternalSample() {
  int locNext = next_ + 1;
  int locNextP = nextP_ + 1;
  // Both positions cycle through 1..55, skipping slot 0.
  if (locNext >= 56) locNext = 1;
  if (locNextP >= 56) locNextP = 1;
  int32_t result = Sub(seedArray_[locNext], seedArray_[locNextP]);
  // Keeps the result below kBig, so that Sample stays below 1.
  if (result == kBig) --result;
  if (result < 0) result += kBig;
  // The result replaces the entry it came from and feeds later draws, so every call advances the
  // sequence.
  seedArray_[locNext] = result;
  next_ = locNext;
  nextP_ = locNextP;
  return result;
}

double SystemRandom::Sample() { return InternalSample() * (1.0 / kBig); }

double SystemRandom::SampleForLargeRange() {
  // Spreads two samples over the whole 32-bit span for ranges wider than kBig.
  int32_t result = InternalSample();
  // A second draw decides the sign, so this consumes two samples where Sample takes one.
  bool negative = InternalSample() % 2 == 0;
  if (negative) result = -result;
  double d = result;
  // Shifts -(kBig - 1)..kBig - 1 to 0..4294967292; dividing by 4294967293 then keeps the result
  // below 1.
  d += kBig - 1;
  d /= 2.0 * static_cast<uint32_t>(kBig) - 1;
  return d;
}

int32_t SystemRandom::Next() { return InternalSample(); }

int32_t SystemRandom::Next(int32_t maxValue) {
  if (maxValue < 0) throw std::out_of_range("SystemRandom.Next: maxValue must not be negative");
  return static_cast<int32_t>(Sample() * maxValue);
}

int32_t SystemRandom::Next(int32_t minValue, int32_t maxValue) {
  if (minValue > maxValue)
    throw std::out_of_range("SystemRandom.Next: minValue must not be greater than maxValue");
  int64_t range = static_cast<int64_t>(maxValue) - minValue;
  // One draw is enough up to kBig: Next(-5, 5) with a sample of 0.37 gives 3 - 5 = -2. For wider
  // ranges the scaled value may not fit int32_t until minValue is added, hence the 64-bit sum.
  if (range <= kBig) return static_cast<int32_t>(Sample() * static_cast<double>(range)) + minValue;
  return static_cast<int32_t>(static_cast<int64_t>(SampleForLargeRange() * static_cast<double>(range)) +
                              minValue);
}

double SystemRandom::NextDouble() { return Sample(); }

void SystemRandom::NextBytes(std::span<uint8_t> buffer) {
  // Each byte costs one full sample, of which the low 8 bits are kept; an empty buffer leaves the
  // sequence where it was.
  for (uint8_t& byte : buffer) byte = static_cast<uint8_t>(InternalSample() % 256);
}

}  // namespace engine
