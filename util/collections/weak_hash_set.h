// util/collections/weak_hash_set.h
#pragma once
// A set of objects that never keeps its members alive, the twin of WeakKeyDictionary
// without values. Members that have gone stay counted until a walk (growth, CopyTo,
// enumeration) or a caller's RemoveWhere drops them. Main thread use; no lock.

#include <functional>
#include <span>
#include <variant>
#include <vector>

#include "util/collections/detail/weak_table.h"
#include "util/errors.h"

namespace zorv::collections {

template <class T>
class WeakHashSet {
  using Table = detail::WeakTable<T, std::monostate>;
  using Entry = typename Table::Entry;

 public:
  WeakHashSet() { t_.CreateBuckets(util::HashHelpers::GetPrime(0)); }

  // True when added, false when an equal member is already there.
  bool Add(const T& item) {
    if (!Table::Live(item)) throw util::ArgumentNullError("item");
    const int32_t hash = Table::HashOf(item);
    for (Entry* e = t_.buckets()[t_.BucketOf(hash)]; e; e = e->next) {
      if (t_.Matches(e, hash, item)) return false;
    }
    if (t_.count() >= t_.bucketCount()) t_.Resize(true);
    t_.Link(hash, item, {});
    return true;
  }

  bool Contains(const T& item) const { return t_.Find(item) != nullptr; }

  bool Remove(const T& item) {
    if (!Table::Live(item)) throw util::ArgumentNullError("item");
    const int32_t hash = Table::HashOf(item);
    Entry* prev = nullptr;
    for (Entry* e = t_.buckets()[t_.BucketOf(hash)]; e; prev = e, e = e->next) {
      if (!t_.Matches(e, hash, item)) continue;
      ++t_.versionRef();
      t_.Unlink(e, prev);
      return true;
    }
    return false;
  }

  // Calls match once per entry, dead ones included (a member that is gone is passed
  // as an empty handle), and removes those it accepts; returns how many. The
  // predicate may change the set: its own removals take effect and are not counted.
  int32_t RemoveWhere(const std::function<bool(const T&)>& match) {
    if (!match) throw util::ArgumentNullError("match");
    if (t_.count() <= 0) return 0;
    typename Table::WalkGuard guard(t_);
    std::vector<std::pair<Entry*, T>> entries;
    entries.reserve(static_cast<size_t>(t_.count()));
    for (Entry* head : t_.buckets()) {
      for (Entry* e = head; e; e = e->next) entries.emplace_back(e, Table::Traits::Lock(e->item));
    }
    int32_t removed = 0;
    for (auto& [e, member] : entries) {
      if (!e->linked) continue;  // the predicate already took it off
      if (!match(member) || !e->linked) continue;
      t_.UnlinkAnywhere(e);
      ++t_.versionRef();
      ++removed;
    }
    return removed;
  }

  void Clear() { t_.ClearAll(); }

  // Entries linked into the set, dead ones not yet dropped included.
  int32_t Count() const { return t_.count(); }
  bool IsReadOnly() const { return false; }
  bool IsSynchronized() const { return false; }
  std::mutex& SyncRoot() { return t_.SyncRoot(); }
  int32_t BucketCount() const { return t_.bucketCount(); }

  // Writes the live members from arrayIndex on; the room asked for is Count.
  void CopyTo(std::span<T> array, int32_t arrayIndex) {
    if (arrayIndex < 0 || static_cast<size_t>(arrayIndex) > array.size()) {
      throw util::ArgumentOutOfRangeError("arrayIndex");
    }
    if (static_cast<int64_t>(array.size()) - arrayIndex < t_.count()) throw util::ArgumentError("arrayIndex");
    size_t at = static_cast<size_t>(arrayIndex);
    t_.Walk([&](const T& member, const std::monostate&) { array[at++] = member; }, true);
  }

  // One live member per step; a step after the set changed (other than by this
  // enumerator's own drops) throws "WeakHashSet was modified".
  class Enumerator {
   public:
    bool MoveNext() { return cursor_.Next(member_) != nullptr; }
    const T& Current() const { return member_; }
    void Reset() { throw util::NotSupportedError(); }

   private:
    friend class WeakHashSet;
    explicit Enumerator(WeakHashSet* s) : cursor_(&s->t_, "WeakHashSet was modified") {}

    typename Table::Cursor cursor_;
    T member_{};
  };
  Enumerator GetEnumerator() { return Enumerator(this); }

 private:
  Table t_;
};

}  // namespace zorv::collections
