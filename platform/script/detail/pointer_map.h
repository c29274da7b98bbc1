// platform/script/detail/pointer_map.h
#pragma once
// An open-addressing map from a pointer to an int, for the identity cache: one
// probe in the common case, no allocation per entry. Not thread safe.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace script::detail {

class PointerMap {
 public:
  PointerMap() { slots_.resize(64); }

  // The value for key, or 0 when absent (0 is never stored).
  int Find(const void* key) const {
    size_t mask = slots_.size() - 1;
    for (size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (s.key == key) return s.value;
      if (s.key == nullptr) return 0;
    }
  }

  void Set(const void* key, int value) {
    if ((used_ + 1) * 4 > slots_.size() * 3) Grow();
    size_t mask = slots_.size() - 1;
    size_t tomb = SIZE_MAX;
    for (size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (s.key == key) { s.value = value; return; }
      if (s.key == Tombstone() && tomb == SIZE_MAX) tomb = i;
      if (s.key == nullptr) {
        if (tomb != SIZE_MAX) {
          slots_[tomb] = {key, value};
        } else {
          s = {key, value};
          ++used_;
        }
        ++size_;
        return;
      }
    }
  }

  void Erase(const void* key) {
    size_t mask = slots_.size() - 1;
    for (size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (s.key == key) {
        s = {Tombstone(), 0};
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
  struct Slot {
    const void* key = nullptr;
    int value = 0;
  };
  static const void* Tombstone() { return reinterpret_cast<const void*>(uintptr_t{1}); }
  static size_t Hash(const void* p) {
    uint64_t x = reinterpret_cast<uintptr_t>(p);
    x ^= x >> 29;
    x *= 0xbf58476d1ce4e5b9ull;
    return static_cast<size_t>(x ^ (x >> 32));
  }
  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    // Grow only when live entries fill it; otherwise rebuilding drops the tombstones.
    size_t n = old.size();
    if ((size_ + 1) * 2 > n) n *= 2;
    slots_.assign(n, Slot{});
    used_ = size_ = 0;
    for (const Slot& s : old) {
      if (s.key != nullptr && s.key != Tombstone()) Set(s.key, s.value);
    }
  }

  std::vector<Slot> slots_;
  size_t used_ = 0;  // live entries and tombstones
  size_t size_ = 0;  // live entries
};

}  // namespace script::detail
