// util/collections/detail/weak_table.h
#pragma once
// The chained hash table shared by WeakKeyDictionary and WeakHashSet: entries keep the
// member's hash (bit 31 cleared) so rehashing never touches members that may be gone,
// new entries go to the head of their chain, and liveness is tested at each visit with
// one strong reference taken from the weak one.
//
// Entries unlinked while a RemoveWhere walk is running are kept until the walk ends,
// so a predicate that changes the table never leaves the walk a dangling entry.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "util/collections/weak_traits.h"
#include "util/errors.h"
#include "util/hash_helpers.h"

namespace zorv::collections::detail {

template <class T, class V>
class WeakTable {
 public:
  using Traits = WeakTraits<T>;

  struct Entry {
    int32_t hashCode;
    typename Traits::Weak item;
    V value;
    Entry* next;
    bool linked;
  };

  WeakTable() = default;
  WeakTable(const WeakTable&) = delete;
  WeakTable& operator=(const WeakTable&) = delete;
  ~WeakTable() {
    FreeAll();
    for (Entry* e : graveyard_) delete e;
    delete syncRoot_.load();
  }

  int32_t count() const { return count_; }
  int32_t version() const { return version_; }
  int32_t bucketCount() const { return static_cast<int32_t>(buckets_.size()); }

  // The lock object, created once: racing first requests agree through the swap.
  std::mutex& SyncRoot() {
    std::mutex* current = syncRoot_.load(std::memory_order_acquire);
    if (current) return *current;
    auto* fresh = new std::mutex;
    if (syncRoot_.compare_exchange_strong(current, fresh, std::memory_order_acq_rel)) return *fresh;
    delete fresh;
    return *current;
  }

  static int32_t HashOf(const T& item) { return Traits::HashCode(item) & 0x7FFFFFFF; }
  static bool Live(const T& strong) { return Traits::NotNull(strong); }

  bool Matches(const Entry* e, int32_t hash, const T& item) const {
    if (e->hashCode != hash) return false;
    const T other = Traits::Lock(e->item);
    return Traits::Same(other, item) || (Traits::Exists(other) && Traits::Equals(item, other));
  }

  size_t BucketOf(int32_t hash) const { return static_cast<size_t>(hash) % buckets_.size(); }

  Entry* Find(const T& item) const {
    if (!Live(item) || buckets_.empty()) return nullptr;
    const int32_t hash = HashOf(item);
    for (Entry* e = buckets_[BucketOf(hash)]; e; e = e->next) {
      if (Matches(e, hash, item)) return e;
    }
    return nullptr;
  }

  void CreateBuckets(int32_t size) { buckets_.assign(static_cast<size_t>(size), nullptr); }

  // Links a new entry at the head of its chain (room must have been made).
  void Link(int32_t hash, const T& item, V value) {
    Entry*& head = buckets_[BucketOf(hash)];
    head = new Entry{hash, Traits::MakeWeak(item), std::move(value), head, true};
    ++count_;
    ++version_;
  }

  // Unlinks e, whose predecessor in its chain is prev (nullptr at the head).
  void Unlink(Entry* e, Entry* prev) {
    if (prev) {
      prev->next = e->next;
    } else {
      buckets_[BucketOf(e->hashCode)] = e->next;
    }
    --count_;
    Free(e);
  }

  // Unlinks e wherever it is in its chain.
  void UnlinkAnywhere(Entry* e) {
    Entry* prev = nullptr;
    for (Entry* c = buckets_[BucketOf(e->hashCode)]; c; prev = c, c = c->next) {
      if (c == e) {
        Unlink(e, prev);
        return;
      }
    }
  }

  // Drops dead entries in bucket order, calling visit(strong, value) for live ones.
  // Returns how many were dropped; `perDrop` advances the version for each one.
  template <class Visit>
  int32_t Walk(Visit visit, bool perDrop) {
    if (count_ <= 0) return 0;
    int32_t dropped = 0;
    for (size_t b = 0; b < buckets_.size(); ++b) {
      Entry* lastLive = nullptr;
      Entry* e = buckets_[b];
      while (e) {
        Entry* next = e->next;
        const T strong = Traits::Lock(e->item);
        if (Live(strong)) {
          lastLive = e;
          visit(strong, e->value);
        } else {
          Unlink(e, lastLive);
          ++dropped;
          if (perDrop) ++version_;
        }
        e = next;
      }
    }
    if (!perDrop && dropped > 0) ++version_;
    return dropped;
  }

