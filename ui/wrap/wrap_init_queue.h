// ui/wrap/wrap_init_queue.h
#pragma once
// WrapInitQueue: the data indices a wrap view is to fill again, a ring of pending
// entries at start ... end - 1 (modulo its length). An index is pending at most
// once; a full ring doubles, keeping the order; a cancelled entry reads -1 and is
// dropped when taken. Which indices are accepted is the view's rule, given to Push
// and Take. Main thread only.

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace orlith {

class WrapInitQueue {
 public:
  bool hasArray() const { return !entries_.empty(); }
  // Empties the queue; an array of `length` when it has none.
  void Restart(int32_t length) {
    start_ = end_ = 0;
    if (entries_.empty()) entries_.resize(static_cast<size_t>(std::max(length, 1)));
  }
  // Empties the queue and drops its array.
  void Drop() {
    entries_.clear();
    start_ = end_ = 0;
  }
  void Push(int32_t index) {
    if (entries_.empty()) entries_.resize(1);
    const int32_t size = static_cast<int32_t>(entries_.size());
    for (int32_t p = start_; p < end_; ++p) {
      if (entries_[p % size] == index) return;
    }
    if (end_ - start_ >= size) {
      std::vector<int32_t> grown(static_cast<size_t>(2 * size));
      for (int32_t p = 0; p < size; ++p) grown[p] = entries_[(start_ + p) % size];
      entries_ = std::move(grown);
      start_ = 0;
      end_ = size;
    }
    entries_[end_ % entries_.size()] = index;
    ++end_;
  }
  void Cancel(int32_t index) {
    if (index < 0) return;
    for (int32_t p = start_; p < end_; ++p) {
      int32_t& entry = entries_[p % entries_.size()];
      if (entry == index) {
        entry = -1;
        return;
      }
    }
  }
  // Takes entries until one that accept(i) holds for; false when none is left.
  template <class Accept>
  bool Take(int32_t& index, Accept&& accept) {
    while (start_ < end_) {
      const int32_t i = entries_[start_ % entries_.size()];
      ++start_;
      if (accept(i)) {
        index = i;
        return true;
      }
    }
    return false;
  }
  // Pending entries, cancelled ones included.
  int32_t pending() const { return end_ - start_; }
  int32_t length() const { return static_cast<int32_t>(entries_.size()); }

 private:
  std::vector<int32_t> entries_;
  int32_t start_ = 0;
  int32_t end_ = 0;
};

}  // namespace orlith
