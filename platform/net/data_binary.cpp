// platform/net/data_binary.cpp
// The binary form: a type code byte, then the value, all numbers big-endian.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

#include "fmt/format.h"
#include "platform/net/data_codec.h"

namespace net {

std::string_view ToString(DataError error) {
  switch (error) {
    case DataError::None: return "no error";
    case DataError::Truncated: return "truncated";
    case DataError::BadType: return "unknown type code";
    case DataError::BadValue: return "value out of range";
    case DataError::TooDeep: return "nested too deep";
    case DataError::TooLarge: return "message too large";
    case DataError::TooLong: return "text or array too long for its length field";
    case DataError::TrailingBytes: return "bytes after the root object";
    case DataError::NotAnObject: return "root is not a data object";
    case DataError::DuplicateKey: return "duplicate key";
    case DataError::BadJson: return "malformed JSON";
  }
  return "unknown error";
}

std::string DecodeResult::Message() const { return fmt::format("{} at byte {}", ToString(error), offset); }

namespace {

// --- writing -----------------------------------------------------------------

// Writes through a cursor into `out` grown ahead of it, so each value costs a bounds
// check and a few stores instead of a resize per field; `out` is cut to what was
// written at the end.
class BinaryWriter {
 public:
  BinaryWriter(std::vector<uint8_t>& out, const DataLimits& limits)
      : out_(out), limits_(limits), start_(out.size()) {
    p_ = end_ = out_.data() + out_.size();
  }

  DataError error() const { return error_; }
  // Cuts `out` to the bytes written.
  void Finish() { out_.resize(static_cast<size_t>(p_ - out_.data())); }

  void RootCode() {
    Room(1);
    *p_++ = static_cast<uint8_t>(DataType::DataObject);
  }

  void Object(const DataObject& object, int depth) {
    if (!EnterLevel(depth)) return;
    const auto& entries = object.Entries();
    if (!FitsU16(entries.size())) return Fail(DataError::TooLong);
    Room(2);
    Put16(static_cast<uint16_t>(entries.size()));
    for (const DataObject::Entry& e : entries) {
      const size_t n = e.key.size();
      if (!FitsU16(n)) return Fail(DataError::TooLong);
      // The key, the value's code and any number after it under one check.
      Room(2 + n + 1 + 8);
      Put16(static_cast<uint16_t>(n));
      Copy(e.key.data(), n);
      Value(e.value, depth);
      if (error_ != DataError::None) return;
    }
  }

 private:
  // The caller has made room for the code and up to 8 bytes of number. Numbers and
  // short strings here, inlined into the loops over entries and items; the rest out
  // of line, so the common case pays for no call.
  [[gnu::always_inline]] void Value(const TypedValue& value, int depth) {
    const DataType type = value.type();
    *p_++ = static_cast<uint8_t>(type);
    switch (type) {
      case DataType::Null: return;
      case DataType::Bool: *p_++ = *value.Get<bool>() ? 1 : 0; return;
      case DataType::Byte: *p_++ = *value.Get<uint8_t>(); return;
      case DataType::Short: return Put16(static_cast<uint16_t>(*value.Get<int16_t>()));
      case DataType::Int: return Put32(static_cast<uint32_t>(*value.Get<int32_t>()));
      case DataType::Long: return Put64(static_cast<uint64_t>(*value.Get<int64_t>()));
      case DataType::Float: return Put32(std::bit_cast<uint32_t>(*value.Get<float>()));
      case DataType::Double: return Put64(std::bit_cast<uint64_t>(*value.Get<double>()));
      case DataType::UtfString: return ShortText(*value.Get<std::string>());
      default: return Composite(value, type, depth);
    }
  }

