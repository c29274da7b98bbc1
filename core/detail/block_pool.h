// core/detail/block_pool.h
#pragma once
// A pool of fixed-size blocks for objects made on one thread and freed on another
// (hand-off tasks: made by producers, freed by the main thread). Each thread keeps a
// private list of free blocks; a thread that frees more than it makes passes them on
// in batches through one shared list, so the shared lock is taken once per batch and
// no block is freed back to the general allocator, where cross-thread frees contend.
// Blocks are kept for the life of the process. Any thread.

#include <cstddef>
#include <mutex>
#include <new>
#include <vector>

namespace orlith::detail {

template <size_t Size, size_t Align>
class BlockPool {
 public:
  static void* Allocate() {
    Local& local = Mine();
    if (!local.head) TakeBatch(local);
    if (!local.head) return ::operator new(kBlock, std::align_val_t(kAlign));
    Node* n = local.head;
    local.head = n->next;
    --local.count;
    return n;
  }

  static void Free(void* p) {
    Local& local = Mine();
    Node* n = static_cast<Node*>(p);
    n->next = local.head;
    local.head = n;
    if (++local.count >= 2 * kBatch) GiveBatch(local);
  }

 private:
  struct Node {
    Node* next;
  };
  static constexpr size_t kBatch = 64;
  static constexpr size_t kAlign = Align < alignof(Node) ? alignof(Node) : Align;
  static constexpr size_t kBlock = ((Size < sizeof(Node) ? sizeof(Node) : Size) + kAlign - 1) / kAlign * kAlign;

  struct Shared {
    std::mutex lock;
    struct Batch {
      Node* head;
      size_t count;
    };
    std::vector<Batch> batches;
  };
  static Shared& Common() {
    static Shared* shared = new Shared();  // kept: blocks outlive every thread
    return *shared;
  }

  struct Local {
    Node* head = nullptr;
    size_t count = 0;
    ~Local() {
      // A thread that ends hands its blocks on.
      if (!head) return;
      Shared& s = Common();
      std::lock_guard<std::mutex> guard(s.lock);
      s.batches.push_back({head, count});
    }
  };
  static Local& Mine() {
    thread_local Local local;
    return local;
  }

  static void TakeBatch(Local& local) {
    Shared& s = Common();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.batches.empty()) return;
    local.head = s.batches.back().head;
    local.count = s.batches.back().count;
    s.batches.pop_back();
  }

  static void GiveBatch(Local& local) {
    Node* batch = local.head;
    Node* last = batch;
    for (size_t i = 1; i < kBatch; ++i) last = last->next;
    local.head = last->next;
    last->next = nullptr;
    local.count -= kBatch;
    Shared& s = Common();
    std::lock_guard<std::mutex> guard(s.lock);
    s.batches.push_back({batch, kBatch});
  }
};

// An allocator drawing single objects from the pool (for std::allocate_shared).
template <class T>
struct PoolAllocator {
  using value_type = T;
  PoolAllocator() = default;
  template <class U>
  PoolAllocator(const PoolAllocator<U>&) {}

  T* allocate(size_t n) {
    if (n != 1) return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(alignof(T))));
    return static_cast<T*>(BlockPool<sizeof(T), alignof(T)>::Allocate());
  }
  void deallocate(T* p, size_t n) {
    if (n != 1) {
      ::operator delete(p, std::align_val_t(alignof(T)));
      return;
    }
    BlockPool<sizeof(T), alignof(T)>::Free(p);
  }
  template <class U>
  bool operator==(const PoolAllocator<U>&) const {
    return true;
  }
};

}  // namespace orlith::detail