  // Growth: dead entries go first, then the table takes ExpandPrime of what is left
  // when that is larger than it is.
  void Resize(bool perDrop) {
    Walk([](const T&, const V&) {}, perDrop);
    const int32_t size = util::HashHelpers::ExpandPrime(count_);
    if (bucketCount() >= size) return;
    std::vector<Entry*> fresh(static_cast<size_t>(size), nullptr);
    for (Entry* head : buckets_) {
      for (Entry* e = head; e;) {
        Entry* next = e->next;
        Entry*& to = fresh[static_cast<size_t>(e->hashCode) % fresh.size()];
        e->next = to;
        to = e;
        e = next;
      }
    }
    buckets_.swap(fresh);
  }

  // Empties every chain, keeping the bucket count.
  bool ClearAll() {
    if (count_ <= 0) return false;
    FreeAll();
    count_ = 0;
    ++version_;
    return true;
  }

  std::vector<Entry*>& buckets() { return buckets_; }
  int32_t& countRef() { return count_; }
  int32_t& versionRef() { return version_; }

  // Enumerates live entries one per step, dropping dead ones it passes. A step after
  // the table changed by anything but this cursor's own drops throws
  // InvalidOperationError(`modified`). The collections' enumerators wrap it.
  class Cursor {
   public:
    Cursor(WeakTable* t, const char* modified) : t_(t), modified_(modified) {}

    // The next live entry, its strong member in `strong`; null at the end.
    Entry* Next(T& strong) {
      if (state_ == 0) {
        state_ = -1;
        if (t_->count() <= 0) return nullptr;
        version_ = t_->version();
        bucket_ = 0;
        current_ = t_->buckets_[0];
        lastLive_ = nullptr;
        return Scan(strong);
      }
      if (state_ != 1) return nullptr;
      state_ = -1;
      if (t_->version() != version_) throw util::InvalidOperationError(modified_);
      current_ = current_->next;
      return Scan(strong);
    }

   private:
    Entry* Scan(T& strong) {
      auto& buckets = t_->buckets_;
      for (;;) {
        while (current_) {
          T member = Traits::Lock(current_->item);
          if (Live(member)) {
            lastLive_ = current_;
            strong = std::move(member);
            state_ = 1;
            return current_;
          }
          Entry* next = current_->next;
          t_->Unlink(current_, lastLive_);
          ++t_->version_;
          version_ = t_->version_;
          current_ = next;
        }
        if (++bucket_ >= buckets.size()) break;
        current_ = buckets[bucket_];
        lastLive_ = nullptr;
      }
      current_ = lastLive_ = nullptr;
      return nullptr;
    }

    WeakTable* t_;
    const char* modified_;
    int state_ = 0;
    int32_t version_ = 0;
    size_t bucket_ = 0;
    Entry* current_ = nullptr;
    Entry* lastLive_ = nullptr;
  };

  // Entries freed while a walk holds them are kept until the outermost walk ends.
  class WalkGuard {
   public:
    explicit WalkGuard(WeakTable& t) : t_(t) { ++t_.walkDepth_; }
    ~WalkGuard() {
      if (--t_.walkDepth_ == 0) {
        for (Entry* e : t_.graveyard_) delete e;
        t_.graveyard_.clear();
      }
    }

   private:
    WeakTable& t_;
  };

 private:
  void Free(Entry* e) {
    e->linked = false;
    if (walkDepth_ > 0) {
      graveyard_.push_back(e);
    } else {
      delete e;
    }
  }
  void FreeAll() {
    for (Entry*& head : buckets_) {
      for (Entry* e = head; e;) {
        Entry* next = e->next;
        Free(e);
        e = next;
      }
      head = nullptr;
    }
  }

  std::vector<Entry*> buckets_;
  int32_t count_ = 0;
  int32_t version_ = 0;
  std::atomic<std::mutex*> syncRoot_{nullptr};
  int walkDepth_ = 0;
  std::vector<Entry*> graveyard_;
};

}  // namespace zorv::collections::detail
