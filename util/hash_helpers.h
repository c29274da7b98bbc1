// util/hash_helpers.h
#pragma once
// Bucket counts for the hand-built chained hash tables (weak collections, the JSON
// name index, the session's task table): always a prime from a fixed table, roughly
// doubling on growth. Pure functions, callable from any thread.

#include <cstdint>
#include <span>

namespace zorv::util {

struct HashHelpers {
  // The ascending table of bucket counts.
  static std::span<const int32_t> Primes();
  // The bucket count for at least `min` entries; throws "Arg_HTCapacityOverflow" for
  // a negative `min`.
  static int32_t GetPrime(int32_t min);
  static int32_t GetMinPrime() { return 3; }
  // The bucket count that replaces a full table of `size`; below 1 unchanged, capped.
  static int32_t ExpandPrime(int32_t size);
  static bool IsPrime(int32_t candidate);

  static constexpr int32_t kMaxPrimeArrayLength = 0x7FEFFFFD;
};

}  // namespace zorv::util
