// platform/script/detail/pointer_map.h
#pragma once
// An open-addressing map from a pointer to an int, for the identity cache: one
// probe in the common case, no allocation per entry. Each slot also carries a
// second int (aux) beside the value in the same 16 bytes, read with the key in one
// cache line; Set clears it. Not thread safe.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace script::detail {

class PointerMap {
 public:
  PointerMap() { Reset(64); }

  // The value for key, or 0 when absent (0 is never stored).
  int Find(const void* key) const {
    for (size_t i = Hash(key);; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (s.key == key) return s.value;
      if (s.key == nullptr) return 0;
    }
  }

  struct Slot {
    const void* key = nullptr;
    int value = 0;
    int aux = 0;
  };

  // The slot of key, or null when absent. Valid until the next Set or Erase.
  Slot* FindSlot(const void* key) {
    for (size_t i = Hash(key);; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (s.key == key) return &s;
      if (s.key == nullptr) return nullptr;
    }
  }

  void Set(const void* key, int value) { Insert({key, value, 0}); }

  void Erase(const void* key) {
    for (size_t i = Hash(key);; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (s.key == key) {
        s = {Tombstone(), 0, 0};
        --size_;
        return;
      }
      if (s.key == nullptr) return;
    }
  }

  size_t Size() const { return size_; }

  template <class F>
  void ForEach(F&& f) const {
    for (const Slot& s : slots_) {
      if (s.key != nullptr && s.key != Tombstone()) f(s.key, s.value);
    }
  }

 private:
  void Insert(const Slot& slot) {
    const void* key = slot.key;
    if ((used_ + 1) * 4 > slots_.size() * 3) Grow();
    size_t tomb = SIZE_MAX;
    for (size_t i = Hash(key);; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (s.key == key) {
        s = slot;
        return;
      }
      if (s.key == Tombstone() && tomb == SIZE_MAX) tomb = i;
      if (s.key == nullptr) {
        if (tomb != SIZE_MAX) {
          slots_[tomb] = slot;
        } else {
          s = slot;
          ++used_;
        }
        ++size_;
        return;
      }
    }
  }

  static const void* Tombstone() { return reinterpret_cast<const void*>(uintptr_t{1}); }
  // Fibonacci hashing: the top bits of the product spread heap addresses, whose low
  // bits repeat with the allocation size, over the whole table in two instructions.
  size_t Hash(const void* p) const {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(p) * 0x9e3779b97f4a7c15ull) >> shift_);
  }
  void Reset(size_t n) {  // n: a power of two
    slots_.assign(n, Slot{});
    mask_ = n - 1;
    shift_ = 64;
    for (size_t m = n; m > 1; m >>= 1) --shift_;
    used_ = size_ = 0;
  }
  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    // Grow only when live entries fill it; otherwise rebuilding drops the tombstones.
    size_t n = old.size();
    if ((size_ + 1) * 2 > n) n *= 2;
    Reset(n);
    for (const Slot& s : old) {
      if (s.key != nullptr && s.key != Tombstone()) Insert(s);
    }
  }

  std::vector<Slot> slots_;
  size_t mask_ = 0;
  unsigned shift_ = 64;
  size_t used_ = 0;  // live entries and tombstones
  size_t size_ = 0;  // live entries
};

}  // namespace script::detail
