#include "util/json/json_table.h"

#include <new>

#include "util/errors.h"
#include "util/hash_helpers.h"
#include "util/string_util.h"

namespace zorv::json {

int32_t JsonTable::HashName(std::string_view name) {
  uint32_t h = 2166136261u;  // FNV-1a: names are short, and this is cheap for them
  for (char c : name) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return static_cast<int32_t>(h & 0x7FFFFFFF);
}

JsonTable::JsonTable(int32_t arraySize, int32_t nameCapacity) {
  if (arraySize > 0) mArray.reserve(static_cast<size_t>(arraySize));
  if (nameCapacity > 0) ResizeTable(util::HashHelpers::GetPrime(nameCapacity));
}

JsonTable::~JsonTable() {
  for (int32_t i = 0; i < mLastIdx; ++i) mTable[i].~Node();
  ::operator delete(mTable);
}

void JsonTable::ResizeTable(int32_t size) {
  if (mTable && capacity_ == size) return;
  const size_t bytes = static_cast<size_t>(size) * (sizeof(Node) + sizeof(int32_t));
  Node* table = static_cast<Node*>(::operator new(bytes));
  auto* buckets = reinterpret_cast<int32_t*>(table + size);
  for (int32_t i = 0; i < size; ++i) buckets[i] = 0;
  for (int32_t i = 0; i < mLastIdx; ++i) {
    new (&table[i]) Node(std::move(mTable[i]));
    mTable[i].~Node();
  }
  ::operator delete(mTable);
  mTable = table;
  mBuckets = buckets;
  capacity_ = size;
  for (int32_t i = 0; i < mLastIdx; ++i) {
    int32_t& head = mBuckets[mTable[i].hash % size];
    mTable[i].next = head - 1;
    head = i + 1;
  }
}

JsonNode* JsonTable::FindValue(int32_t index) const {
  if (index < 0 || index >= ArrayCount()) return nullptr;
  return mArray[static_cast<size_t>(index)].get();
}

JsonNode* JsonTable::FindValue(std::string_view name) const {
  if (capacity_ == 0) return nullptr;
  const int32_t h = HashName(name);
  for (int32_t i = mBuckets[h % capacity_] - 1; i >= 0; i = mTable[i].next) {
    if (mTable[i].hash == h && mTable[i].name == name) return mTable[i].value.get();
  }
  return nullptr;
}

void JsonTable::Insert(std::string_view name, Ptr<JsonNode> node, bool add) {
  if (capacity_ == 0) ResizeTable(util::HashHelpers::GetMinPrime());
  const int32_t h = HashName(name);
  for (int32_t i = mBuckets[h % capacity_] - 1; i >= 0; i = mTable[i].next) {
    if (mTable[i].hash == h && mTable[i].name == name) {
      if (add) throw util::ArgumentError("Argument_AddingDuplicate");
      mTable[i].value = std::move(node);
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
      if (pos >= capacity_) throw util::InvalidOperationError("json table is full, can not insert name - value");
    }
    ++mLastIdx;
  }
  int32_t& head = mBuckets[h % capacity_];
  new (&mTable[pos]) Node{h, head - 1, std::string(name), std::move(node)};
  head = pos + 1;
  ++mTbCount;
  ++mVersion;
}

void JsonTable::Add(Ptr<JsonNode> node) {
  if (node) AppendFast(std::move(node));
}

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
  std::vector<Frame> stack;
  stack.push_back({this, builder.size(), 0, false});
  while (!stack.empty()) {
    Frame& f = stack.back();
    const JsonNode* child;
    if (!f.named) {
      if (f.index >= f.table->ArrayCount()) {
        f.named = true;
        f.index = 0;
        continue;
      }
      builder += ',';
      child = f.table->mArray[static_cast<size_t>(f.index++)].get();
    } else if (f.index < f.table->mLastIdx) {
      const Node& n = f.table->mTable[f.index++];
      builder += ",\"";
      util::StringUtil::AppendEscaped(builder, n.name);
      builder += "\":";
      child = n.value.get();
    } else {
      if (builder.size() > f.start) {
        const bool object = f.table->mTbCount > 0;
        builder[f.start] = object ? '{' : '[';
        builder += object ? '}' : ']';
      }
      stack.pop_back();
      continue;
    }
    if (!child) continue;
    if (const JsonTable* t = child->AsTable()) {
      stack.push_back({t, builder.size(), 0, false});
    } else {
      child->ToJson(builder);
    }
  }
}

// ---- enumerators ----

bool JsonTable::Enumerator::MoveNext() {
  if (mJson->mVersion != mVersion) throw util::InvalidOperationError("JsonTable version changed");
  started_ = true;
  if (mIndex < mJson->mLastIdx) {
    const Node& n = mJson->mTable[mIndex];
    mCurrent = {n.name, n.value.get()};
    ++mIndex;
    return true;
  }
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
    current_ = {std::string_view(n.name), n.value.get()};
    return true;
  }
  current_ = {};
  return false;
}

void JsonTable::UntypedEnumerator::Reset() const { throw util::NotSupportedError(); }

}  // namespace zorv::json
