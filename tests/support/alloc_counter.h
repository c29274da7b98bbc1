// tests/support/alloc_counter.h
#pragma once
// Counts every global operator new of the program, for tests and benchmarks whose
// goal is no allocation per frame once buffers have grown. Include it in exactly one
// source file of a binary: it replaces the global new and delete. Any thread.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace orlith::test {
inline std::atomic<int64_t> gAllocations{0};
inline int64_t Allocations() { return gAllocations.load(std::memory_order_relaxed); }
}  // namespace orlith::test

void* operator new(size_t size) {
  orlith::test::gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// The replaced new takes its memory from malloc, so free is the matching release;
// GCC cannot see that once the two are inlined side by side.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
