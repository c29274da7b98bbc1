/*
 * Exercises the weak-keyed dictionary and the weak hash set through growth, lookup, removal,
 * enumeration and error reporting. The containers do not keep their members alive, so the tests
 * hold the strong references and end a member by resetting its pointer, or mark it destroyed while
 * the pointer still lives. Dead entries stay in the count until a walk such as CopyTo or a full
 * enumeration drops them, and that drop counts as a change for other open enumerators. Order
 * therefore matters inside a test, and a copied pointer can decide whether a member is still
 * alive.
 */
#include <gtest/gtest.h>

#include <memory>

#include "util/collections/weak_hash_set.h"
#include "util/collections/weak_key_dictionary.h"
#include "util/errors.h"

namespace zorv::collections {
namespace {

// A member that can be "destroyed" (present but equal to nothing), like a scene object.
struct Member : util::INullable {
  explicit Member(int32_t h = 0) : hash(h) {}
  bool EqualsNull() const override { return destroyed; }
  int32_t GetHashCode() const { return hash; }
  // Equality is identity, so two members given the same hash collide in a bucket yet remain
  // different keys.
  bool Equals(const Member& o) const { return this == &o; }
  int32_t hash;
  bool destroyed = false;
};
using Key = std::shared_ptr<Member>;

// The returned vector holds the sole strong references at first, so resetting an element ends that
// member unless a test has copied it. The hashes are distinct multiples of 7919, starting at 0.
std::vector<Key> MakeKeys(int n) {
  std::vector<Key> keys;
  for (int i = 0; i < n; ++i) keys.push_back(std::make_shared<Member>(i * 7919));
  return keys;
}

// Passes when f throws a util::Error of the given kind whose parameter name or whole message
// equals the text; one argument serves both because some errors are identified by parameter and
// others by wording.
template <class F>
void ExpectError(F f, util::ErrorKind kind, std::string_view textOrParam) {
  try {
    f();
    ADD_FAILURE() << "no error";
  } catch (const util::Error& e) {
    EXPECT_EQ(e.kind(), kind);
    EXPECT_TRUE(e.param() == textOrParam || std::string_view(e.what()) == textOrParam) << e.what();
  }
}

TEST(WeakKeyDictionary, GrowsThroughPrimes) {
  WeakKeyDictionary<Key, int> d;
  EXPECT_EQ(d.BucketCount(), 0);
  auto keys = MakeKeys(72);
  std::vector<int> buckets;
  for (int i = 0; i < 18; ++i) {
    d.Set(keys[i], i);
    buckets.push_back(d.BucketCount());
  }
  EXPECT_EQ(buckets[0], 3);
  EXPECT_EQ(buckets[2], 3);
  // The table grows only when an insert finds it full: the fourth key moves 3 buckets to 7, the
  // eighth moves 7 to 17 and the eighteenth moves 17 to 37.
  EXPECT_EQ(buckets[3], 7);
  EXPECT_EQ(buckets[7], 17);
  EXPECT_EQ(buckets[17], 37);

  WeakKeyDictionary<Key, int> sized(64);
  // A requested capacity is rounded up to a size from the same series, here 64 to 71. All 71 slots
  // can then be filled, and the 72nd entry brings 163.
  EXPECT_EQ(sized.BucketCount(), 71);
  for (int i = 0; i < 71; ++i) sized.Add(keys[i], i);
  EXPECT_EQ(sized.BucketCount(), 71);
  sized.Add(std::make_shared<Member>(), 71);
  EXPECT_EQ(sized.BucketCount(), 163);
}

TEST(WeakKeyDictionary, EmptyDictionaryFindsNothing) {
  WeakKeyDictionary<Key, int> d;
  auto k = std::make_shared<Member>();
  EXPECT_EQ(d.Get(k), 0);
  EXPECT_FALSE(d.ContainsKey(k));
  EXPECT_FALSE(d.Remove(k));
  d.Clear();
  auto e = d.GetEnumerator();
  EXPECT_FALSE(e.MoveNext());
  EXPECT_TRUE(d.Keys().empty());
}

TEST(WeakKeyDictionary, SetAddReadRemove) {
  WeakKeyDictionary<Key, int> d;
  auto a = std::make_shared<Member>(1), b = std::make_shared<Member>(1);  // same hash, not equal
  d.Set(a, 10);
  d.Add(b, 20);
  EXPECT_EQ(d.Get(a), 10);
  EXPECT_EQ(d.Get(b), 20);
  d.Set(a, 11);
  EXPECT_EQ(d.Count(), 2);
  EXPECT_EQ(d.Get(a), 11);
  ExpectError([&] { d.Add(a, 1); }, util::ErrorKind::Argument, "adding duplicate");
  int v = -1;
  EXPECT_FALSE(d.TryGetValue(std::make_shared<Member>(), v));
  // A miss overwrites the output with the default value, so the earlier -1 does not survive.
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(d.TryGetValue(b, v));
  EXPECT_EQ(v, 20);
  EXPECT_TRUE(d.Contains({a, 11}));
  EXPECT_FALSE(d.Contains({a, 12}));
  EXPECT_FALSE(d.Remove({a, 12}));  // right key, other value: kept
  EXPECT_TRUE(d.ContainsKey(a));
  EXPECT_TRUE(d.Remove({a, 11}));
  EXPECT_TRUE(d.Remove(b));
  EXPECT_EQ(d.Count(), 0);
}

TEST(WeakKeyDictionary, UnusableKeys) {
  WeakKeyDictionary<Key, int> d;
  auto destroyed = std::make_shared<Member>();
  // The key has to go in while it is still usable, since Set rejects it once destroyed. Lookups
  // treat such a key as absent and do not throw, even though its entry was stored.
  d.Set(destroyed, 1);
  destroyed->destroyed = true;
  EXPECT_FALSE(d.ContainsKey(destroyed));
  EXPECT_EQ(d.Get(destroyed), 0);
  EXPECT_EQ(d.Get(nullptr), 0);
  for (const Key& bad : {Key(), destroyed}) {
    ExpectError([&] { d.Set(bad, 1); }, util::ErrorKind::ArgumentNull, "key");
    ExpectError([&] { d.Remove(bad); }, util::ErrorKind::ArgumentNull, "key");
    // The pair overload names its parameter differently, which tells its error apart from that of
    // the key overload.
    ExpectError([&] { d.Remove({bad, 1}); }, util::ErrorKind::ArgumentNull, "item.key");
  }
}

// Keys that go away stay counted until a walk drops them; no walk hands them out.
TEST(WeakKeyDictionary, DeadKeysAreDroppedLazily) {
  WeakKeyDictionary<Key, int> d;
  auto keys = MakeKeys(6);
  for (int i = 0; i < 6; ++i) d.Set(keys[i], i);
  keys[1].reset();          // collected
  keys[4]->destroyed = true;  // destroyed but still there
  EXPECT_EQ(d.Count(), 6);

  // CopyTo asks for Count slots even though it writes fewer; the tail keeps its contents.
  std::vector<std::pair<Key, int>> out(7, {nullptr, -1});
  // With 7 slots, index 2 leaves 5 for a count of 6 and fails, index 8 lies past the end, and
  // index 1 leaves exactly 6. Neither failed call may drop the dead entries, or the later copy
  // would start from a smaller count.
  ExpectError([&] { d.CopyTo(out, 2); }, util::ErrorKind::Argument, "arrayIndex");
  ExpectError([&] { d.CopyTo(out, 8); }, util::ErrorKind::ArgumentOutOfRange, "arrayIndex");
  d.CopyTo(out, 1);
  EXPECT_EQ(out[0].second, -1);
  std::vector<int> written;
  for (int i = 1; i <= 4; ++i) written.push_back(out[static_cast<size_t>(i)].second);
  // Sorted so that the check does not depend on the order in which entries are walked.
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<int>{0, 2, 3, 5}));
  EXPECT_EQ(out[5].second, -1);
  EXPECT_EQ(out[6].second, -1);
  EXPECT_EQ(d.Count(), 4);

