// platform/net/data_object.h
#pragma once
// Data objects and data arrays: the typed key/value objects and typed arrays that
// carry every request and reply between the client and the game server.
//
// A data object keeps its keys in insertion order; putting an existing key replaces
// the value in place. Every value is a TypedValue: a type code with its value. The
// codes are the wire codes of the binary form (docs/protocol.md).
//
// Objects and arrays are shared by pointer (a value inside another object is the same
// object, not a copy). They are not locked: one thread at a time. The client encodes
// what it sends before the call returns, so a sent object may be changed afterwards.
// The objects of one decoded message share its memory (data_arena.h): a part kept
// after the rest is dropped keeps that memory until it goes too.

#include <cassert>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/net/data_arena.h"

namespace net {

enum class DataType : uint8_t {
  Null = 0,
  Bool = 1,
  Byte = 2,
  Short = 3,
  Int = 4,
  Long = 5,
  Float = 6,
  Double = 7,
  UtfString = 8,
  BoolArray = 9,
  ByteArray = 10,
  ShortArray = 11,
  IntArray = 12,
  LongArray = 13,
  FloatArray = 14,
  DoubleArray = 15,
  UtfStringArray = 16,
  DataArray = 17,
  DataObject = 18,
  Class = 19,
  Text = 20,  // long text: a 4-byte length on the wire
};
inline constexpr int kDataTypeCount = 21;

// "INT", "UTF_STRING", "DATA_OBJECT", ...; "UNKNOWN" for a code out of range.
std::string_view ToString(DataType type);
inline bool IsValidDataType(uint8_t code) { return code < kDataTypeCount; }

class DataObject;
class DataArray;
struct ClassObject;
using DataObjectPtr = std::shared_ptr<DataObject>;
using DataArrayPtr = std::shared_ptr<DataArray>;
using ClassObjectPtr = std::shared_ptr<ClassObject>;

// One value with its type code. The payload alternative follows the code: UtfString
// and Text both hold a std::string; the code tells them apart.
class TypedValue {
 public:
  using Payload = std::variant<std::monostate, bool, uint8_t, int16_t, int32_t, int64_t, float, double,
                               std::string, std::vector<bool>, std::vector<uint8_t>, std::vector<int16_t>,
                               std::vector<int32_t>, std::vector<int64_t>, std::vector<float>,
                               std::vector<double>, std::vector<std::string>, DataArrayPtr, DataObjectPtr,
                               ClassObjectPtr>;

  TypedValue() = default;  // null

  static TypedValue Null() { return {}; }
  static TypedValue Bool(bool v) { return {DataType::Bool, v}; }
  static TypedValue Byte(uint8_t v) { return {DataType::Byte, v}; }
  static TypedValue Short(int16_t v) { return {DataType::Short, v}; }
  static TypedValue Int(int32_t v) { return {DataType::Int, v}; }
  static TypedValue Long(int64_t v) { return {DataType::Long, v}; }
  static TypedValue Float(float v) { return {DataType::Float, v}; }
  static TypedValue Double(double v) { return {DataType::Double, v}; }
  static TypedValue UtfString(std::string v) { return {DataType::UtfString, std::move(v)}; }
  static TypedValue Text(std::string v) { return {DataType::Text, std::move(v)}; }
  static TypedValue BoolArray(std::vector<bool> v) { return {DataType::BoolArray, std::move(v)}; }
  static TypedValue ByteArray(std::vector<uint8_t> v) { return {DataType::ByteArray, std::move(v)}; }
  static TypedValue ShortArray(std::vector<int16_t> v) { return {DataType::ShortArray, std::move(v)}; }
  static TypedValue IntArray(std::vector<int32_t> v) { return {DataType::IntArray, std::move(v)}; }
  static TypedValue LongArray(std::vector<int64_t> v) { return {DataType::LongArray, std::move(v)}; }
  static TypedValue FloatArray(std::vector<float> v) { return {DataType::FloatArray, std::move(v)}; }
  static TypedValue DoubleArray(std::vector<double> v) { return {DataType::DoubleArray, std::move(v)}; }
  static TypedValue UtfStringArray(std::vector<std::string> v) {
    return {DataType::UtfStringArray, std::move(v)};
  }
  // A null pointer makes a null value: a typed value never holds an absent object.
  static TypedValue Array(DataArrayPtr v);
  static TypedValue Object(DataObjectPtr v);
  static TypedValue Class(ClassObjectPtr v);

