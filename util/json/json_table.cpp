/*
 * Looks up, grows, writes and walks the two parts of a table. Names form a chained hash table
 * whose entries lie in insertion order and link to each other by position. Insert finds or places
 * an entry and grows the block through ResizeTable, which rebuilds the chains; the writer and the
 * enumerators ignore the chains and run over the entries below mLastIdx. Inserts, replacements and
 * appends raise mVersion, which Enumerator checks at each step. The escaping at the end serves the
 * writer, ToJson.
 */
#include "util/json/json_table.h"

#include <new>

#include "util/errors.h"
#include "util/json/detail/text_sink.h"
#include "util/hash_helpers.h"
#include "util/string_util.h"

namespace zorv::json {

int32_t JsonTable::HashName(std::string_view name) {
  uint32_t h = 2166136261u;  // FNV-1a: names are short, and this is cheap for them
  // The cast keeps bytes above 0x7F from being sign-extended, so the hash does not depend on
  // whether char is signed.
  for (char c : name) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return static_cast<int32_t>(h & 0x7FFFFFFF);
}

namespace {
size_t BlockBytes(int32_t capacity) {
  return static_cast<size_t>(capacity) * (sizeof(JsonTable::Node) + sizeof(int32_t));
}
}  // namespace

// Delegating first makes the object complete, so the destructor still runs if an allocation here
// throws. A count of zero or less leaves its part unallocated.
JsonTable::JsonTable(int32_t arraySize, int32_t nameCapacity) : JsonTable() {
  if (arraySize > 0) mArray.reserve(static_cast<size_t>(arraySize));
  if (nameCapacity > 0) ResizeTable(util::HashHelpers::GetPrime(nameCapacity));
}

JsonTable::~JsonTable() {
  // The block is raw storage, so only the entries below mLastIdx hold objects to destroy. PoolFree
  // needs the size the block was allocated with, hence the capacity.
  for (int32_t i = 0; i < mLastIdx; ++i) mTable[i].~Node();
  detail::PoolFree(mTable, BlockBytes(capacity_));
}

// Moves the entries to a new block at unchanged positions, which preserves their order. size must
// be above zero and no smaller than mLastIdx. An unchanged capacity returns early, which Insert
// detects after trying to grow.
void JsonTable::ResizeTable(int32_t size) {
  if (mTable && capacity_ == size) return;
  Node* table = static_cast<Node*>(detail::PoolAllocate(BlockBytes(size)));
  auto* buckets = reinterpret_cast<int32_t*>(table + size);
  for (int32_t i = 0; i < size; ++i) buckets[i] = 0;
  for (int32_t i = 0; i < mLastIdx; ++i) {
    new (&table[i]) Node(mTable[i]);
    mTable[i].~Node();
  }
  detail::PoolFree(mTable, BlockBytes(capacity_));
  mTable = table;
  mBuckets = buckets;
  capacity_ = size;
  // This is 2^64 / size rounded up, the factor BucketOf needs. With size 7 and hash 10 the product
  // wraps to just over 3/7 of 2^64, and multiplying by 7 leaves 3 in the high word, which is 10 %
  // 7. It must be set together with capacity_ before the loop below calls BucketOf.
  modMagic_ = UINT64_MAX / static_cast<uint32_t>(size) + 1;
  // A bucket depends on the capacity, so the old links are worthless and every chain is built
  // again.
  for (int32_t i = 0; i < mLastIdx; ++i) {
    int32_t& head = mBuckets[BucketOf(mTable[i].hash)];
    mTable[i].next = head - 1;
    head = i + 1;
  }
}

JsonNode* JsonTable::FindValue(int32_t index) const {
  if (index < 0 || index >= ArrayCount()) return nullptr;
  return mArray[static_cast<size_t>(index)].get();
}

JsonNode* JsonTable::FindValue(std::string_view name) const {
  // Before the first named insert there are no buckets to read.
  if (capacity_ == 0) return nullptr;
  const int32_t h = HashName(name);
  for (int32_t i = mBuckets[BucketOf(h)] - 1; i >= 0; i = mTable[i].next) {
    if (mTable[i].hash == h && mTable[i].name.view() == name) return mTable[i].value.get();
  }
  return nullptr;
}

void JsonTable::Insert(std::string_view name, Ptr<JsonNode> node, bool add) {
  if (capacity_ == 0) ResizeTable(util::HashHelpers::GetMinPrime());
  const int32_t h = HashName(name);
  for (int32_t i = mBuckets[BucketOf(h)] - 1; i >= 0; i = mTable[i].next) {
    if (mTable[i].hash == h && mTable[i].name.view() == name) {
      if (add) throw util::ArgumentError("Argument_AddingDuplicate");
      mTable[i].value = std::move(node);
      // A replacement counts as a change too, so an Enumerator made earlier throws at its next
      // step.
      ++mVersion;
      return;
    }
  }
  int32_t pos;
  if (mFreeIdx >= 0) {
    pos = mFreeIdx;
    mFreeIdx = mTable[pos].next;
  } else {
    pos = mLastIdx;
    if (pos == capacity_) {
      ResizeTable(util::HashHelpers::ExpandPrime(capacity_));
      // ExpandPrime gave no larger capacity, so there is no room for the entry; nothing has been
      // changed yet.
      if (pos >= capacity_) throw util::InvalidOperationError("json table is full, can not insert name - value");
    }
    ++mLastIdx;
  }
  // Taken only now, because growing replaces the buckets and changes which one the hash falls in.
  int32_t& head = mBuckets[BucketOf(h)];
  // The new entry goes to the front of its chain. If the head holds 4 (position 3) and the entry
  // lands at position 7, its next becomes 3 and the head becomes 8.
  new (&mTable[pos]) Node{h, head - 1, detail::SmallText(name), std::move(node)};
  head = pos + 1;
  ++mTbCount;
  ++mVersion;
}

void JsonTable::Add(Ptr<JsonNode> node) {
  if (node) AppendFast(std::move(node));
}

// A missing name and a member whose value() is empty both give nullopt, so the caller cannot tell
// them apart.
std::optional<std::string_view> JsonTable::GetString(std::string_view name) const {
  const JsonNode* n = FindValue(name);
  return n ? n->value() : std::nullopt;
}

JsonTable* JsonTable::GetTable(std::string_view name) const {
  JsonNode* n = FindValue(name);
  return n ? n->AsTable() : nullptr;
}

JsonTable* JsonTable::GetTable(int32_t index) const {
  JsonNode* n = FindValue(index);
  return n ? n->AsTable() : nullptr;
}

// Written with an explicit stack, so nesting from outside text cannot exhaust the
// thread's stack.
void JsonTable::ToJson(std::string& builder) const {
  struct Frame {
    const JsonTable* table;
    size_t start;
    int32_t index;
    bool named;
  };
  // Text is collected apart from builder, because the frames' start offsets count from zero while
  // builder may already hold text.
  detail::TextSink out;
  std::vector<Frame> stack;
  stack.push_back({this, 0, 0, false});
  while (!stack.empty()) {
    Frame& f = stack.back();
    const JsonNode* child;
    if (!f.named) {
      if (f.index >= f.table->ArrayCount()) {
        // The array part is done; the same frame now starts over on the name part.
        f.named = true;
        f.index = 0;
        continue;
      }
      // Every child gets a comma in front, even the first. That first comma sits at the table's
      // start offset and is later overwritten by the opening bracket: members 1 and 2 give ,1,2
      // and then [1,2].
      out.Reserve(1);
      out.Put(',');
      child = f.table->mArray[static_cast<size_t>(f.index++)].get();
    } else if (f.index < f.table->mLastIdx) {
      const Node& n = f.table->mTable[f.index++];
      out.Reserve(2);
      out.Put(',');
      out.Put('"');
      out.PutEscaped(n.name.view());
      out.Reserve(2);
      out.Put('"');
      out.Put(':');
      child = n.value.get();
    } else {
      // No growth past start means no members, hence no brackets. A single named member makes the
      // whole table an object: array member 1 beside a = 2 is written as {1,"a":2}.
      if (out.size() > f.start) {
        const bool object = f.table->mTbCount > 0;
        out.At(f.start) = object ? '{' : '[';
        out.Reserve(1);
        out.Put(object ? '}' : ']');
      }
      stack.pop_back();
      continue;
    }
    if (!child) continue;
    switch (child->kind()) {
      case Kind::Table:
        // start is taken after the child's own comma or name, just where its first inner comma
        // will land. The push may move the stack and leave f dangling, so the index was advanced
        // earlier and the next round fetches the frame again.
        stack.push_back({static_cast<const JsonTable*>(child), out.size(), 0, false});
        break;
      case Kind::Value: {
        const auto* v = static_cast<const JsonValue*>(child);
        if (!v->hasText()) break;
        if (v->type() == util::KValueType::String) {
          out.Reserve(1);
          out.Put('"');
          out.PutEscaped(v->text());
          out.Reserve(1);
          out.Put('"');
        } else {
          // Text of other types goes out as stored, without quotes or escapes.
          out.Reserve(v->text().size());
          out.Put(v->text());
        }
        break;
      }
      case Kind::Other: {
        std::string text;
        child->ToJson(text);
        out.Reserve(text.size());
        out.Put(text);
        break;
      }
    }
  }
  builder.append(out.View());
}

// ---- enumerators ----

bool JsonTable::Enumerator::MoveNext() {
  if (mJson->mVersion != mVersion) throw util::InvalidOperationError("JsonTable version changed");
  started_ = true;
  if (mIndex < mJson->mLastIdx) {
    const Node& n = mJson->mTable[mIndex];
    mCurrent = {n.name.view(), n.value.get()};
    ++mIndex;
    return true;
  }
  // One past mLastIdx marks the end. With two entries the index is 2 while the second is current,
  // which CheckedCurrent accepts, and 3 after the failed step, which it rejects.
  mIndex = mJson->mLastIdx + 1;
  mCurrent = {};
  return false;
}

const std::pair<std::string_view, JsonNode*>& JsonTable::Enumerator::CheckedCurrent() const {
  if (!started_ || mIndex > mJson->mLastIdx) {
    throw util::InvalidOperationError("Enumeration has either not started or has already finished.");
  }
  return mCurrent;
}

void JsonTable::Enumerator::Reset() {
  if (mJson->mVersion != mVersion) throw util::InvalidOperationError("JsonTable version changed");
  mIndex = 0;
  started_ = false;
  mCurrent = {};
}

bool JsonTable::NodeEnumerator::MoveNext() {
  const int32_t arrayCount = t_->ArrayCount();
  if (index_ < arrayCount) {
    current_ = t_->mArray[static_cast<size_t>(index_++)].get();
    return true;
  }
  // One index covers both parts: with three array members, index 3 is entry 0. The array count is
  // read again at each step, so an append during the named part would shift the entries and repeat
  // one.
  if (index_ - arrayCount < t_->mLastIdx) {
    current_ = t_->mTable[index_++ - arrayCount].value.get();
    return true;
  }
  current_ = nullptr;
  return false;
}

void JsonTable::NodeEnumerator::Reset() const { throw util::NotSupportedError(); }

bool JsonTable::UntypedEnumerator::MoveNext() {
  const int32_t arrayCount = t_->ArrayCount();
  if (index_ < arrayCount) {
    current_ = {index_, t_->mArray[static_cast<size_t>(index_)].get()};
    ++index_;
    return true;
  }
  if (index_ - arrayCount < t_->mLastIdx) {
    const Node& n = t_->mTable[index_++ - arrayCount];
    current_ = {n.name.view(), n.value.get()};
    return true;
  }
  current_ = {};
  return false;
}

void JsonTable::UntypedEnumerator::Reset() const { throw util::NotSupportedError(); }

}  // namespace zorv::json

