// platform/net/data_arena.h
#pragma once
// The memory of one decoded message. The binary decoder places the message's objects,
// arrays and entry storage in a few blocks sized from the frame, so decoding a reply
// allocates a handful of times instead of once or twice per object.
//
// Every piece placed in a block holds the arena; the blocks go when the last piece
// does. Objects of one message may be dropped on different threads, so that count is
// atomic once the decoder has closed the arena; while it is open only the decoding
// thread can reach it, and placing is a plain bump of a pointer. After closing, an
// object that grows takes its new storage from the heap, and gives back to the heap
// what the arena did not hand out.

#include <atomic>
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
  // Open only: n bytes aligned to `align` (at most alignof(std::max_align_t)), held
  // until Release().
  void* Allocate(size_t n, size_t align) {
    char* at = AlignUp(top_, align);
    if (static_cast<size_t>(end_ - at) < n) return AllocateInNewBlock(n, align);
    top_ = at + n;
    ++pieces_;
    return at;
  }
  // Whether p was handed out by this arena. The newest block, where nearly everything
  // of a reply lies, is looked at here; older ones out of line.
  bool Holds(const void* p) const {
    const auto at = reinterpret_cast<uintptr_t>(p);
    const auto data = reinterpret_cast<uintptr_t>(blocks_) + kHeader;
    return (at >= data && at - data < blocks_->size) || HoldsInOlderBlock(at);
  }
  // Gives back one piece.
  void Release() {
    if (open_) {
      --pieces_;
    } else if (holds_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      Free();
    }
  }
  // The decoder is done: later growth goes to the heap, and the arena lives on only
  // while pieces are held.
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
  size_t pieces_ = 0;  // while open
  bool open_ = true;
  std::atomic<size_t> holds_{0};  // once closed
};

// The allocator of entry and item storage: the arena while it is open, else the
// heap. Copies of a container take the heap; moves keep their storage, which holds
// the arena.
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
    if (arena_ && arena_->Holds(p)) {
      arena_->Release();
    } else {
      std::allocator<T>().deallocate(p, n);
    }
  }
  DataAllocator select_on_container_copy_construction() const { return {}; }

  friend bool operator==(const DataAllocator& a, const DataAllocator& b) { return a.arena_ == b.arena_; }

 private:
  DataArena* arena_ = nullptr;
};

}  // namespace net::detail
