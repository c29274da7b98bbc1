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
      TKey key{};
      Entry* e = cursor_.Next(key);
      if (!e) return false;
      pair_ = Pair(std::move(key), e->value);
      return true;
    }
    const Pair& Current() const { return pair_; }
    void Reset() { throw util::NotSupportedError(); }

   private:
    friend class WeakKeyDictionary;
    explicit Enumerator(WeakKeyDictionary* d) : cursor_(&d->t_, "WeakKeyDictionary was modified") {}

    typename Table::Cursor cursor_;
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
