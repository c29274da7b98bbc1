// tests/support/alloc_counter.h
#pragma once
// Counts every global operator new of the program, for tests and benchmarks whose
// goal is no allocation per frame once buffers have grown. Include it in exactly one
// source file of a binary: it replaces the global new and delete. Any thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace orlith::test {
inline std::atomic<int64_t> gAllocations{0};
inline int64_t Allocations() { return gAllocations.load(std::memory_order_relaxed); }
}  // namespace orlith::test

namespace orlith::test::detail {
inline void* CountedAlloc(size_t size, size_t align) noexcept {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (size == 0) size = 1;
  if (align <= alignof(std::max_align_t)) return std::malloc(size);
  return std::aligned_alloc(align, (size + align - 1) / align * align);
}
inline void* CountedAllocOrThrow(size_t size, size_t align) {
  if (void* p = CountedAlloc(size, align)) return p;
  throw std::bad_alloc();
}
}  // namespace orlith::test::detail

// Every form, so nothing allocated by one allocator is released by another (the
// sanitizers' runtime provides the forms left out).
void* operator new(size_t size) { return orlith::test::detail::CountedAllocOrThrow(size, 0); }
void* operator new[](size_t size) { return orlith::test::detail::CountedAllocOrThrow(size, 0); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return orlith::test::detail::CountedAlloc(size, 0); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return orlith::test::detail::CountedAlloc(size, 0); }
void* operator new(size_t size, std::align_val_t a) {
  return orlith::test::detail::CountedAllocOrThrow(size, static_cast<size_t>(a));
}
void* operator new[](size_t size, std::align_val_t a) {
  return orlith::test::detail::CountedAllocOrThrow(size, static_cast<size_t>(a));
}
// The replaced new takes its memory from malloc, so free is the matching release;
// GCC cannot see that once the two are inlined side by side.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