  DataType type() const { return type_; }
  bool IsNull() const { return type_ == DataType::Null; }
  const Payload& value() const { return value_; }

  // The payload when it has this C++ type, else nullptr. Get<std::string>() serves
  // both UtfString and Text.
  template <class T>
  const T* Get() const { return std::get_if<T>(&value_); }

  // Sets the code and its payload in place, for decoders; the payload's C++ type must
  // be the one the code takes (as the makers above pair them).
  template <class T>
  void Assign(DataType type, T&& value) {
    type_ = type;
    using V = std::decay_t<T>;
    if (std::is_nothrow_constructible_v<V, T&&> && value_.index() == 0) {
      // A null holds nothing to destroy: built over it without the visit that
      // emplace makes to end the old alternative (decoders fill fresh slots). Only
      // where building cannot throw, which would leave no value to destroy later.
      std::construct_at(&value_, std::in_place_type<V>, std::forward<T>(value));
    } else {
      value_.template emplace<std::decay_t<T>>(std::forward<T>(value));
    }
  }
  // As Assign, making an empty payload to be filled in place.
  template <class T>
  T& Emplace(DataType type) {
    type_ = type;
    if (std::is_nothrow_default_constructible_v<T> && value_.index() == 0) {
      std::construct_at(&value_, std::in_place_type<T>);
      return *std::get_if<T>(&value_);
    }
    return value_.template emplace<T>();
  }

  // Deep equality: same codes, same values, objects and arrays compared by content.
  // Floats compare by bits, so NaN equals the same NaN.
  bool operator==(const TypedValue& other) const;

 private:
  TypedValue(DataType type, Payload value) : type_(type), value_(std::move(value)) {}

  DataType type_ = DataType::Null;
  Payload value_;
};

// A serialisable object of the library: a class name and its fields.
struct ClassObject {
  std::string className;
  DataObjectPtr fields;  // never null once made through Make
  static ClassObjectPtr Make(std::string className);
};

class DataArray {
 public:
  // Heap storage, or a decoded message's (detail/data_arena.h).
  using ItemList = std::vector<TypedValue, detail::DataAllocator<TypedValue>>;

  static DataArrayPtr Make() { return std::make_shared<DataArray>(); }
  static constexpr std::string_view kTypeName = "DataArray";

  DataArray() = default;
  explicit DataArray(detail::DataAllocator<TypedValue> storage) : items_(storage) {}
  DataArray(const DataArray&) = default;
  DataArray& operator=(const DataArray&) = default;
  // A move out of a decoded message takes the items to the heap: storage in a
  // message's arena lives only inside the array placed there.
  DataArray(DataArray&& other) : items_(std::move(other.items_), detail::DataAllocator<TypedValue>()) {
    other.items_.clear();
  }
  DataArray& operator=(DataArray&& other) {
    if (this != &other) {
      items_ = std::move(other.items_);
      other.items_.clear();
    }
    return *this;
  }

  void AddNull() { Add(TypedValue::Null()); }
  void AddBool(bool v) { Add(TypedValue::Bool(v)); }
  void AddByte(uint8_t v) { Add(TypedValue::Byte(v)); }
  void AddShort(int16_t v) { Add(TypedValue::Short(v)); }
  void AddInt(int32_t v) { Add(TypedValue::Int(v)); }
  void AddLong(int64_t v) { Add(TypedValue::Long(v)); }
  void AddFloat(float v) { Add(TypedValue::Float(v)); }
  void AddDouble(double v) { Add(TypedValue::Double(v)); }
  void AddUtfString(std::string v) { Add(TypedValue::UtfString(std::move(v))); }
  void AddText(std::string v) { Add(TypedValue::Text(std::move(v))); }
  void AddDataArray(DataArrayPtr v) { Add(TypedValue::Array(std::move(v))); }
  void AddDataObject(DataObjectPtr v) { Add(TypedValue::Object(std::move(v))); }
  void Add(TypedValue value) { items_.push_back(std::move(value)); }
  // Appends a null to be filled in place (valid until the next change of this array).
  TypedValue& AddSlot() { return items_.emplace_back(); }

