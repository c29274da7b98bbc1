// platform/net/data_object.cpp
#include "platform/net/data_object.h"

#include <bit>
#include <cstring>
#include <functional>

namespace net {

namespace {

// Implements typed values and the two containers that hold them: arrays read by index and objects
// read by key. An object stores its entries in insertion order; once it has 32 or more, a hash
// index of positions into that list serves lookups, and adding or removing a key must keep the two
// in step. Reads by key go through Find, then through small helpers that check the stored type and
// yield nothing on a mismatch. Equality recurses through nested values. The name table here is
// indexed by type code, so its order must follow the DataType enum.
constexpr std::string_view kTypeNames[kDataTypeCount] = {
    "NULL",         "BOOL",       "BYTE",      "SHORT",        "INT",
    "LONG",         "FLOAT",      "DOUBLE",    "UTF_STRING",   "BOOL_ARRAY",
    "BYTE_ARRAY",   "SHORT_ARRAY", "INT_ARRAY", "LONG_ARRAY",  "FLOAT_ARRAY",
    "DOUBLE_ARRAY", "UTF_STRING_ARRAY", "DATA_ARRAY", "DATA_OBJECT", "CLASS",
    "TEXT",
};

// Marks a free index slot. Zero could not serve, since it is the position of the first entry.
constexpr uint32_t kEmptySlot = UINT32_MAX;

// Both placing a key in the index and looking it up start from this hash; they must agree or
// stored keys would not be found.
size_t HashKey(std::string_view key) { return std::hash<std::string_view>{}(key); }

// Copies the bytes out because key data may sit at any alignment, where reading through a cast
// pointer would be undefined.
template <class T>
T Load(const char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Keys are short: up to 16 bytes they compare by fixed-size loads (overlapping for
// lengths between), with no call to memcmp.
bool SameKey(std::string_view a, std::string_view b) {
  const size_t n = a.size();
  if (n != b.size()) return false;
  const char* x = a.data();
  const char* y = b.data();
  if (n > 16) return std::memcmp(x, y, n) == 0;
  // For 11 bytes the two loads cover bytes 0-7 and 3-10; for 16 they meet exactly at byte 8.
  if (n >= 8) return Load<uint64_t>(x) == Load<uint64_t>(y) && Load<uint64_t>(x + n - 8) == Load<uint64_t>(y + n - 8);
  if (n >= 4) return Load<uint32_t>(x) == Load<uint32_t>(y) && Load<uint32_t>(x + n - 4) == Load<uint32_t>(y + n - 4);
  // Up to 3 bytes: the first, the middle and the last are all of them.
  return n == 0 || (x[0] == y[0] && x[n / 2] == y[n / 2] && x[n - 1] == y[n - 1]);
}

// Comparing bits makes a NaN equal to an identical NaN, but also makes 0.0 and -0.0 different.
bool SameFloat(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
bool SameDouble(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

}  // namespace

std::string_view ToString(DataType type) {
  auto code = static_cast<uint8_t>(type);
  return code < kDataTypeCount ? kTypeNames[code] : "UNKNOWN";
}


// --- TypedValue ---------------------------------------------------------------

TypedValue TypedValue::Array(DataArrayPtr v) {
  if (!v) return {};
  return {DataType::DataArray, std::move(v)};
}

TypedValue TypedValue::Object(DataObjectPtr v) {
  if (!v) return {};
  return {DataType::DataObject, std::move(v)};
}

TypedValue TypedValue::Class(ClassObjectPtr v) {
  // A class object that has no field object becomes null too, not only an absent pointer.
  if (!v || !v->fields) return {};
  return {DataType::Class, std::move(v)};
}

bool TypedValue::operator==(const TypedValue& other) const {
  // The code check separates UtfString from Text, which share a payload type; the index check
  // guarantees that std::get below finds the same alternative and cannot throw.
  if (type_ != other.type_ || value_.index() != other.value_.index()) return false;
  return std::visit(
      [&](const auto& mine) -> bool {
        using T = std::decay_t<decltype(mine)>;
        const T& theirs = std::get<T>(other.value_);
        if constexpr (std::is_same_v<T, float>) {
          return SameFloat(mine, theirs);
        } else if constexpr (std::is_same_v<T, double>) {
          return SameDouble(mine, theirs);
        } else if constexpr (std::is_same_v<T, std::vector<float>>) {
          // The form of std::equal with both end iterators also compares lengths, so arrays of
          // different size are unequal.
          return std::equal(mine.begin(), mine.end(), theirs.begin(), theirs.end(), SameFloat);
        } else if constexpr (std::is_same_v<T, std::vector<double>>) {
          return std::equal(mine.begin(), mine.end(), theirs.begin(), theirs.end(), SameDouble);
        } else if constexpr (std::is_same_v<T, DataArrayPtr> || std::is_same_v<T, DataObjectPtr>) {
          // Pointer identity comes first: it settles two nulls and spares walking a shared object.
          // Otherwise both must be non-null before their contents are compared.
          return mine == theirs || (mine && theirs && *mine == *theirs);
        } else if constexpr (std::is_same_v<T, ClassObjectPtr>) {
          return mine == theirs || (mine && theirs && mine->className == theirs->className &&
                                    *mine->fields == *theirs->fields);
        } else {
          return mine == theirs;
        }
      },
      value_);
}

ClassObjectPtr ClassObject::Make(std::string className) {
  auto object = std::make_shared<ClassObject>();
  object->className = std::move(className);
  object->fields = DataObject::Make();
  return object;
}

// --- DataArray ----------------------------------------------------------------

namespace {

// Requires the exact type code and converts nothing: an Int read as a Long gives nullopt. The
// dereference relies on the code and the payload type always being set as a pair.
template <class T>
std::optional<T> ReadAs(const TypedValue* value, DataType type) {
  if (!value || value->type() != type) return std::nullopt;
  return *value->Get<T>();
}

const std::string* ReadText(const TypedValue* value) {
  if (!value || (value->type() != DataType::UtfString && value->type() != DataType::Text)) return nullptr;
  return value->Get<std::string>();
}

// Needs no type code check: each shared pointer type belongs to a single code, so Get returns
// nullptr for any other value. The result shares ownership of the stored object, so changes made
// through it show in the container.
template <class T>
T ReadPointer(const TypedValue* value) {
  if (!value) return nullptr;
  const T* p = value->Get<T>();
  return p ? *p : nullptr;
}

}  // namespace

std::optional<bool> DataArray::GetBool(size_t index) const {
  return ReadAs<bool>(GetElementAt(index), DataType::Bool);
}
std::optional<int32_t> DataArray::GetInt(size_t index) const {
  return ReadAs<int32_t>(GetElementAt(index), DataType::Int);
}
std::optional<int64_t> DataArray::GetLong(size_t index) const {
  return ReadAs<int64_t>(GetElementAt(index), DataType::Long);
}
std::optional<double> DataArray::GetDouble(size_t index) const {
  return ReadAs<double>(GetElementAt(index), DataType::Double);
}
const std::string* DataArray::GetUtfString(size_t index) const { return ReadText(GetElementAt(index)); }
DataObjectPtr DataArray::GetDataObject(size_t index) const {
  return ReadPointer<DataObjectPtr>(GetElementAt(index));
}
DataArrayPtr DataArray::GetDataArray(size_t index) const {
  return ReadPointer<DataArrayPtr>(GetElementAt(index));
}

// --- DataObject ---------------------------------------------------------------

int DataObject::Find(std::string_view key) const {
  // An empty index means the object is below the threshold, so the entries are scanned directly.
  if (index_.empty()) {
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (SameKey(entries_[i].key, key)) return static_cast<int>(i);
    }
    return -1;
  }
  // The index size is a power of two, so the mask replaces a modulo: with 64 slots, a probe at
  // slot 63 wraps to 0.
  const size_t mask = index_.size() - 1;
  for (size_t slot = HashKey(key) & mask;; slot = (slot + 1) & mask) {
    uint32_t position = index_[slot];
    // A free slot ends the probe run, proving the key absent. The loop terminates because the
    // index is at most half full.
    if (position == kEmptySlot) return -1;
    // Different keys can share a probe run, so the key itself must be compared.
    if (SameKey(entries_[position].key, key)) return static_cast<int>(position);
  }
}

// Expects a non-empty index with a free slot, and a key not indexed yet: it does not look for
// duplicates.
void DataObject::IndexKey(size_t position) {
  const size_t mask = index_.size() - 1;
  size_t slot = HashKey(entries_[position].key) & mask;
  while (index_[slot] != kEmptySlot) slot = (slot + 1) & mask;
  index_[slot] = static_cast<uint32_t>(position);
}

void DataObject::RebuildIndex() {
  index_.clear();
  // Leaving the index empty sends Find back to the linear scan, also when removals shrink a large
  // object to 31 entries.
  if (entries_.size() < kIndexFrom) return;
  // At most half full, so probes stay short.
  index_.assign(std::bit_ceil(entries_.size() * 2), kEmptySlot);
  for (size_t i = 0; i < entries_.size(); ++i) IndexKey(i);
}

void DataObject::Put(std::string_view key, TypedValue value) {
  int found = Find(key);
  if (found >= 0) {
    // Key and position stay the same, so the index needs no update.
    entries_[found].value = std::move(value);
    return;
  }
  Append(key, std::move(value));
}

bool DataObject::TryAdd(std::string_view key, TypedValue value) {
  if (Find(key) >= 0) return false;
  Append(key, std::move(value));
  return true;
}

TypedValue* DataObject::AddSlot(std::string_view key) {
  if (Find(key) >= 0) return nullptr;
  return &AddSlotUnchecked(key);
}


void DataObject::Append(std::string_view key, TypedValue value) {
  Entry& entry = entries_.emplace_back();
  // The key must be set before Indexed runs, which hashes the key of the last entry.
  entry.key.assign(key.data(), key.size());
  entry.value = std::move(value);
  Indexed();
}

// Call once after each append. At 32 entries the index is built with 64 slots; the 33rd needs 66,
// so it is rebuilt with 128, which then takes single insertions up to 64 entries.
void DataObject::Indexed() {
  if (entries_.size() < kIndexFrom) return;
  if (index_.size() < entries_.size() * 2) {
    RebuildIndex();
  } else {
    IndexKey(entries_.size() - 1);
  }
}

bool DataObject::Remove(std::string_view key) {
  int found = Find(key);
  if (found < 0) return false;
  entries_.erase(entries_.begin() + found);
  // Erasing moves every later entry down by one, so positions stored in the index are stale.
  // Rebuilding also avoids a hole that would cut probe runs short. A removal therefore costs time
  // linear in the object's size.
  RebuildIndex();
  return true;
}

// The pointer refers into the entry list: adding or removing keys can invalidate it.
const TypedValue* DataObject::Get(std::string_view key) const {
  int found = Find(key);
  return found >= 0 ? &entries_[found].value : nullptr;
}

std::vector<std::string> DataObject::GetKeys() const {
  std::vector<std::string> keys;
  keys.reserve(entries_.size());
  for (const Entry& e : entries_) keys.push_back(e.key);
  return keys;
}

std::optional<bool> DataObject::GetBool(std::string_view key) const {
  return ReadAs<bool>(Get(key), DataType::Bool);
}
std::optional<uint8_t> DataObject::GetByte(std::string_view key) const {
  return ReadAs<uint8_t>(Get(key), DataType::Byte);
}
std::optional<int16_t> DataObject::GetShort(std::string_view key) const {
  return ReadAs<int16_t>(Get(key), DataType::Short);
}
std::optional<int32_t> DataObject::GetInt(std::string_view key) const {
  return ReadAs<int32_t>(Get(key), DataType::Int);
}
std::optional<int64_t> DataObject::GetLong(std::string_view key) const {
  return ReadAs<int64_t>(Get(key), DataType::Long);
}
std::optional<float> DataObject::GetFloat(std::string_view key) const {
  return ReadAs<float>(Get(key), DataType::Float);
}
std::optional<double> DataObject::GetDouble(std::string_view key) const {
  return ReadAs<double>(Get(key), DataType::Double);
}
const std::string* DataObject::GetUtfString(std::string_view key) const { return ReadText(Get(key)); }
// Returns the stored vector itself, not a copy, so the pointer lasts no longer than the entry's
// value.
const std::vector<uint8_t>* DataObject::GetByteArray(std::string_view key) const {
  const TypedValue* v = Get(key);
  return v && v->type() == DataType::ByteArray ? v->Get<std::vector<uint8_t>>() : nullptr;
}
const std::vector<int32_t>* DataObject::GetIntArray(std::string_view key) const {
  const TypedValue* v = Get(key);
  return v && v->type() == DataType::IntArray ? v->Get<std::vector<int32_t>>() : nullptr;
}
const std::vector<std::string>* DataObject::GetUtfStringArray(std::string_view key) const {
  const TypedValue* v = Get(key);
  return v && v->type() == DataType::UtfStringArray ? v->Get<std::vector<std::string>>() : nullptr;
}
DataArrayPtr DataObject::GetDataArray(std::string_view key) const { return ReadPointer<DataArrayPtr>(Get(key)); }
DataObjectPtr DataObject::GetDataObject(std::string_view key) const {
  return ReadPointer<DataObjectPtr>(Get(key));
}
ClassObjectPtr DataObject::GetClass(std::string_view key) const { return ReadPointer<ClassObjectPtr>(Get(key)); }

// Compares entries pairwise by position, so the same keys added in another order make unequal
// objects. The index is left out, being derived from the entries.
bool DataObject::operator==(const DataObject& other) const {
  if (entries_.size() != other.entries_.size()) return false;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].key != other.entries_[i].key || !(entries_[i].value == other.entries_[i].value)) {
      return false;
    }
  }
  return true;
}

}  // namespace net