  const auto ks = d.Keys();
  const auto vs = d.Values();
  ASSERT_EQ(ks.size(), 4u);
  // Keys and Values must list entries in the same order, so equal indexes belong together.
  for (size_t i = 0; i < ks.size(); ++i) EXPECT_EQ(d.Get(ks[i]), vs[i]);
}

TEST(WeakKeyDictionary, DeadEntriesGoBeforeGrowthIsDecided) {
  WeakKeyDictionary<Key, int> d;
  auto keys = MakeKeys(3);
  for (int i = 0; i < 3; ++i) d.Set(keys[i], i);
  keys[0].reset();
  keys[1].reset();
  keys[2].reset();
  d.Set(std::make_shared<Member>(), 9);  // full table: the walk empties it, no growth
  EXPECT_EQ(d.BucketCount(), 3);
  // The new key was a temporary and is already gone here, but Count does not walk the table and
  // still reports its entry.
  EXPECT_EQ(d.Count(), 1);
}

TEST(WeakKeyDictionary, EnumeratorDropsDeadAndFailsOthersAfterChanges) {
  WeakKeyDictionary<Key, int> d;
  auto keys = MakeKeys(5);
  for (int i = 0; i < 5; ++i) d.Set(keys[i], i);
  auto other = d.GetEnumerator();
  ASSERT_TRUE(other.MoveNext());
  keys[2].reset();
  int seen = 0;
  for (auto e = d.GetEnumerator(); e.MoveNext();) {
    EXPECT_NE(e.Current().first, nullptr);
    ++seen;
  }
  // The walk drops the dead entry and carries on itself; only the other enumerator, opened
  // earlier, is invalidated by the drop.
  EXPECT_EQ(seen, 4);
  EXPECT_EQ(d.Count(), 4);
  ExpectError([&] { other.MoveNext(); }, util::ErrorKind::InvalidOperation, "WeakKeyDictionary was modified");
  EXPECT_FALSE(other.MoveNext());  // left running: yields nothing more

  auto e = d.GetEnumerator();
  ASSERT_TRUE(e.MoveNext());
  d.Set(keys[0], 100);  // a replaced value counts as a change
  ExpectError([&] { e.MoveNext(); }, util::ErrorKind::InvalidOperation, "WeakKeyDictionary was modified");
  EXPECT_THROW(e.Reset(), util::Error);

  // Clear of an empty dictionary changes nothing an enumerator would notice.
  WeakKeyDictionary<Key, int> empty;
  empty.Set(keys[0], 1);
  // Leaves a dictionary that has held an entry but now counts 0, so Clear is tried on more than a
  // freshly built one.
  empty.Remove(keys[0]);
  auto open = empty.GetEnumerator();
  empty.Clear();
  EXPECT_FALSE(open.MoveNext());
}

