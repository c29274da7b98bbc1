// util/json/detail/node_pool.h
#pragma once
// Fixed-size blocks for JSON nodes and small name parts. A tree read from a large text
// holds tens of thousands of small nodes; taking them from per-thread free lists over
// big slabs costs far less than a general allocation each. A block freed on another
// thread joins that thread's list. Slabs stay with the process (kept in one list, so
// leak checkers see them), and are reused. Sanitizer builds use plain allocation, so
// use-after-free is still caught.

#include <cstddef>

namespace zorv::json::detail {

void* PoolAllocate(size_t size);
void PoolFree(void* p, size_t size);

// Sizes served by the pool, in multiples of 16 bytes; larger ones go to operator new.
inline constexpr size_t kPoolMaxSize = 512;

}  // namespace zorv::json::detail