namespace zorv::json::detail {
namespace {
// The letter after the backslash for each character Escape replaces, else 0.
struct EscapeLetters {
  char letter[256] = {};
  constexpr EscapeLetters() {
    const char from[] = {'\\', '"', '\'', '\n', '\r', '\t', '\v', '\a', '\b', '\f'};
    const char to[] = {'\\', '"', '\'', 'n', 'r', 't', 'v', 'a', 'b', 'f'};
    // The two lists pair up by position, and the count must match their length.
    for (int i = 0; i < 10; ++i) letter[static_cast<uint8_t>(from[i])] = to[i];
  }
};
constexpr EscapeLetters kEscapeLetter;
}  // namespace

void TextSink::PutEscaped(std::string_view s) {
  Reserve(2 * s.size());  // every character at most doubles
  // Writes go straight into the buffer without further checks, relying on the space reserved
  // above; size_ is brought up to date only at the end.
  char* o = buf_.get() + size_;
  for (char c : s) {
    const char letter = kEscapeLetter.letter[static_cast<uint8_t>(c)];
    if (letter == 0) {
      *o++ = c;
    } else {
      *o++ = '\\';
      *o++ = letter;
    }
  }
  size_ = static_cast<size_t>(o - buf_.get());
}

}  // namespace zorv::json::detail