  [[gnu::noinline]] void Composite(const TypedValue& value, DataType type, int depth) {
    switch (type) {
      case DataType::Text: {
        const std::string& s = *value.Get<std::string>();
        if (!Count(s.size())) return;
        return Bytes(s.data(), s.size());
      }
      case DataType::BoolArray: {
        const auto& a = *value.Get<std::vector<bool>>();
        if (!Count(a.size())) return;
        Room(a.size());
        for (bool b : a) *p_++ = b ? 1 : 0;
        return;
      }
      case DataType::ByteArray: {
        const auto& a = *value.Get<std::vector<uint8_t>>();
        if (!Count(a.size())) return;
        return Bytes(a.data(), a.size());
      }
      case DataType::ShortArray: return Numbers(*value.Get<std::vector<int16_t>>());
      case DataType::IntArray: return Numbers(*value.Get<std::vector<int32_t>>());
      case DataType::LongArray: return Numbers(*value.Get<std::vector<int64_t>>());
      case DataType::FloatArray: return Numbers(*value.Get<std::vector<float>>());
      case DataType::DoubleArray: return Numbers(*value.Get<std::vector<double>>());
      case DataType::UtfStringArray: {
        const auto& a = *value.Get<std::vector<std::string>>();
        if (!Count(a.size())) return;
        for (const std::string& s : a) {
          ShortText(s);
          if (error_ != DataError::None) return;
        }
        return;
      }
      case DataType::DataArray: {
        const DataArray& a = **value.Get<DataArrayPtr>();
        if (!EnterLevel(depth + 1) || !Count(a.Size())) return;
        for (const TypedValue& item : a.Items()) {
          Room(1 + 8);
          Value(item, depth + 1);
          if (error_ != DataError::None) return;
        }
        return;
      }
      case DataType::DataObject: return Object(**value.Get<DataObjectPtr>(), depth + 1);
      case DataType::Class: {
        const ClassObject& c = **value.Get<ClassObjectPtr>();
        ShortText(c.className);
        if (error_ != DataError::None) return;
        return Object(*c.fields, depth + 1);
      }
      default: return;  // the numbers and short strings, written by Value
    }
  }

  static bool FitsU16(size_t n) { return n <= std::numeric_limits<uint16_t>::max(); }

  bool EnterLevel(int depth) {
    if (depth > limits_.maxDepth) {
      Fail(DataError::TooDeep);
      return false;
    }
    return true;
  }

  void Fail(DataError error) {
    if (error_ == DataError::None) error_ = error;
  }

  bool Count(size_t n) {
    if (n > std::numeric_limits<uint32_t>::max()) {
      Fail(DataError::TooLong);
      return false;
    }
    Room(4);
    Put32(static_cast<uint32_t>(n));
    return true;
  }

  void ShortText(const std::string& s) {
    const size_t n = s.size();
    if (!FitsU16(n)) return Fail(DataError::TooLong);
    Room(2 + n);
    Put16(static_cast<uint16_t>(n));
    Copy(s.data(), n);
  }

  template <class T>
  void Numbers(const std::vector<T>& a) {
    if (!Count(a.size())) return;
    Room(a.size() * sizeof(T));
    for (T v : a) {
      using U = std::conditional_t<sizeof(T) == 2, uint16_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>;
      Put(std::bit_cast<U>(v));
    }
  }

