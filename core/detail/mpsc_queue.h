// core/detail/mpsc_queue.h
#pragma once
// An intrusive first-in-first-out queue for many producers and one consumer, without
// a lock: a producer appends with one atomic exchange (it never retries or waits), the
// consumer takes nodes from the other end. A node whose producer is between its
// exchange and its link is not seen yet; Pop then gives null and the rest waits for
// the next look. Nodes are owned by the caller: the queue only links them.

#include <atomic>

namespace orlith::detail {

struct QueueNode {
  std::atomic<QueueNode*> next{nullptr};
};

class MpscQueue {
 public:
  MpscQueue() : head_(&stub_), tail_(&stub_) {}
  MpscQueue(const MpscQueue&) = delete;
  MpscQueue& operator=(const MpscQueue&) = delete;

  // Any thread.
  void Push(QueueNode* n) {
    n->next.store(nullptr, std::memory_order_relaxed);
    QueueNode* prev = head_.exchange(n, std::memory_order_acq_rel);
    prev->next.store(n, std::memory_order_release);
  }

  // ---- the consumer only
  // Nothing is queued (or nothing is linked yet).
  bool Empty() const { return tail_ == &stub_ && !stub_.next.load(std::memory_order_acquire); }
  // The newest node appended so far, or null when there is none: a consumer that
  // stops after it takes a snapshot of the queue.
  QueueNode* Newest() const {
    QueueNode* h = head_.load(std::memory_order_acquire);
    return h == &stub_ ? nullptr : h;
  }
  // The oldest linked node, taken out; null when none can be taken now.
  QueueNode* Pop() {
    QueueNode* t = tail_;
    QueueNode* next = t->next.load(std::memory_order_acquire);
    if (t == &stub_) {
      if (!next) return nullptr;
      tail_ = next;
      t = next;
      next = next->next.load(std::memory_order_acquire);
    }
    if (next) {
      tail_ = next;
      return t;
    }
    if (t != head_.load(std::memory_order_acquire)) return nullptr;  // a producer is linking after t
    // t is the last node: put the stub behind it so t can leave.
    Push(&stub_);
    next = t->next.load(std::memory_order_acquire);
    if (!next) return nullptr;
    tail_ = next;
    return t;
  }

 private:
  alignas(64) std::atomic<QueueNode*> head_;  // the producers' end
  alignas(64) QueueNode* tail_;               // the consumer's end
  QueueNode stub_;
};

}  // namespace orlith::detail
