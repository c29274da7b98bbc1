/*
 * Checks the array and list helpers, mostly through tables of inputs with their expected results.
 * A null pointer or an empty optional stands for an absent array, and many checks tell that apart
 * from an array with no elements. Several tests also compare storage addresses, to show whether a
 * helper worked in place or made a new array. The last two tests write lists to files in a
 * temporary folder, damage the bytes or block the write, and count the log entries that result.
 */
#include "core/array_extend.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "core/list_extend.h"
#include "platform/engine/log.h"
#include "tests/support/temp_dir.h"

namespace orlith {
namespace {

using Strings = std::vector<std::string>;

// A positive offset moves elements towards the end and wraps them: 1 brings "e" to the front.
// Offsets beyond the length wrap too, so with five elements 6 acts as 1 and -7 as -2.
TEST(ArrayExtend, OffsetIndexRotatesLikeTheCasesAndStdRotate) {
  struct Case { int64_t offset; Strings expected; };
  const Case cases[] = {
      {1, {"e", "a", "b", "c", "d"}}, {-1, {"b", "c", "d", "e", "a"}}, {5, {"a", "b", "c", "d", "e"}},
      {0, {"a", "b", "c", "d", "e"}}, {6, {"e", "a", "b", "c", "d"}},  {-7, {"c", "d", "e", "a", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    Strings a = {"a", "b", "c", "d", "e"};
    // Kept to show that the rotation happens in place, without a new buffer.
    const std::string* storage = a.data();
    ArrayExtend::OffsetIndex(&a, c.offset);
    EXPECT_EQ(a, c.expected);
    EXPECT_EQ(a.data(), storage);
  }
  // Property: every length and offset agrees with std::rotate, for elements moved by
  // memmove (ints) and by swaps only (strings).
  auto agrees = [](auto element) {
    using T = decltype(element(0));
    for (int n = 0; n <= 17; ++n) {
      // Covers a little more than two full turns each way. For n = 0 it still tries -1, 0 and 1,
      // which must leave the empty array alone.
      for (int64_t offset = -2 * n - 1; offset <= 2 * n + 1; ++offset) {
        std::vector<T> ours, reference;
        for (int i = 0; i < n; ++i) ours.push_back(element(i));
        reference = ours;
        ArrayExtend::OffsetIndex(&ours, offset);
        if (n > 0) {
          // In C++ the remainder keeps the sign of the dividend, so n is added before the second
          // %. For n = 5 and offset -7: -7 % 5 = -2, then -2 + 5 = 3, so k = 3 and the rotation
          // starts at element 2. The n > 0 test keeps this from dividing by zero.
          const int64_t k = ((offset % n) + n) % n;
          std::rotate(reference.begin(), reference.begin() + (n - k) % n, reference.end());
        }
        ASSERT_EQ(ours, reference) << "n=" << n << " offset=" << offset;
      }
    }
  };
  agrees([](int i) { return i; });
  agrees([](int i) { return std::to_string(i); });
  ArrayExtend::OffsetIndex<int>(nullptr, 3);  // absent: nothing
}

// A count that runs past the end is cut to what is there: index 1 with count 10 leaves just "a".
// An index outside the array or a count of 0 changes nothing.
TEST(ArrayExtend, RemoveAtAndResizeEvenNull) {
  struct Case { Strings start; int64_t index, count; Strings expected; bool replaced; };
  const Case cases[] = {
      {{"a", "b", "c", "d"}, 1, 10, {"a"}, true},
      {{"a", "b", "c"}, 3, 1, {"a", "b", "c"}, false},
      {{"a", "b", "c"}, -1, 1, {"a", "b", "c"}, false},
      {{"a", "b", "c"}, 0, 0, {"a", "b", "c"}, false},
      {{"a", "b", "c"}, 2, 1, {"a", "b"}, true},
      {{"a", "b", "c"}, 0, 2, {"c"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.index << "," << c.count);
    std::optional<Strings> a = c.start;
    const std::string* storage = a->data();
    ArrayExtend::RemoveAt(a, c.index, c.count);
    EXPECT_EQ(*a, c.expected);
    // A removal must yield a new buffer, and a call that removes nothing must keep the old one.
    EXPECT_EQ(a->data() != storage, c.replaced);
  }
  std::optional<Strings> none;
  ArrayExtend::RemoveAt(none, 0, 1);
  EXPECT_FALSE(none);

  // An absent array grows from nothing into zeros. Growing keeps the old elements and adds zeros,
  // and shrinking cuts the tail. Size 0 gives a present but empty array, while a negative size
  // makes it absent.
  std::optional<std::vector<int>> r;
  ArrayExtend::ResizeEvenNull(r, 3);
  EXPECT_EQ(r, (std::vector<int>{0, 0, 0}));
  (*r)[0] = 7;
  ArrayExtend::ResizeEvenNull(r, 4);
  EXPECT_EQ(r, (std::vector<int>{7, 0, 0, 0}));
  ArrayExtend::ResizeEvenNull(r, 1);
  EXPECT_EQ(r, (std::vector<int>{7}));
  ArrayExtend::ResizeEvenNull(r, 0);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->empty());
  ArrayExtend::ResizeEvenNull(r, -1);
  EXPECT_FALSE(r);
}

// The first of each value stays and the order is kept, so x, y, x, y, z with gaps becomes x, y, z.
TEST(ArrayExtend, TrimSameDropsAbsentAndRepeatsAndKeepsACleanArray) {
  using Opt = std::optional<std::string>;
  std::optional<std::vector<Opt>> a = std::vector<Opt>{"x", std::nullopt, "y", "x", std::nullopt, "y", "z"};
  ArrayExtend::TrimSame(a);
  EXPECT_EQ(*a, (std::vector<Opt>{"x", "y", "z"}));

  // With nothing to drop, the address and the capacity must both stay, which rules out a rebuilt
  // copy.
  std::optional<std::vector<int>> clean = std::vector<int>{3, 1, 2};
  const int* storage = clean->data();
  const size_t capacity = clean->capacity();
  ArrayExtend::TrimSame(clean);
  EXPECT_EQ(clean->data(), storage);
  EXPECT_EQ(clean->capacity(), capacity);
  EXPECT_EQ(*clean, (std::vector<int>{3, 1, 2}));

  // Pointers are compared by address, so the second &p is a repeat and the null is dropped.
  int p = 1, q = 2;
  std::vector<int*> list = {&p, nullptr, &q, &p};
  ListExtend::TrimSame(&list);
  EXPECT_EQ(list, (std::vector<int*>{&p, &q}));
  ListExtend::TrimSame<int*>(nullptr);
}

TEST(ArrayExtend, LookupsTreatAbsentApartFromEmpty) {
  const std::vector<int> empty, three = {3, 4, 5};
  EXPECT_EQ(ArrayExtend::GetLength<int>(nullptr), 0);
  EXPECT_EQ(ArrayExtend::GetLength(&three), 3);
  EXPECT_TRUE(ArrayExtend::IndexAvailable(&three, 2));
  EXPECT_FALSE(ArrayExtend::IndexAvailable(&three, 3));
  EXPECT_FALSE(ArrayExtend::IndexAvailable(&three, -1));
  EXPECT_FALSE(ArrayExtend::IndexAvailable<int>(nullptr, 0));
  const std::vector<std::vector<int>> grid = {{1, 2, 3}, {4, 5, 6}};
  // The arguments are an index and then a dimension, not a column and a row. The grid has 2 rows
  // of 3: index 2 fits dimension 1, whose length is 3, but not dimension 0, whose length is 2.
  // Dimension 2 does not exist, so even index 0 fails there.
  EXPECT_TRUE(ArrayExtend::IndexAvailable(&grid, 2, 1));
  EXPECT_FALSE(ArrayExtend::IndexAvailable(&grid, 2, 0));
  EXPECT_FALSE(ArrayExtend::IndexAvailable(&grid, 0, 2));

  const std::vector<int32_t> vals = {3, 4};
  // An index outside the array gives the fallback, which is 0 when none is passed.
  EXPECT_EQ(ArrayExtend::GetValDef(&vals, 2), 0);
  EXPECT_EQ(ArrayExtend::GetValDef(&vals, -1, 9), 9);
  EXPECT_EQ(ArrayExtend::GetValDef(&vals, 1, 9), 4);

  EXPECT_TRUE(ArrayExtend::Contains(&three, 4));
  EXPECT_FALSE(ArrayExtend::Contains(&empty, 4));
  EXPECT_FALSE(ArrayExtend::Contains<int>(nullptr, 4));

  // Two absent arrays match, but an absent one does not match an empty one. Two separate empty
  // arrays do.
  EXPECT_TRUE(ArrayExtend::MatchElement<int>(nullptr, nullptr));
  EXPECT_FALSE(ArrayExtend::MatchElement<int>(nullptr, &empty));
  const std::vector<int> empty2;
  EXPECT_TRUE(ArrayExtend::MatchElement(&empty, &empty2));
  const std::vector<int> other = {3, 4, 6};
  EXPECT_FALSE(ArrayExtend::MatchElement(&three, &other));

  int sum = 0;
  // Multiplying by 10 makes the result depend on the order of the visits: 3, 34, 345.
  ArrayExtend::ForEach(&three, [&](int v) { sum = sum * 10 + v; });
  EXPECT_EQ(sum, 345);

  const std::vector<std::optional<std::string>> texts = {"12", "-7", "x", std::nullopt};
  // Text that is no number and an absent entry both take the fallback, so the result keeps the
  // length of the input. An absent input gives an absent result.
  EXPECT_EQ(ArrayExtend::CastToInt(&texts, -1), (std::vector<int32_t>{12, -7, -1, -1}));
  EXPECT_FALSE(ArrayExtend::CastToInt(nullptr));
  const std::vector<engine::Value> values = {engine::Value(2.0), engine::Value(std::string("x")), engine::Value()};
  EXPECT_EQ(ArrayExtend::Cast<int32_t>(&values, 5), (std::vector<int32_t>{2, 5, 5}));
  EXPECT_EQ(ListExtend::Count(&three, [](int v) { return v > 3; }), 2);
  EXPECT_EQ(ListExtend::Count<int>(nullptr, [](int) { return true; }), 0);
  EXPECT_TRUE(EmptyArray<int>::Value().empty());
  // Each call must return the same object, not just an equal one.
  EXPECT_EQ(&EmptyArray<int>::Value(), &EmptyArray<int>::Value());
}

struct Source {
  float p;
  bool done, timeOut = false;
  mutable int asked = 0;
  float process() const { return p; }
  bool isDone() const { ++asked; return done; }
  bool isTimeOut() const { return timeOut; }
};

TEST(ArrayExtend, ProgressOfSeveralSources) {
  const std::vector<const Source*> none;
  float percent = -1;
  // With no sources this call reports done with progress 0, though GetIsDone says false for the
  // same list. It also overwrites the -1 set above.
  EXPECT_TRUE(ArrayExtend::GetDoneAndProgress(&none, percent));
  EXPECT_EQ(percent, 0);
  EXPECT_FALSE(ArrayExtend::GetIsDone(&none));
  EXPECT_EQ(ArrayExtend::GetProgress<const Source>(nullptr), 0);

  Source full{1.0f, true};
  // A null entry adds nothing to the progress but still counts in the divisor: (1 + 0) / 2 = 0.5.
  // It does not keep the list from being done.
  const std::vector<const Source*> half = {&full, nullptr};
  EXPECT_EQ(ArrayExtend::GetProgress(&half), 0.5f);
  EXPECT_TRUE(ArrayExtend::GetIsDone(&half));

  Source running{0.25f, false}, late{0.75f, false, true}, after{0.5f, false};
  const std::vector<const Source*> mixed = {&late, &running, &after};
  // The progress still covers all three sources, (0.75 + 0.25 + 0.5) / 3 = 0.5, although the
  // questions about being done stop before the last one.
  EXPECT_FALSE(ArrayExtend::GetDoneAndProgress(&mixed, percent));
  EXPECT_FLOAT_EQ(percent, 0.5f);
  EXPECT_EQ(after.asked, 0);  // not asked once one is found unfinished
}

TEST(ListExtend, ListFilesRoundTripAndRefuseOtherTypesAndDamage) {
  test::TempDir dir("list");
  const std::string path = dir.Path("list.bin");
  // The empty first word matters further down: it has no bytes after its length, which fixes where
  // the second word's length lies. The 300 characters need a length of more than one byte.
  const Strings words = {"", "one", "zwei", std::string(300, 'x')};
  ListExtend::SerializeToFile(words, path);
  EXPECT_EQ(ListExtend::DeSerializeToList<std::string>(path), words);
  const std::vector<int32_t> ints = {1, -2, 2147483647};
  const std::string intPath = dir.Path("ints.bin");
  ListExtend::SerializeToFile(ints, intPath);
  EXPECT_EQ(ListExtend::DeSerializeToList<int32_t>(intPath), ints);
  // Writes over the existing file. An empty list must come back present and empty, since an absent
  // result means a refusal.
  ListExtend::SerializeToFile(std::vector<int32_t>{}, intPath);
  EXPECT_EQ(ListExtend::DeSerializeToList<int32_t>(intPath), std::vector<int32_t>{});

  engine::LogCapture log;
  EXPECT_FALSE(ListExtend::DeSerializeToList<int32_t>(path));  // another element type
  // This file holds no elements by now, so the refusal can only come from the type recorded in the
  // header. Another type is an expected answer and logs nothing, unlike the damage below.
  EXPECT_FALSE(ListExtend::DeSerializeToList<int64_t>(intPath));
  EXPECT_TRUE(log.Entries().empty());

  const std::string whole = test::ReadFile(path);
  const std::string bad = dir.Path("bad.bin");
  struct Case { std::string name, bytes; };
  // The header takes 4 + 2 + 2 + 6 = 14 bytes, so the count fills bytes 14 to 17. Setting the
  // first to ff and the last to 7f turns 4 into 0x7f0000ff, far more elements than the file can
  // hold.
  std::string hugeCount = whole;
  hugeCount[4 + 2 + 2 + 6] = '\xff';  // the count's low byte after magic, version, name
  hugeCount[4 + 2 + 2 + 6 + 3] = '\x7f';
  // After the count come the first word's length at byte 18 and, as that word is empty, the
  // second's at byte 22. Setting its top byte, 25, turns the length 3 of "one" into 0x7f000003.
  std::string longString = whole;
  longString[4 + 2 + 2 + 6 + 4 + 4 + 3] = '\x7f';  // the second element's length
  const Case cases[] = {
      {"empty", ""},
      {"magic", "XLST" + whole.substr(4)},
      {"truncated", whole.substr(0, whole.size() - 1)},
      {"header only", whole.substr(0, 10)},
      {"trailing", whole + "z"},
      {"count", hugeCount},
      {"element length", longString},
  };
  // The log is cleared for each case, so each kind of damage must add exactly one entry of its
  // own. The "header only" case ends two bytes into the type name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.Clear();
    test::WriteFile(bad, c.bytes);
    EXPECT_FALSE(ListExtend::DeSerializeToList<std::string>(bad));
    EXPECT_EQ(log.Count(engine::LogType::Log), 1);
  }
  // A missing file, and a folder, which opens like a file and fails on its first
  // read with the stream library's exception.
  std::filesystem::create_directory(dir.Path("folder"));
  for (const char* name : {"missing", "folder"}) {
    SCOPED_TRACE(name);
    log.Clear();
    EXPECT_FALSE(ListExtend::DeSerializeToList<std::string>(dir.Path(name)));
    EXPECT_EQ(log.Count(engine::LogType::Log), 1);
  }
  // The folder comes last in the loop, so its entry is still in the log.
  EXPECT_TRUE(log.Contains(engine::LogType::Log, "ListExtend.DeSerializeToList " + dir.Path("folder") + ": "));
}

TEST(ListExtend, AFailedWriteKeepsTheOldFile) {
  test::TempDir dir("list");
  const std::string path = dir.Path("list.bin");
  ListExtend::SerializeToFile(std::vector<int32_t>{4, 5}, path);
  engine::LogCapture log;
  // A folder that cannot hold the temporary file: the old file stays.
  ListExtend::SerializeToFile(std::vector<int32_t>{6}, dir.Path("no/such/list.bin"));
  EXPECT_EQ(log.Count(engine::LogType::Log), 1);
  // Here the temporary file can be written beside the target, and it is the final rename that
  // fails. The log is not cleared in between, so the count goes from 1 to 2.
  std::filesystem::create_directory(dir.Path("taken"));
  ListExtend::SerializeToFile(std::vector<int32_t>{6}, dir.Path("taken"));  // rename over a folder fails
  EXPECT_EQ(log.Count(engine::LogType::Log), 2);
  EXPECT_EQ(ListExtend::DeSerializeToList<int32_t>(path), (std::vector<int32_t>{4, 5}));
  // The temporary file's name ends in the process id; it must be gone after the failed rename.
  EXPECT_FALSE(std::filesystem::exists(dir.Path("taken.tmp" + std::to_string(::getpid()))));
}

}  // namespace
}  // namespace orlith