  // Makes room for n more bytes at the cursor.
  void Room(size_t n) {
    if (static_cast<size_t>(end_ - p_) < n) Grow(n);
  }
  void Grow(size_t n) {
    // Room in step with what this message has written, never with what `out` held
    // before it: a buffer gathering many messages is not zero-filled per message.
    const size_t used = static_cast<size_t>(p_ - out_.data());
    // A small message's first room is a constant the compiler clears with a few
    // stores: a fill of variable length costs more than the bytes it clears.
    const size_t step = std::max(n, used - start_);
    out_.resize(used + (step <= kFirstRoom ? kFirstRoom : step));
    p_ = out_.data() + used;
    end_ = out_.data() + out_.size();
  }
  // n bytes, the room for them made. Texts of up to 16 bytes (nearly every key and
  // short string) go by two fixed-size moves that may overlap, not a call to memcpy
  // of variable length.
  void Copy(const char* data, size_t n) {
    if (n > 16) {
      std::memcpy(p_, data, n);
    } else if (n >= 8) {
      Move<uint64_t>(p_, data);
      Move<uint64_t>(p_ + n - 8, data + n - 8);
    } else if (n >= 4) {
      Move<uint32_t>(p_, data);
      Move<uint32_t>(p_ + n - 4, data + n - 4);
    } else if (n > 0) {
      p_[0] = static_cast<uint8_t>(data[0]);
      p_[n / 2] = static_cast<uint8_t>(data[n / 2]);
      p_[n - 1] = static_cast<uint8_t>(data[n - 1]);
    }
    p_ += n;
  }
  template <class T>
  static void Move(uint8_t* to, const char* from) {
    T v;
    std::memcpy(&v, from, sizeof v);
    std::memcpy(to, &v, sizeof v);
  }
  void Bytes(const void* data, size_t n) {
    Room(n);
    if (n) std::memcpy(p_, data, n);
    p_ += n;
  }
  template <class U>
  void Put(U v) {  // big-endian; the room is made
    if constexpr (std::endian::native == std::endian::little) {
      if constexpr (sizeof(U) == 2) v = __builtin_bswap16(v);
      if constexpr (sizeof(U) == 4) v = __builtin_bswap32(v);
      if constexpr (sizeof(U) == 8) v = __builtin_bswap64(v);
    }
    std::memcpy(p_, &v, sizeof v);
    p_ += sizeof v;
  }
  void Put16(uint16_t v) { Put(v); }
  void Put32(uint32_t v) { Put(v); }
  void Put64(uint64_t v) { Put(v); }

  static constexpr size_t kFirstRoom = 64;

  std::vector<uint8_t>& out_;
  const DataLimits& limits_;
  const size_t start_;  // out's size on entry
  uint8_t* p_;
  uint8_t* end_;
  DataError error_ = DataError::None;
};

// --- reading -----------------------------------------------------------------

class BinaryReader {
 public:
  BinaryReader(std::span<const uint8_t> bytes, const DataLimits& limits, detail::DataArena* arena)
      : begin_(bytes.data()), p_(bytes.data()), end_(bytes.data() + bytes.size()), limits_(limits), arena_(arena) {}

  DecodeResult Root() {
    DecodeResult result;
    uint8_t code = 0;
    if (!U8(code)) return Failed();
    if (code != static_cast<uint8_t>(DataType::DataObject)) {
      --p_;
      Fail(IsValidDataType(code) ? DataError::NotAnObject : DataError::BadType);
      return Failed();
    }
    DataObjectPtr object = NewObject();
    if (!ObjectBody(*object, 0)) return Failed();
    if (p_ != end_) {
      Fail(DataError::TrailingBytes);
      return Failed();
    }
    result.object = std::move(object);
    result.offset = Offset();
    return result;
  }

 private:
  // Objects, arrays and their storage all go in the message's arena.
  DataObjectPtr NewObject() const {
    return std::allocate_shared<DataObject>(detail::DataOwnerAllocator<DataObject>(arena_),
                                            detail::DataAllocator<DataObject::Entry>(arena_));
  }
  DataArrayPtr NewArray() const {
    return std::allocate_shared<DataArray>(detail::DataOwnerAllocator<DataArray>(arena_),
                                           detail::DataAllocator<TypedValue>(arena_));
  }

  DecodeResult Failed() const {
    DecodeResult result;
    result.error = error_;
    result.offset = errorAt_;
    return result;
  }

  size_t Offset() const { return static_cast<size_t>(p_ - begin_); }
  size_t Left() const { return static_cast<size_t>(end_ - p_); }

  bool Fail(DataError error) {
    if (error_ == DataError::None) {
      error_ = error;
      errorAt_ = Offset();
    }
    return false;
  }

  // Checks that n items of at least `each` bytes can still follow, before reserving.
  bool Need(uint64_t n, size_t each = 1) {
    if (n > Left() / each) return Fail(DataError::Truncated);
    return true;
  }

