#include "util/convert.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "util/errors.h"

namespace zorv::util {
namespace {

constexpr uint64_t kMantissaLimit = 1844674407370955161ULL;  // UINT64_MAX / 10
constexpr int kMaxExponent = 308;

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool EqualsIgnoreCase(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (Lower(text[i]) != word[i]) return false;
  }
  return true;
}

// m × 10^e correctly rounded (the text's digits are exactly m and e, since the
// digits dropped from m are zeros); nullopt when it is too large for a double.
std::optional<double> Scaled(uint64_t m, int e) {
  char text[48];
  char* end = std::to_chars(text, text + sizeof text, m).ptr;
  *end++ = 'e';
  end = std::to_chars(end, text + sizeof text, e).ptr;
  double x = 0;
  const auto [at, ec] = std::from_chars(text, end, x);
  if (ec != std::errc() || at != end || std::isinf(x)) return std::nullopt;
  return x;
}

KValueType ParseHex(std::string_view t, UnionValue& value) {
  if (t.size() < 3) return KValueType::Invalid;
  uint64_t v = 0;
  for (size_t i = 2; i < t.size(); ++i) {
    const int d = HexDigit(t[i]);
    if (d < 0 || (v >> 60) != 0) return KValueType::Invalid;
    v = (v << 4) | static_cast<uint64_t>(d);
  }
  if (v >> 63) {
    value.set_ulongValue(v);
    return KValueType::ULong;
  }
  value.set_longValue(static_cast<int64_t>(v));
  return KValueType::Long;
}

KValueType ParseDecimal(std::string_view t, UnionValue& value) {
  size_t i = 0;
  const size_t n = t.size();
  bool minus = false;
  if (t[0] == '+' || t[0] == '-') {
    minus = t[0] == '-';
    ++i;
  }
  if (i >= n) return KValueType::Invalid;
  if (!IsDigit(t[i]) && !(t[i] == '.' && i + 1 < n && IsDigit(t[i + 1]))) return KValueType::Invalid;

  uint64_t m = 0;
  int exponent = 0;
  int dropped = 0;
  bool dot = false;
  bool isDouble = false;
  for (; i < n; ++i) {
    const char c = t[i];
    if (IsDigit(c)) {
      const auto d = static_cast<uint64_t>(c - '0');
      if (m < kMantissaLimit || (m == kMantissaLimit && d <= 5)) {
        m = m * 10 + d;
        if (dot) --exponent;
      } else {
        if (d != 0) return KValueType::Invalid;
        ++dropped;
        if (!dot) ++exponent;
        if (dropped + exponent >= kMaxExponent + 1) return KValueType::Invalid;
      }
    } else if (c == '.') {
      if (dot) return KValueType::Invalid;
      dot = true;
      isDouble = true;
    } else {
      break;
    }
  }
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    isDouble = true;
    ++i;
    if (i < n) {
      bool expMinus = false;
      if (t[i] == '+' || t[i] == '-') {
        expMinus = t[i] == '-';
        ++i;
      }
      if (i >= n || !IsDigit(t[i])) return KValueType::Invalid;
      int e = 0;
      for (; i < n && IsDigit(t[i]); ++i) {
        e = e * 10 + (t[i] - '0');
        if (e > kMaxExponent) return KValueType::Invalid;
      }
      exponent += expMinus ? -e : e;
    }
  }
  if (i < n) {
    const char c = t[i];
    if (i + 1 != n || (c != 'D' && c != 'd' && c != 'F' && c != 'f')) return KValueType::Invalid;
    isDouble = true;
  }

  if (!isDouble && exponent == 0) {
    if (!minus || m == 0) {
      if (m <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        value.set_longValue(static_cast<int64_t>(m));
        return KValueType::Long;
      }
      value.set_ulongValue(m);
      return KValueType::ULong;
    }
    if (m <= (1ULL << 63)) {
      value.set_longValue(static_cast<int64_t>(0 - m));
      return KValueType::Long;
    }
    return KValueType::Invalid;
  }

  if (exponent < -kMaxExponent || exponent > kMaxExponent) return KValueType::Invalid;
  double x = static_cast<double>(m);
  if (m != 0 && exponent != 0) {
    const std::optional<double> scaled = Scaled(m, exponent);
    if (!scaled) return KValueType::Invalid;
    x = *scaled;
  }
  value.set_doubleValue(minus ? -x : x);
  return KValueType::Double;
}

}  // namespace

KValueType KConvert::ParseUnionValue(std::string_view text, UnionValue& value) {
  value.Clear();
  size_t a = 0;
  size_t z = text.size();
  while (a < z && IsBlank(text[a])) ++a;
  while (z > a && IsBlank(text[z - 1])) --z;
  if (a == z) return KValueType::Invalid;
  const std::string_view t = text.substr(a, z - a);

  const char first = Lower(t[0]);
  if (first == 't' || first == 'f' || first == 'y' || first == 'n') {
    if (EqualsIgnoreCase(t, "true") || EqualsIgnoreCase(t, "yes")) {
      value.set_boolValue(true);
      return KValueType::Bool;
    }
    if (EqualsIgnoreCase(t, "false") || EqualsIgnoreCase(t, "no")) {
      value.set_boolValue(false);
      return KValueType::Bool;
    }
    if (EqualsIgnoreCase(t, "null") || EqualsIgnoreCase(t, "nil")) return KValueType::Null;
    if (EqualsIgnoreCase(t, "nan")) {
      value.set_doubleValue(std::numeric_limits<double>::quiet_NaN());
      return KValueType::Double;
    }
    return KValueType::Invalid;
  }

  size_t letter = (t[0] == '+' || t[0] == '-') ? 1 : 0;
  if (letter < t.size() && Lower(t[letter]) == 'i') {
    if (t.size() - letter < 8 || !EqualsIgnoreCase(t.substr(letter, 8), "infinity")) {
      return KValueType::Unkown;
    }
    value.set_doubleValue(t[0] == '-' ? -std::numeric_limits<double>::infinity()
                                      : std::numeric_limits<double>::infinity());
    return KValueType::Double;
  }

  if (t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) return ParseHex(t, value);
  return ParseDecimal(t, value);
}

std::string KConvert::BytesToHex(std::span<const uint8_t> bytes, int32_t offset, int32_t count,
                                 bool upper) {
  if (offset < 0) throw ArgumentOutOfRangeError("offset");
  if (count == 0) return {};
  if (count < 0 || static_cast<int64_t>(offset) + count > static_cast<int64_t>(bytes.size())) {
    throw ArgumentOutOfRangeError("count");
  }
  const char* digits = upper ? HEX_UPPER : HEX_LOWER;
  std::string out(static_cast<size_t>(count) * 2, '\0');
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t b = bytes[static_cast<size_t>(offset + i)];
    out[2 * static_cast<size_t>(i)] = digits[b >> 4];
    out[2 * static_cast<size_t>(i) + 1] = digits[b & 15];
  }
  return out;
}

std::string KConvert::BytesToHex(std::span<const uint8_t> bytes, bool upper) {
  return BytesToHex(bytes, 0, static_cast<int32_t>(bytes.size()), upper);
}

int32_t KConvert::Base16ToInt32(std::string_view text) {
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  if (text.empty() || text.size() > 8) return 0;
  uint32_t v = 0;
  for (char c : text) {
    const int d = HexDigit(c);
    if (d < 0) return 0;
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  return static_cast<int32_t>(v);
}

}  // namespace zorv::util
