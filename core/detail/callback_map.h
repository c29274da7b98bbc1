// core/detail/callback_map.h
#pragma once
// A hash map from callback (by identity, callback.h) to a small value, with open
// addressing: inserting and erasing allocate nothing until the table grows, which
// keeps scheduling by callback free of allocation. Linear probing with backward-shift
// erase, so there are no tombstones. Not thread safe.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/callback.h"

namespace orlith::detail {

template <class V>
class CallbackMap {
 public:
  // Room for `capacity` entries before the first growth.
  explicit CallbackMap(size_t capacity = 32) { Allocate(capacity); }

  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

  V* Find(const CallbackBase& key) {
    if (count_ == 0) return nullptr;
    size_t h = key.Hash();
    for (size_t i = h & mask_;; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (!s.used) return nullptr;
      if (s.hash == h && s.key == key) return &s.value;
    }
  }
  bool Contains(const CallbackBase& key) { return Find(key) != nullptr; }

  // Inserts or replaces.
  void Set(const CallbackBase& key, V value) {
    size_t h = key.Hash();
    for (size_t i = h & mask_;; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (!s.used) break;
      if (s.hash == h && s.key == key) {
        s.value = value;
        return;
      }
    }
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    Place(key, h, value);
    ++count_;
  }

  bool Erase(const CallbackBase& key) {
    if (count_ == 0) return false;
    size_t h = key.Hash();
    size_t i = h & mask_;
    for (;; i = (i + 1) & mask_) {
      if (!slots_[i].used) return false;
      if (slots_[i].hash == h && slots_[i].key == key) break;
    }
    // Shift later members of the probe run back over the hole.
    for (size_t j = (i + 1) & mask_; slots_[j].used; j = (j + 1) & mask_) {
      size_t home = slots_[j].hash & mask_;
      bool movable = i <= j ? (home <= i || home > j) : (home <= i && home > j);
      if (movable) {
        slots_[i] = std::move(slots_[j]);
        i = j;
      }
    }
    slots_[i] = Slot();
    --count_;
    return true;
  }

  void Clear() {
    if (count_ == 0) return;
    for (Slot& s : slots_) {
      if (s.used) s = Slot();
    }
    count_ = 0;
  }

 private:
  struct Slot {
    CallbackBase key;
    V value{};
    size_t hash = 0;
    bool used = false;
  };

  void Allocate(size_t capacity) {
    size_t n = 8;
    while (n < capacity * 2) n *= 2;
    slots_.assign(n, Slot());
    mask_ = n - 1;
  }
  void Place(const CallbackBase& key, size_t h, V value) {
    size_t i = h & mask_;
    while (slots_[i].used) i = (i + 1) & mask_;
    slots_[i].key = key;
    slots_[i].value = value;
    slots_[i].hash = h;
    slots_[i].used = true;
  }
  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    Allocate(old.size());
    for (Slot& s : old) {
      if (s.used) Place(s.key, s.hash, s.value);
    }
  }

  std::vector<Slot> slots_;
  size_t mask_ = 0;
  size_t count_ = 0;
};

}  // namespace orlith::detail