  bool U8(uint8_t& v) {
    if (!Need(1)) return false;
    v = *p_++;
    return true;
  }
  template <class U>
  U Raw() {  // big-endian; the caller has checked the room
    U v;
    std::memcpy(&v, p_, sizeof v);
    p_ += sizeof v;
    if constexpr (std::endian::native == std::endian::little) {
      if constexpr (sizeof(U) == 2) v = __builtin_bswap16(v);
      if constexpr (sizeof(U) == 4) v = __builtin_bswap32(v);
      if constexpr (sizeof(U) == 8) v = __builtin_bswap64(v);
    }
    return v;
  }
  bool U16(uint16_t& v) {
    if (!Need(2)) return false;
    v = Raw<uint16_t>();
    return true;
  }
  bool U32(uint32_t& v) {
    if (!Need(4)) return false;
    v = Raw<uint32_t>();
    return true;
  }

  bool Text(std::string& out, size_t length) {
    if (!Need(length)) return false;
    out.assign(reinterpret_cast<const char*>(p_), length);
    p_ += length;
    return true;
  }
  bool ShortText(std::string& out) {
    uint16_t length = 0;
    return U16(length) && Text(out, length);
  }

  bool BoolByte(bool& out) {
    const uint8_t* at = p_;
    uint8_t b = 0;
    if (!U8(b)) return false;
    if (b > 1) {
      p_ = at;
      return Fail(DataError::BadValue);
    }
    out = b == 1;
    return true;
  }

  template <class T>
  bool Numbers(TypedValue& out, DataType type) {
    uint32_t n = 0;
    if (!U32(n) || !Need(n, sizeof(T))) return false;
    using U = std::conditional_t<sizeof(T) == 2, uint16_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>;
    std::vector<T> a(n);
    for (uint32_t i = 0; i < n; ++i) a[i] = std::bit_cast<T>(Raw<U>());
    out.Assign(type, std::move(a));
    return true;
  }

  // A key's length and up to its first and last eight bytes, for the duplicate check:
  // keys of different signatures differ, so only equal signatures are compared in full.
  // Fixed-size loads only (overlapping for short keys): a copy of variable length
  // would stall the load that follows it.
  static uint64_t Signature(std::string_view key) {
    const char* p = key.data();
    const size_t n = key.size();
    uint64_t head = 0, tail = 0;
    if (n >= 8) {
      head = Load<uint64_t>(p);
      tail = Load<uint64_t>(p + n - 8);
    } else if (n >= 4) {
      head = Load<uint32_t>(p);
      tail = Load<uint32_t>(p + n - 4);
    } else if (n > 0) {
      head = static_cast<uint8_t>(p[0]) | static_cast<uint64_t>(static_cast<uint8_t>(p[n / 2])) << 8;
      tail = static_cast<uint8_t>(p[n - 1]);
    }
    return (head ^ (tail * 0x9E3779B97F4A7C15ull) ^ (tail >> 29)) + n * 0xD6E8FEB86659FD93ull;
  }
  template <class T>
  static T Load(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }

