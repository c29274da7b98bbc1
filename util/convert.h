// util/convert.h
#pragma once
// Scalar conversions: the classifier that decides what an unquoted JSON text is,
// hexadecimal output of bytes and input of a 32-bit integer, and array joining.
// Stateless; callable from any thread.

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::util {

// Kinds of a scalar. `Unkown` (sic: the stored name) means not classified yet;
// `Object` is never produced by the classifier.
enum class KValueType : int32_t {
  Unkown = 0,
  Invalid = 1,
  Null = 2,
  Object = 3,
  String = 4,
  Bool = 5,
  Long = 6,
  ULong = 7,
  Double = 8,
};

// Eight bytes in which every scalar view overlays the others from the first byte.
// The views are read through memcpy, so reading one that was not written is defined.
class UnionValue {
 public:
  UnionValue() = default;

  bool boolValue() const { return Read<uint8_t>() != 0; }
  uint8_t byteValue() const { return Read<uint8_t>(); }
  int8_t sbyteValue() const { return Read<int8_t>(); }
  int16_t shortValue() const { return Read<int16_t>(); }
  uint16_t ushortValue() const { return Read<uint16_t>(); }
  int32_t intValue() const { return Read<int32_t>(); }
  uint32_t uintValue() const { return Read<uint32_t>(); }
  int64_t longValue() const { return Read<int64_t>(); }
  uint64_t ulongValue() const { return Read<uint64_t>(); }
  float floatValue() const { return Read<float>(); }
  double doubleValue() const { return Read<double>(); }

  void set_boolValue(bool v) { Write<uint8_t>(v ? 1 : 0); }
  void set_longValue(int64_t v) { Write(v); }
  void set_ulongValue(uint64_t v) { Write(v); }
  void set_doubleValue(double v) { Write(v); }
  void Clear() { bits_ = 0; }

 private:
  template <class T>
  T Read() const {
    T v;
    std::memcpy(&v, &bits_, sizeof v);
    return v;
  }
  template <class T>
  void Write(T v) {
    std::memcpy(&bits_, &v, sizeof v);
  }
  uint64_t bits_ = 0;
};
static_assert(sizeof(UnionValue) == 8);

struct KConvert {
  // Clears `value`, classifies `text` and stores what it holds; empty text is Invalid.
  // A double is the one nearest to the text's number (ties to even).
  static KValueType ParseUnionValue(std::string_view text, UnionValue& value);

  // Two hex digits per byte. Throws for a range beyond the bytes ("offset", "count").
  static std::string BytesToHex(std::span<const uint8_t> bytes, int32_t offset, int32_t count,
                                bool upper);
  static std::string BytesToHex(std::span<const uint8_t> bytes, bool upper);

  // Up to 8 hex digits (optional 0x/0X) as a two's-complement 32-bit value; 0 for
  // anything that cannot be read so.
  static int32_t Base16ToInt32(std::string_view text);

  // The elements of every present inner array, in order.
  template <class T>
  static std::vector<T> PieceArray(std::span<const std::optional<std::vector<T>>> arrays) {
    size_t total = 0;
    for (const auto& a : arrays) total += a ? a->size() : 0;
    std::vector<T> out;
    out.reserve(total);
    for (const auto& a : arrays) {
      if (a) out.insert(out.end(), a->begin(), a->end());
    }
    return out;
  }

  static constexpr char HEX_UPPER[] = "0123456789ABCDEF";
  static constexpr char HEX_LOWER[] = "0123456789abcdef";
};

}  // namespace zorv::util