  size_t Size() const { return items_.size(); }
  // nullptr when the index is out of range.
  const TypedValue* GetElementAt(size_t index) const {
    return index < items_.size() ? &items_[index] : nullptr;
  }
  std::optional<bool> GetBool(size_t index) const;
  std::optional<int32_t> GetInt(size_t index) const;
  std::optional<int64_t> GetLong(size_t index) const;
  std::optional<double> GetDouble(size_t index) const;
  const std::string* GetUtfString(size_t index) const;
  DataObjectPtr GetDataObject(size_t index) const;
  DataArrayPtr GetDataArray(size_t index) const;

  const ItemList& Items() const { return items_; }
  void Reserve(size_t n) { items_.reserve(n); }

  bool operator==(const DataArray& other) const { return items_ == other.items_; }

  // A readable tree of the array, one value per line.
  std::string Dump() const;

 private:
  ItemList items_;
};

class DataObject {
 public:
  static DataObjectPtr Make() { return std::make_shared<DataObject>(); }
  static constexpr std::string_view kTypeName = "DataObject";

  struct Entry {
    // Built in place without the zero fill value-initialisation would do first:
    // decoding adds entries by the thousand.
    Entry() {}
    explicit Entry(std::string_view k) : key(k) {}
    std::string key;
    TypedValue value;
  };
  // Heap storage, or a decoded message's (detail/data_arena.h).
  using EntryList = std::vector<Entry, detail::DataAllocator<Entry>>;

  DataObject() = default;
  explicit DataObject(detail::DataAllocator<Entry> storage) : entries_(storage) {}
  DataObject(const DataObject&) = default;
  DataObject& operator=(const DataObject&) = default;
  // A move out of a decoded message takes the entries to the heap: storage in a
  // message's arena lives only inside the object placed there.
  DataObject(DataObject&& other)
      : entries_(std::move(other.entries_), detail::DataAllocator<Entry>()), index_(std::move(other.index_)) {
    other.entries_.clear();
    other.index_.clear();
  }
  DataObject& operator=(DataObject&& other) {
    if (this != &other) {
      entries_ = std::move(other.entries_);
      index_ = std::move(other.index_);
      other.entries_.clear();
      other.index_.clear();
    }
    return *this;
  }

