// platform/net/data_arena.h
#pragma once
// The memory of one decoded message. The binary decoder places the message's objects,
// arrays and entry storage in a few blocks sized from the frame, so decoding a reply
// allocates a handful of times instead of once or twice per object.
//
// Each object or array placed here (its shared pointer's block) holds the arena; the
// blocks go when the last of them does. Objects of one message may be dropped on
// different threads, so that count is atomic once the decoder has closed the arena
// (but for a message of one object alone, which needs no count);
// while it is open only the decoding thread can reach it, and placing is a plain bump
// of a pointer. Entry and item storage is not counted: it lives only inside the object
// that owns it (moving an object out of the arena copies its storage to the heap).
// After closing, an object that grows takes its new storage from the heap, and gives
// back to the heap what the arena did not hand out.

#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace net::detail {

class DataArena {
 public:
  // An open arena whose first block takes about `expectBytes`; the caller holds it
  // until Close().
  static DataArena* Make(size_t expectBytes);

  DataArena(const DataArena&) = delete;
  DataArena& operator=(const DataArena&) = delete;

  bool IsOpen() const { return open_; }
  // Open only: n bytes aligned to `align` (at most alignof(std::max_align_t)).
  void* Allocate(size_t n, size_t align) {
    char* at = AlignUp(top_, align);
    if (static_cast<size_t>(end_ - at) < n) return AllocateInNewBlock(n, align);
    top_ = at + n;
    return at;
  }
  // As Allocate, for an object that holds the arena until Release().
  void* AllocateHeld(size_t n, size_t align) {
    void* p = Allocate(n, align);  // counted only once it did not throw
    ++holders_;
    return p;
  }
  // Whether p was handed out by this arena. The newest block, where nearly everything
  // of a reply lies, is looked at here; older ones out of line.
  bool Holds(const void* p) const {
    const auto at = reinterpret_cast<uintptr_t>(p);
    const auto data = reinterpret_cast<uintptr_t>(blocks_) + kHeader;
    return (at >= data && at - data < blocks_->size) || HoldsInOlderBlock(at);
  }
  // Drops one holder. A message closed with one holder (its root alone) needs no
  // count: that holder's going is the last, and no other can race it.
  void Release() {
    if (open_) {
      --holders_;
    } else if (holders_ == 1 || holds_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      Free();
    }
  }
  // The decoder is done: later growth goes to the heap, and the arena lives on only
  // while objects hold it.
  void Close();

 private:
  struct Block {
    Block* next;
    size_t size;  // bytes after the header
  };
  static constexpr size_t kAlign = alignof(std::max_align_t);
  static constexpr size_t kHeader = (sizeof(Block) + kAlign - 1) / kAlign * kAlign;

  DataArena() = default;
  static char* AlignUp(char* p, size_t align) {
    const auto v = reinterpret_cast<uintptr_t>(p);
    return reinterpret_cast<char*>((v + align - 1) & ~(uintptr_t{align} - 1));
  }
  void* AllocateInNewBlock(size_t n, size_t align);
  bool HoldsInOlderBlock(uintptr_t at) const;
  void Free();

  Block* blocks_ = nullptr;  // newest first; the first block also holds this arena
  char* top_ = nullptr;
  char* end_ = nullptr;
  size_t lastSize_ = 0;
  size_t holders_ = 0;  // counted while open, then as it was at the close
  bool open_ = true;
  std::atomic<size_t> holds_{0};  // once closed
};

// The allocator of entry and item storage: the arena while it is open, else the
// heap. Copies of a container take the heap.
template <class T>
class DataAllocator {
 public:
  using value_type = T;
  using propagate_on_container_copy_assignment = std::false_type;
  using propagate_on_container_move_assignment = std::false_type;
  using propagate_on_container_swap = std::false_type;
  using is_always_equal = std::false_type;

  DataAllocator() = default;
  explicit DataAllocator(DataArena* arena) : arena_(arena) {}
  template <class U>
  DataAllocator(const DataAllocator<U>& other) : arena_(other.arena()) {}  // NOLINT: rebinding

  DataArena* arena() const { return arena_; }

  T* allocate(size_t n) {
    if (arena_ && arena_->IsOpen()) return static_cast<T*>(arena_->Allocate(n * sizeof(T), alignof(T)));
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, size_t n) {
    // Arena storage goes with its blocks.
    if (!arena_ || !arena_->Holds(p)) std::allocator<T>().deallocate(p, n);
  }
  DataAllocator select_on_container_copy_construction() const { return {}; }

  friend bool operator==(const DataAllocator& a, const DataAllocator& b) { return a.arena_ == b.arena_; }

 private:
  DataArena* arena_ = nullptr;
};

// The allocator the decoder makes its objects and arrays with (std::allocate_shared):
// each holds the arena until its last pointer goes.
template <class T>
class DataOwnerAllocator {
 public:
  using value_type = T;

  explicit DataOwnerAllocator(DataArena* arena) : arena_(arena) {}
  template <class U>
  DataOwnerAllocator(const DataOwnerAllocator<U>& other) : arena_(other.arena()) {}  // NOLINT: rebinding

  DataArena* arena() const { return arena_; }

  T* allocate(size_t n) {
    assert(arena_->IsOpen() && "objects are placed only while decoding");
    return static_cast<T*>(arena_->AllocateHeld(n * sizeof(T), alignof(T)));
  }
  void deallocate(T*, size_t) { arena_->Release(); }

  friend bool operator==(const DataOwnerAllocator& a, const DataOwnerAllocator& b) { return a.arena_ == b.arena_; }

 private:
  DataArena* arena_;
};

}  // namespace net::detail