  bool ObjectBody(DataObject& object, int depth) {
    if (depth > limits_.maxDepth) return Fail(DataError::TooDeep);
    uint16_t n = 0;
    // Each entry takes at least a key length and a type code.
    if (!U16(n) || !Need(n, 3)) return false;
    // The root keeps room for one entry more: a reply made from the request (a server's
    // "ret" added to it) grows it without moving its entries out to the heap.
    object.Reserve(depth == 0 ? n + 1 : n);
    // Small objects (nearly all) check their keys against their signatures instead of
    // the entries themselves: a scan of a few, or above that a little hash table of
    // positions; large objects use the object's own index.
    std::array<uint64_t, kSignedKeys> signatures;
    std::array<uint8_t, 2 * kSignedKeys> table;  // position + 1; 0 is free
    const bool signing = n <= kSignedKeys;
    const bool hashing = n > kScannedKeys && signing;
    if (hashing) table.fill(0);
    for (uint16_t i = 0; i < n; ++i) {
      const uint8_t* keyAt = p_;
      uint16_t length = 0;
      if (!U16(length) || !Need(length)) return false;
      std::string_view key(reinterpret_cast<const char*>(p_), length);
      p_ += length;
      // Filled in place: no temporary value is moved into the object.
      TypedValue* slot = nullptr;
      if (signing) {
        const uint64_t signature = Signature(key);
        auto same = [&](uint16_t j) { return signatures[j] == signature && object.Entries()[j].key == key; };
        bool repeated = false;
        if (hashing) {
          size_t at = (signature * 0x9E3779B97F4A7C15ull) >> (64 - kTableBits);
          for (; table[at] != 0 && !repeated; at = (at + 1) & (table.size() - 1)) {
            repeated = same(static_cast<uint16_t>(table[at] - 1));
          }
          table[at] = static_cast<uint8_t>(i + 1);
        } else {
          for (uint16_t j = 0; j < i && !repeated; ++j) repeated = same(j);
        }
        if (repeated) {
          p_ = keyAt;
          return Fail(DataError::DuplicateKey);
        }
        signatures[i] = signature;
        slot = &object.AddSlotUnchecked(key);
      } else {
        slot = object.AddSlot(key);
        if (!slot) {
          p_ = keyAt;
          return Fail(DataError::DuplicateKey);
        }
      }
      if (!Value(*slot, depth)) return false;
    }
    return true;
  }

  static constexpr uint16_t kSignedKeys = 64;
  static constexpr uint16_t kScannedKeys = 8;
  static constexpr int kTableBits = 7;  // 2 * kSignedKeys slots

  // One value: numbers and short strings here, inlined into the loops that read
  // entries and items; the rest out of line, so the common case pays for no call.
  [[gnu::always_inline]] bool Value(TypedValue& out, int depth) {
    uint8_t code = 0;
    if (!U8(code)) return false;
    if (!IsValidDataType(code)) {
      --p_;
      return Fail(DataError::BadType);
    }
    switch (static_cast<DataType>(code)) {
      case DataType::Null: out.Assign(DataType::Null, std::monostate{}); return true;
      case DataType::Bool: {
        bool b = false;
        if (!BoolByte(b)) return false;
        out.Assign(DataType::Bool, b);
        return true;
      }
      case DataType::Byte: {
        uint8_t b = 0;
        if (!U8(b)) return false;
        out.Assign(DataType::Byte, b);
        return true;
      }
      case DataType::Short: {
        uint16_t v = 0;
        if (!U16(v)) return false;
        out.Assign(DataType::Short, static_cast<int16_t>(v));
        return true;
      }
      case DataType::Int: {
        uint32_t v = 0;
        if (!U32(v)) return false;
        out.Assign(DataType::Int, static_cast<int32_t>(v));
        return true;
      }
      case DataType::Long:
        if (!Need(8)) return false;
        out.Assign(DataType::Long, static_cast<int64_t>(Raw<uint64_t>()));
        return true;
      case DataType::Float: {
        uint32_t v = 0;
        if (!U32(v)) return false;
        out.Assign(DataType::Float, std::bit_cast<float>(v));
        return true;
      }
      case DataType::Double:
        if (!Need(8)) return false;
        out.Assign(DataType::Double, std::bit_cast<double>(Raw<uint64_t>()));
        return true;
      case DataType::UtfString: {
        uint16_t length = 0;
        if (!U16(length) || !Need(length)) return false;
        // Straight into the value: no string is made to be moved there.
        out.Emplace<std::string>(DataType::UtfString).assign(reinterpret_cast<const char*>(p_), length);
        p_ += length;
        return true;
      }
      default: return Composite(out, static_cast<DataType>(code), depth);
    }
  }