  void PutNull(std::string_view key) { Put(key, TypedValue::Null()); }
  void PutBool(std::string_view key, bool v) { Put(key, TypedValue::Bool(v)); }
  void PutByte(std::string_view key, uint8_t v) { Put(key, TypedValue::Byte(v)); }
  void PutShort(std::string_view key, int16_t v) { Put(key, TypedValue::Short(v)); }
  void PutInt(std::string_view key, int32_t v) { Put(key, TypedValue::Int(v)); }
  void PutLong(std::string_view key, int64_t v) { Put(key, TypedValue::Long(v)); }
  void PutFloat(std::string_view key, float v) { Put(key, TypedValue::Float(v)); }
  void PutDouble(std::string_view key, double v) { Put(key, TypedValue::Double(v)); }
  void PutUtfString(std::string_view key, std::string v) { Put(key, TypedValue::UtfString(std::move(v))); }
  void PutText(std::string_view key, std::string v) { Put(key, TypedValue::Text(std::move(v))); }
  void PutBoolArray(std::string_view key, std::vector<bool> v) { Put(key, TypedValue::BoolArray(std::move(v))); }
  void PutByteArray(std::string_view key, std::vector<uint8_t> v) {
    Put(key, TypedValue::ByteArray(std::move(v)));
  }
  void PutShortArray(std::string_view key, std::vector<int16_t> v) {
    Put(key, TypedValue::ShortArray(std::move(v)));
  }
  void PutIntArray(std::string_view key, std::vector<int32_t> v) { Put(key, TypedValue::IntArray(std::move(v))); }
  void PutLongArray(std::string_view key, std::vector<int64_t> v) {
    Put(key, TypedValue::LongArray(std::move(v)));
  }
  void PutFloatArray(std::string_view key, std::vector<float> v) {
    Put(key, TypedValue::FloatArray(std::move(v)));
  }
  void PutDoubleArray(std::string_view key, std::vector<double> v) {
    Put(key, TypedValue::DoubleArray(std::move(v)));
  }
  void PutUtfStringArray(std::string_view key, std::vector<std::string> v) {
    Put(key, TypedValue::UtfStringArray(std::move(v)));
  }
  void PutDataArray(std::string_view key, DataArrayPtr v) { Put(key, TypedValue::Array(std::move(v))); }
  void PutDataObject(std::string_view key, DataObjectPtr v) { Put(key, TypedValue::Object(std::move(v))); }
  void PutClass(std::string_view key, ClassObjectPtr v) { Put(key, TypedValue::Class(std::move(v))); }
  // Replaces the value of an existing key where it stands, else appends the key.
  void Put(std::string_view key, TypedValue value);
  // Appends the key only when it is absent; false (and no change) when present.
  bool TryAdd(std::string_view key, TypedValue value);
  // Appends an absent key holding null and returns its value to be filled in place
  // (valid until the next change of this object); nullptr when the key is present.
  TypedValue* AddSlot(std::string_view key);
  // As AddSlot for a key the caller has already found absent (a decoder that checks
  // its keys against those it has read): skips the lookup. Inline: decoders call it
  // for every key.
  TypedValue& AddSlotUnchecked(std::string_view key) {
    assert(Find(key) < 0 && "the caller checks that the key is absent");
    Entry& entry = entries_.emplace_back(key);
    if (entries_.size() >= kIndexFrom) Indexed();
    return entry.value;
  }
  // Removes a key; the others keep their order. False when it was absent.
  bool Remove(std::string_view key);

  bool ContainsKey(std::string_view key) const { return Find(key) >= 0; }
  // nullptr when the key is absent.
  const TypedValue* Get(std::string_view key) const;
  size_t Size() const { return entries_.size(); }
  std::vector<std::string> GetKeys() const;
  const EntryList& Entries() const { return entries_; }
  void Reserve(size_t n) { entries_.reserve(n); }

  // Typed reads: the value when the key holds exactly that type, else nothing.
  std::optional<bool> GetBool(std::string_view key) const;
  std::optional<uint8_t> GetByte(std::string_view key) const;
  std::optional<int16_t> GetShort(std::string_view key) const;
  std::optional<int32_t> GetInt(std::string_view key) const;
  std::optional<int64_t> GetLong(std::string_view key) const;
  std::optional<float> GetFloat(std::string_view key) const;
  std::optional<double> GetDouble(std::string_view key) const;
  // UtfString or Text.
  const std::string* GetUtfString(std::string_view key) const;
  const std::vector<uint8_t>* GetByteArray(std::string_view key) const;
  const std::vector<int32_t>* GetIntArray(std::string_view key) const;
  const std::vector<std::string>* GetUtfStringArray(std::string_view key) const;
  DataArrayPtr GetDataArray(std::string_view key) const;
  DataObjectPtr GetDataObject(std::string_view key) const;
  ClassObjectPtr GetClass(std::string_view key) const;

  // Same keys in the same order with equal values.
  bool operator==(const DataObject& other) const;

  // A readable tree, one "(TYPE) key: value" line per entry; nested objects and
  // arrays indented by a tab.
  std::string Dump() const;
  // The binary form as rows of 16 bytes: offset, hex, printable characters. An
  // object the binary form cannot hold gives the error text instead.
  std::string HexDump() const;

 private:
  // Below this many keys a linear scan beats hashing (measured on decoding replies).
  static constexpr size_t kIndexFrom = 32;

  int Find(std::string_view key) const;
  void Append(std::string_view key, TypedValue value);
  void Indexed();  // takes the last entry into the index
  void IndexKey(size_t position);
  void RebuildIndex();

  EntryList entries_;
  // Open-addressed positions of entries_, built once the object grows past a few keys,
  // so decoding and filling large objects stays linear.
  std::vector<uint32_t> index_;
};

}  // namespace net
