#include "util/hash_helpers.h"

#include "util/errors.h"

namespace zorv::util {
namespace {

constexpr int32_t kPrimes[] = {
    3, 7, 11, 17, 23, 29, 37, 47, 59, 71, 89, 107, 131, 163, 197, 239, 293, 353, 431, 521, 631, 761,
    919, 1103, 1327, 1597, 1931, 2333, 2801, 3371, 4049, 4861, 5839, 7013, 8419, 10103, 12143,
    14591, 17519, 21023, 25229, 30293, 36353, 43627, 52361, 62851, 75431, 90523, 108631, 130363,
    156437, 187751, 225307, 270371, 324449, 389357, 467237, 560689, 672827, 807403, 968897,
    1162687, 1395263, 1674319, 2009191, 2411033, 2893249, 3471899, 4166287, 4999559, 5999471,
    7199369};
static_assert(sizeof(kPrimes) / sizeof(kPrimes[0]) == 72);

constexpr int32_t kHashPrime = 101;

}  // namespace

std::span<const int32_t> HashHelpers::Primes() { return kPrimes; }

bool HashHelpers::IsPrime(int32_t candidate) {
  if ((candidate & 1) == 0) return candidate == 2;
  // i * i <= candidate, written so it cannot overflow.
  for (int32_t divisor = 3; divisor <= candidate / divisor; divisor += 2) {
    if (candidate % divisor == 0) return false;
  }
  return true;
}

int32_t HashHelpers::GetPrime(int32_t min) {
  if (min < 0) throw ArgumentError("Arg_HTCapacityOverflow");
  for (int32_t prime : kPrimes) {
    if (prime >= min) return prime;
  }
  for (int64_t i = min | 1; i < INT32_MAX; i += 2) {
    const auto candidate = static_cast<int32_t>(i);
    if (IsPrime(candidate) && (candidate - 1) % kHashPrime != 0) return candidate;
  }
  return min;
}

int32_t HashHelpers::ExpandPrime(int32_t size) {
  if (size < 1) return size;
  if (size > kMaxPrimeArrayLength / 2) return kMaxPrimeArrayLength;
  return GetPrime(2 * size);
}

}  // namespace zorv::util