TEST(WeakKeyDictionary, SyncRootIsOneObject) {
  WeakKeyDictionary<Key, int> d;
  EXPECT_EQ(&d.SyncRoot(), &d.SyncRoot());
  EXPECT_FALSE(d.IsSynchronized());
}

TEST(WeakHashSet, GrowthAndAddRules) {
  WeakHashSet<Key> s;
  // Unlike the dictionary, which starts at 0 buckets, the set has its first 3 before anything is
  // added.
  EXPECT_EQ(s.BucketCount(), 3);
  auto keys = MakeKeys(18);
  std::vector<int> buckets;
  for (const Key& k : keys) {
    EXPECT_TRUE(s.Add(k));
    buckets.push_back(s.BucketCount());
  }
  EXPECT_EQ(buckets[3], 7);
  EXPECT_EQ(buckets[7], 17);
  EXPECT_EQ(buckets[17], 37);

  auto e = s.GetEnumerator();
  ASSERT_TRUE(e.MoveNext());
  EXPECT_FALSE(s.Add(keys[0]));  // already there: no change at all
  EXPECT_NO_THROW(e.MoveNext());
  EXPECT_EQ(s.Count(), 18);

  auto destroyed = std::make_shared<Member>();
  destroyed->destroyed = true;
  for (const Key& bad : {Key(), destroyed}) {
    ExpectError([&] { s.Add(bad); }, util::ErrorKind::ArgumentNull, "item");
    ExpectError([&] { s.Remove(bad); }, util::ErrorKind::ArgumentNull, "item");
    // Contains answers false for an unusable member, where Add and Remove throw.
    EXPECT_FALSE(s.Contains(bad));
  }
  EXPECT_TRUE(s.Remove(keys[5]));
  EXPECT_FALSE(s.Remove(keys[5]));
  EXPECT_FALSE(s.Contains(keys[5]));
}

