// util/collections/weak_key_dictionary.h
#pragma once
// A map from objects to values that never keeps its keys alive. Entries whose key has
// gone are not removed at that moment: the walks (growth, Keys, Values, CopyTo,
// enumeration) drop them, so Count still includes them until then. Main thread use;
// no lock is taken (SyncRoot is offered to callers that want one).

#include <span>
#include <utility>
#include <vector>

#include "util/collections/detail/weak_table.h"
#include "util/errors.h"

namespace zorv::collections {

template <class TKey, class TValue>
class WeakKeyDictionary {
  using Table = detail::WeakTable<TKey, TValue>;
  using Entry = typename Table::Entry;

 public:
  using Pair = std::pair<TKey, TValue>;

  // size > 0 makes GetPrime(size) buckets now; otherwise the first insertion makes 3.
  explicit WeakKeyDictionary(int32_t size = 0) {
    if (size > 0) t_.CreateBuckets(util::HashHelpers::GetPrime(size));
  }

  // The value, or TValue{} when no entry matches; never throws.
  TValue Get(const TKey& key) const {
    const Entry* e = t_.Find(key);
    return e ? e->value : TValue{};
  }
  // Adds the key or replaces its value in place.
  void Set(const TKey& key, TValue value) { Insert(key, std::move(value), false); }
  void Add(const TKey& key, TValue value) { Insert(key, std::move(value), true); }
  void Add(const Pair& pair) { Insert(pair.first, pair.second, true); }

  bool TryGetValue(const TKey& key, TValue& value) const {
    const Entry* e = t_.Find(key);
    value = e ? e->value : TValue{};
    return e != nullptr;
  }
  bool ContainsKey(const TKey& key) const { return t_.Find(key) != nullptr; }
  bool Contains(const Pair& pair) const {
    const Entry* e = t_.Find(pair.first);
    return e && e->value == pair.second;
  }

  bool Remove(const TKey& key) { return RemoveMatching(key, nullptr, "key"); }
  bool Remove(const Pair& pair) { return RemoveMatching(pair.first, &pair.second, "item.key"); }

  void Clear() { t_.ClearAll(); }

  // Entries linked into the table, dead ones not yet dropped included.
  int32_t Count() const { return t_.count(); }
  bool IsReadOnly() const { return false; }
  bool IsFixedSize() const { return false; }
  bool IsSynchronized() const { return false; }
  std::mutex& SyncRoot() { return t_.SyncRoot(); }
  int32_t BucketCount() const { return t_.bucketCount(); }

  // Snapshots of the live keys and values, in the same order; dead entries are dropped.
  std::vector<TKey> Keys() {
    std::vector<TKey> out;
    t_.Walk([&](const TKey& k, const TValue&) { out.push_back(k); }, false);
    return out;
  }
  std::vector<TValue> Values() {
    std::vector<TValue> out;
    t_.Walk([&](const TKey&, const TValue& v) { out.push_back(v); }, false);
    return out;
  }

  // Writes the live pairs from arrayIndex on; the room asked for is Count.
  void CopyTo(std::span<Pair> array, int32_t arrayIndex) {
    if (arrayIndex < 0 || static_cast<size_t>(arrayIndex) > array.size()) {
      throw util::ArgumentOutOfRangeError("arrayIndex");
    }
    if (static_cast<int64_t>(array.size()) - arrayIndex < t_.count()) throw util::ArgumentError("arrayIndex");
    size_t at = static_cast<size_t>(arrayIndex);
    t_.Walk([&](const TKey& k, const TValue& v) { array[at++] = Pair(k, v); }, false);
  }

  // One live pair per step. A step after the dictionary changed (other than by this
  // enumerator's own drops) throws "WeakKeyDictionary was modified".
  class Enumerator {
   public:
    bool MoveNext() {
      if (state_ == 0) {
        state_ = -1;
        if (d_->t_.count() <= 0) return false;
        version_ = d_->t_.version();
        bucket_ = 0;
        current_ = d_->t_.buckets()[0];
        lastLive_ = nullptr;
        return Scan();
      }
      if (state_ != 1) return false;
      state_ = -1;
      if (d_->t_.version() != version_) throw util::InvalidOperationError("WeakKeyDictionary was modified");
      current_ = current_->next;
      return Scan();
    }
    const Pair& Current() const { return pair_; }
    void Reset() { throw util::NotSupportedError(); }

   private:
    friend class WeakKeyDictionary;
    explicit Enumerator(WeakKeyDictionary* d) : d_(d) {}

    bool Scan() {
      auto& buckets = d_->t_.buckets();
      for (;;) {
        while (current_) {
          const TKey strong = Table::Traits::Lock(current_->item);
          if (Table::Live(strong)) {
            lastLive_ = current_;
            pair_ = Pair(strong, current_->value);
            state_ = 1;
            return true;
          }
          Entry* next = current_->next;
          d_->t_.Unlink(current_, lastLive_);
          ++d_->t_.versionRef();
          version_ = d_->t_.version();
          current_ = next;
        }
        if (++bucket_ >= buckets.size()) break;
        current_ = buckets[bucket_];
        lastLive_ = nullptr;
      }
      current_ = lastLive_ = nullptr;
      return false;
    }

    WeakKeyDictionary* d_;
    int state_ = 0;
    int32_t version_ = 0;
    size_t bucket_ = 0;
    Entry* current_ = nullptr;
    Entry* lastLive_ = nullptr;
    Pair pair_{};
  };
  Enumerator GetEnumerator() { return Enumerator(this); }

 private:
  void Insert(const TKey& key, TValue value, bool add) {
    if (!Table::Live(key)) throw util::ArgumentNullError("key");
    if (t_.buckets().empty()) {
      t_.countRef() = 0;
      t_.CreateBuckets(util::HashHelpers::GetMinPrime());
    }
    const int32_t hash = Table::HashOf(key);
    for (Entry* e = t_.buckets()[t_.BucketOf(hash)]; e; e = e->next) {
      if (!t_.Matches(e, hash, key)) continue;
      if (add) throw util::ArgumentError("adding duplicate");
      e->value = std::move(value);
      ++t_.versionRef();
      return;
    }
    if (t_.count() >= t_.bucketCount()) t_.Resize(false);
    t_.Link(hash, key, std::move(value));
  }

  bool RemoveMatching(const TKey& key, const TValue* value, const char* param) {
    if (!Table::Live(key)) throw util::ArgumentNullError(param);
    if (t_.buckets().empty()) return false;
    const int32_t hash = Table::HashOf(key);
    Entry* prev = nullptr;
    for (Entry* e = t_.buckets()[t_.BucketOf(hash)]; e; prev = e, e = e->next) {
      if (!t_.Matches(e, hash, key) || (value && !(e->value == *value))) continue;
      ++t_.versionRef();
      t_.Unlink(e, prev);
      return true;
    }
    return false;
  }

  Table t_;
};

}  // namespace zorv::collections
