/*
 * Serves small blocks from free lists kept per thread, one for each 16-byte size class, so the
 * usual allocation and free take no lock. An empty list is refilled by cutting up a new slab;
 * sizes of zero or above kPoolMaxSize go to operator new. PoolFree must get the size given to
 * PoolAllocate, since it alone selects the list. With AddressSanitizer every block comes from
 * operator new.
 */
#include "util/json/detail/node_pool.h"

#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ZORV_JSON_PLAIN_ALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZORV_JSON_PLAIN_ALLOC 1
#endif
#endif

namespace zorv::json::detail {
namespace {

#if !defined(ZORV_JSON_PLAIN_ALLOC)
constexpr size_t kClasses = kPoolMaxSize / 16;
constexpr size_t kSlabBytes = 256 * 1024;

// The link occupies the first bytes of the free block itself, overwriting what was there.
struct FreeBlock {
  FreeBlock* next;
};

struct Slabs {
  std::mutex mutex;
  std::vector<void*> all;  // never freed: blocks of exited threads stay reachable here
};
Slabs& GlobalSlabs() {
  static Slabs* slabs = new Slabs;  // outlives every thread's last free
  return *slabs;
}

struct ThreadLists {
  FreeBlock* heads[kClasses] = {};
};
// The library is linked statically into programs, so the cheap TLS model holds.
__attribute__((tls_model("initial-exec"))) thread_local ThreadLists tLists;

void Refill(size_t cls) {
  const size_t blockSize = (cls + 1) * 16;
  void* slab = ::operator new(kSlabBytes);
  {
    Slabs& s = GlobalSlabs();
    std::lock_guard lock(s.mutex);
    s.all.push_back(slab);
  }
  auto* bytes = static_cast<char*>(slab);
  FreeBlock* head = tLists.heads[cls];
  // For class 2 the blocks have 48 bytes, so a slab yields 5461 and its last 16 bytes stay unused.
  for (size_t off = 0; off + blockSize <= kSlabBytes; off += blockSize) {
    auto* b = reinterpret_cast<FreeBlock*>(bytes + off);
    b->next = head;
    head = b;
  }
  tLists.heads[cls] = head;
}
#endif

}  // namespace

void* PoolAllocate(size_t size) {
#if defined(ZORV_JSON_PLAIN_ALLOC)
  return ::operator new(size);
#else
  if (size == 0 || size > kPoolMaxSize) return ::operator new(size);
  // Sizes 1 to 16 give class 0 and 17 to 32 class 1.
  const size_t cls = (size - 1) / 16;
  if (!tLists.heads[cls]) Refill(cls);
  FreeBlock* b = tLists.heads[cls];
  tLists.heads[cls] = b->next;
  return b;
#endif
}

void PoolFree(void* p, size_t size) {
  if (!p) return;
#if defined(ZORV_JSON_PLAIN_ALLOC)
  ::operator delete(p);
#else
  if (size == 0 || size > kPoolMaxSize) {
    ::operator delete(p);
    return;
  }
  const size_t cls = (size - 1) / 16;
  auto* b = static_cast<FreeBlock*>(p);
  // The block joins the list of the freeing thread, whichever thread allocated it.
  b->next = tLists.heads[cls];
  tLists.heads[cls] = b;
#endif
}

}  // namespace zorv::json::detail