  [[gnu::noinline]] bool Composite(TypedValue& out, DataType type, int depth) {
    switch (type) {
      case DataType::Text: {
        uint32_t n = 0;
        std::string s;
        if (!U32(n) || !Text(s, n)) return false;
        out.Assign(DataType::Text, std::move(s));
        return true;
      }
      case DataType::BoolArray: {
        uint32_t n = 0;
        if (!U32(n) || !Need(n)) return false;
        std::vector<bool> a(n);
        for (uint32_t i = 0; i < n; ++i) {
          bool b = false;
          if (!BoolByte(b)) return false;
          a[i] = b;
        }
        out.Assign(DataType::BoolArray, std::move(a));
        return true;
      }
      case DataType::ByteArray: {
        uint32_t n = 0;
        if (!U32(n) || !Need(n)) return false;
        out.Assign(DataType::ByteArray, std::vector<uint8_t>(p_, p_ + n));
        p_ += n;
        return true;
      }
      case DataType::ShortArray: return Numbers<int16_t>(out, DataType::ShortArray);
      case DataType::IntArray: return Numbers<int32_t>(out, DataType::IntArray);
      case DataType::LongArray: return Numbers<int64_t>(out, DataType::LongArray);
      case DataType::FloatArray: return Numbers<float>(out, DataType::FloatArray);
      case DataType::DoubleArray: return Numbers<double>(out, DataType::DoubleArray);
      case DataType::UtfStringArray: {
        uint32_t n = 0;
        if (!U32(n) || !Need(n, 2)) return false;
        std::vector<std::string> a(n);
        for (uint32_t i = 0; i < n; ++i) {
          if (!ShortText(a[i])) return false;
        }
        out.Assign(DataType::UtfStringArray, std::move(a));
        return true;
      }
      case DataType::DataArray: {
        if (depth + 1 > limits_.maxDepth) {
          --p_;
          return Fail(DataError::TooDeep);
        }
        uint32_t n = 0;
        if (!U32(n) || !Need(n)) return false;
        DataArrayPtr array = NewArray();
        array->Reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
          if (!Value(array->AddSlot(), depth + 1)) return false;
        }
        out.Assign(DataType::DataArray, std::move(array));
        return true;
      }
      case DataType::DataObject: {
        DataObjectPtr object = NewObject();
        if (!ObjectBody(*object, depth + 1)) return false;
        out.Assign(DataType::DataObject, std::move(object));
        return true;
      }
      case DataType::Class: {
        auto c = std::allocate_shared<ClassObject>(detail::DataOwnerAllocator<ClassObject>(arena_));
        c->fields = NewObject();
        if (!ShortText(c->className) || !ObjectBody(*c->fields, depth + 1)) return false;
        out.Assign(DataType::Class, std::move(c));
        return true;
      }
      default: break;
    }
    return Fail(DataError::BadType);
  }

  const uint8_t* begin_;
  const uint8_t* p_;
  const uint8_t* end_;
  const DataLimits& limits_;
  detail::DataArena* arena_;
  DataError error_ = DataError::None;
  size_t errorAt_ = 0;
};

// Decoded memory per wire byte of a typical reply, for the arena's first block, and a
// bound on that block, beyond which the arena grows as the message needs.
constexpr size_t kArenaPerWireByte = 10;
constexpr size_t kArenaFirstBlockMax = 64 << 10;

}  // namespace

DataError EncodeBinary(const DataObject& object, std::vector<uint8_t>& out, const DataLimits& limits) {
  const size_t start = out.size();
  BinaryWriter writer(out, limits);
  writer.RootCode();
  writer.Object(object, 0);
  writer.Finish();
  DataError error = writer.error();
  if (error == DataError::None && out.size() - start > limits.maxBytes) error = DataError::TooLarge;
  if (error != DataError::None) out.resize(start);
  return error;
}

DecodeResult DecodeBinary(std::span<const uint8_t> bytes, const DataLimits& limits) {
  if (bytes.size() > limits.maxBytes) {
    DecodeResult result;
    result.error = DataError::TooLarge;
    return result;
  }
  detail::DataArena* arena =
      detail::DataArena::Make(std::min(bytes.size() * kArenaPerWireByte, kArenaFirstBlockMax));
  // Closed on every way out, after a failed message's objects are gone or while a
  // decoded one's live on.
  struct Closer {
    detail::DataArena* arena;
    ~Closer() { arena->Close(); }
  } closer{arena};
  return BinaryReader(bytes, limits, arena).Root();
}

}  // namespace net