TEST(WeakHashSet, RemoveWhereSeesEveryEntryIncludingDead) {
  WeakHashSet<Key> s;
  // With no entries the predicate must not run at all; a call would record a failure.
  EXPECT_EQ(s.RemoveWhere([](const Key&) { ADD_FAILURE(); return true; }), 0);
  ExpectError([&] { s.RemoveWhere(nullptr); }, util::ErrorKind::ArgumentNull, "match");

  auto keys = MakeKeys(6);
  for (const Key& k : keys) s.Add(k);
  keys[0].reset();            // gone: handed over as empty
  keys[1]->destroyed = true;  // destroyed: handed over as it is
  int calls = 0, empties = 0, destroyedSeen = 0;
  const int removed = s.RemoveWhere([&](const Key& k) {
    ++calls;
    if (!k) ++empties;
    if (k && k->destroyed) ++destroyedSeen;
    return !k || k->destroyed;
  });
  EXPECT_EQ(calls, 6);
  EXPECT_EQ(empties, 1);
  EXPECT_EQ(destroyedSeen, 1);
  // Dead entries are not removed for being dead: they count here because the predicate returned
  // true for one empty and one destroyed member.
  EXPECT_EQ(removed, 2);
  EXPECT_EQ(s.Count(), 4);
}

// A loader told that its asset is complete takes itself off the set: the removal
// takes effect, is not counted twice, and the count keeps matching the entries.
TEST(WeakHashSet, RemoveWhereWhosePredicateChangesTheSet) {
  WeakHashSet<Key> s;
  auto keys = MakeKeys(8);
  for (const Key& k : keys) s.Add(k);
  std::vector<Key> added;
  const int removed = s.RemoveWhere([&](const Key& k) {
    // The outcome must be the same whether keys[4] comes before or after keys[3] in the walk: it
    // is gone and is not part of the returned total.
    if (k == keys[3]) s.Remove(keys[4]);  // removes another member
    if (k == keys[5]) {
      s.Remove(keys[5]);  // removes itself, returns false
      return false;
    }
    if (k == keys[6]) {
      // The set holds its members weakly, so the vector outside the lambda keeps these 20 alive
      // until the final checks. The eight original members fit in 17 buckets, so the additions
      // force a larger table while RemoveWhere is still running.
      for (int i = 0; i < 20; ++i) added.push_back(std::make_shared<Member>(1000 + i));
      for (const Key& a : added) s.Add(a);  // grows and rehashes during the walk
    }
    return k == keys[0] || k == keys[7];
  });
  EXPECT_EQ(removed, 2);
  // Four originals leave, two through the predicate's result and two through Remove, and 20
  // arrive, giving 24. The return value covers just the first two.
  EXPECT_EQ(s.Count(), 8 - 4 + 20);
  for (int i : {0, 4, 5, 7}) EXPECT_FALSE(s.Contains(keys[static_cast<size_t>(i)])) << i;
  for (int i : {1, 2, 3, 6}) EXPECT_TRUE(s.Contains(keys[static_cast<size_t>(i)])) << i;
  int walked = 0;
  for (auto e = s.GetEnumerator(); e.MoveNext();) ++walked;
  EXPECT_EQ(walked, s.Count());
}

TEST(WeakHashSet, CopyToAndEnumeratorDropDeadMembers) {
  WeakHashSet<Key> s;
  auto keys = MakeKeys(5);
  for (const Key& k : keys) s.Add(k);
  keys[3].reset();
  {
    auto stale = s.GetEnumerator();
    ASSERT_TRUE(stale.MoveNext());
    // Five slots are needed because the dead member is still counted when CopyTo checks the room;
    // four are written and the last stays null.
    std::vector<Key> out(5);
    s.CopyTo(out, 0);
    EXPECT_EQ(s.Count(), 4);
    EXPECT_EQ(out[4], nullptr);
    ExpectError([&] { stale.MoveNext(); }, util::ErrorKind::InvalidOperation, "WeakHashSet was modified");
  }  // the copies and the enumerator held members too
  // This ends the member only because the block above has closed; a copy left in out would keep it
  // alive and the walk would see 4.
  keys[0].reset();
  int seen = 0;
  for (auto e = s.GetEnumerator(); e.MoveNext();) ++seen;
  EXPECT_EQ(seen, 3);
  EXPECT_EQ(s.Count(), 3);
  s.Clear();
  EXPECT_EQ(s.Count(), 0);
  EXPECT_EQ(s.BucketCount(), 7);  // Clear keeps the size
}

}  // namespace
}  // namespace zorv::collections
