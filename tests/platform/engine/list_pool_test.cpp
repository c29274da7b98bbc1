/*
 * Checks that pooled vectors are reused with their storage, that two lists in use are distinct,
 * and that releasing null changes nothing.
 */
#include "platform/engine/list_pool.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace engine {
namespace {

struct Marker { int32_t v; };

TEST(ListPool, ReleasedListComesBackEmptyWithItsStorage) {
  std::vector<Marker>* a = ListPool<Marker>::Get();
  a->resize(100);
  const Marker* storage = a->data();
  ListPool<Marker>::Release(a);
  std::vector<Marker>* b = ListPool<Marker>::Get();
  EXPECT_EQ(b, a);
  EXPECT_TRUE(b->empty());
  b->resize(100);
  EXPECT_EQ(b->data(), storage);  // capacity kept, no new allocation
  ListPool<Marker>::Release(b);
}

TEST(ListPool, HandsOutDistinctListsAndIgnoresNull) {
  std::vector<Marker>* a = ListPool<Marker>::Get();
  std::vector<Marker>* b = ListPool<Marker>::Get();
  EXPECT_NE(a, b);
  // The pool is shared by all tests using this element type, so the count is compared with its
  // earlier value, not with a fixed number.
  size_t freeBefore = ListPool<Marker>::freeCount();
  ListPool<Marker>::Release(nullptr);
  EXPECT_EQ(ListPool<Marker>::freeCount(), freeBefore);
  ListPool<Marker>::Release(a);
  ListPool<Marker>::Release(b);
  EXPECT_EQ(ListPool<Marker>::freeCount(), freeBefore + 2);
}

}  // namespace
}  // namespace engine
