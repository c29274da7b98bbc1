// platform/canvas/detail/prefetch.h
#pragma once
// Asks the cache for the lines of an object ahead of the reads or writes of a
// rebuild. A prefetch never faults, so a null or stale address is harmless; the
// address is worked out as a number for that reason (no pointer arithmetic on
// it). Main thread only, like the rebuilds that use it.

#include <cstddef>
#include <cstdint>

namespace canvas::detail {

// Every 64-byte line of the `bytes` at `p`; `kWrite` when they are about to be written.
template <bool kWrite = false>
inline void PrefetchLines(const void* p, size_t bytes) {
  const auto at = reinterpret_cast<uintptr_t>(p);
  for (size_t offset = 0; offset < bytes; offset += 64) {
    __builtin_prefetch(reinterpret_cast<const void*>(at + offset), kWrite ? 1 : 0);
  }
}

}  // namespace canvas::detail
