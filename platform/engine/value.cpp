/*
 * Implements the parts of Value that are not templates (construction, access, text, equality) and
 * the table of lossless number conversions. ToString() picks the storage alternative from the type
 * code, so the two must agree or std::get throws. Signed integers and enums are held as int64_t
 * and unsigned integers as uint64_t, whatever their width. Floating-point text takes one path:
 * scientific digits come first, are split into sign, digits and exponent, and are then laid out
 * again.
 */
#include "platform/engine/value.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/engine/enum_info.h"
#include "util/string_util.h"

namespace engine {

namespace {

// One bit per type code, so a set of codes fits in one word. This holds only while the code values
// stay below 64.
constexpr uint64_t Bit(TypeCode c) { return uint64_t{1} << static_cast<unsigned>(c); }

constexpr uint64_t kDecimalUp = Bit(TypeCode::Decimal);
constexpr uint64_t kFloatUp = Bit(TypeCode::Single) | Bit(TypeCode::Double) | kDecimalUp;

// Lossless targets of each source code. 32-bit integers do not widen to Single and
// 64-bit ones not to Double: those lose digits.
constexpr uint64_t WideningTargets(TypeCode from) {
  // A Single has a 24-bit significand, so 8-bit and 16-bit integers fit, but Int32 16777217 (2^24
  // + 1) would turn into 16777216. No case lists Char, SByte or Byte as a target. Codes that reach
  // the default, Double and Decimal among them, widen to nothing.
  switch (from) {
    case TypeCode::Char:
      return Bit(TypeCode::UInt16) | Bit(TypeCode::Int32) | Bit(TypeCode::UInt32) |
             Bit(TypeCode::Int64) | Bit(TypeCode::UInt64) | kFloatUp;
    case TypeCode::SByte:
      return Bit(TypeCode::Int16) | Bit(TypeCode::Int32) | Bit(TypeCode::Int64) | kFloatUp;
    case TypeCode::Byte:
      return Bit(TypeCode::Int16) | Bit(TypeCode::UInt16) | Bit(TypeCode::Int32) |
             Bit(TypeCode::UInt32) | Bit(TypeCode::Int64) | Bit(TypeCode::UInt64) | kFloatUp;
    case TypeCode::Int16:
      return Bit(TypeCode::Int32) | Bit(TypeCode::Int64) | kFloatUp;
    case TypeCode::UInt16:
      return Bit(TypeCode::Int32) | Bit(TypeCode::UInt32) | Bit(TypeCode::Int64) |
             Bit(TypeCode::UInt64) | kFloatUp;
    case TypeCode::Int32:
      return Bit(TypeCode::Int64) | Bit(TypeCode::Double) | kDecimalUp;
    case TypeCode::UInt32:
      return Bit(TypeCode::Int64) | Bit(TypeCode::UInt64) | Bit(TypeCode::Double) | kDecimalUp;
    case TypeCode::Int64:
    case TypeCode::UInt64:
      return kDecimalUp;
    case TypeCode::Single:
      return Bit(TypeCode::Double);
    default:
      return 0;
  }
}

// Lays out significant digits `digits` with decimal exponent `exp` (value =
// 0.d1d2... * 10^(exp+1)) the way the general number format does: fixed notation
// unless the exponent is beyond the precision or below -5.
std::string GeneralLayout(bool negative, std::string_view digits, int exp, int precision) {
  std::string out;
  if (negative) out += '-';
  // `digits` must not be empty. digPos is the number of digits before the decimal point: 12.5
  // arrives as digits 125 with exp 1, so digPos is 2.
  int n = static_cast<int>(digits.size());
  int digPos = exp + 1;
  // The lower limit keeps 0.0001 (exp -4, digPos -3) in fixed notation and turns 0.00001 into
  // 1E-05. Taking the larger of n and precision keeps a number fixed while its own digits reach up
  // to the point, even when there are more of them than the precision.
  if (digPos > std::max(n, precision) || digPos < -3) {
    out += digits[0];
    if (n > 1) {
      out += '.';
      out.append(digits.substr(1));
    }
    out += exp < 0 ? "E-" : "E+";
    int e = std::abs(exp);
    if (e < 10) out += '0';
    out += std::to_string(e);
  } else if (digPos <= 0) {
    // Digits 125 with exp -2 give digPos -1: one zero after the point, then the digits, so 0.0125.
    out += "0.";
    out.append(static_cast<size_t>(-digPos), '0');
    out.append(digits);
  } else if (digPos >= n) {
    // Digits 125 with exp 3 give digPos 4, so one zero is appended: 1250.
    out.append(digits);
    out.append(static_cast<size_t>(digPos - n), '0');
  } else {
    out.append(digits.substr(0, static_cast<size_t>(digPos)));
    out += '.';
    out.append(digits.substr(static_cast<size_t>(digPos)));
  }
  return out;
}

// Splits scientific text "-d.ddde+XX" into sign, digits without trailing zeros, exponent.
void SplitScientific(std::string_view sci, bool& negative, std::string& digits, int& exp) {
  // For -1.250e+03 the results are true, 125 and 3. At least one digit is kept when trailing zeros
  // go, so a zero comes out as the single digit 0, which FormatFloating tests for.
  negative = !sci.empty() && sci[0] == '-';
  if (negative) sci.remove_prefix(1);
  size_t e = sci.find_first_of("eE");
  std::string_view mant = sci.substr(0, e);
  digits.clear();
  for (char ch : mant) {
    if (ch != '.') digits += ch;
  }
  exp = 0;
  if (e != std::string_view::npos) {
    std::string_view es = sci.substr(e + 1);
    // std::from_chars accepts a leading minus but not a plus.
    if (!es.empty() && es[0] == '+') es.remove_prefix(1);
    std::from_chars(es.data(), es.data() + es.size(), exp);
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

// Without a precision argument std::to_chars writes the shortest text that reads back as the same
// F, so 0.1f gives 0.1; converting it to double first would bring out extra digits. `precision`
// never rounds, it only moves the switch to E notation: with 15, 1e14 prints as 100000000000000
// and 1e15 as 1E+15.
template <class F>
std::string FormatFloating(F v, int precision) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  bool negative;
  std::string digits;
  int exp;
  SplitScientific(std::string_view(buf, static_cast<size_t>(r.ptr - buf)), negative, digits, exp);
  if (digits == "0") return negative ? "-0" : "0";
  return GeneralLayout(negative, digits, exp, precision);
}

// Shortest digits that read back as the same long double, always in fixed notation.
std::string FormatDecimal(long double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  // Matches negative zero too, which therefore prints without a sign, unlike in FormatFloating.
  if (v == 0) return "0";
  char buf[96];
  // Tries 1 to 21 significant digits and stops at the first text that reads back equal; 21 are
  // enough for a 64-bit significand. If none matched, the longest text would stay in the buffer.
  for (int p = 0; p < 21; ++p) {
    std::snprintf(buf, sizeof buf, "%.*Le", p, v);
    if (std::strtold(buf, nullptr) == v) break;
  }
  bool negative;
  std::string digits;
  int exp;
  SplitScientific(buf, negative, digits, exp);
  // The precision is larger than any long double exponent, so big values get all their zeros
  // instead of an E+ form.
  return GeneralLayout(negative, digits, exp, 1 << 20);
}

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  // Moves day 0 to 0000-03-01. With years starting in March the leap day comes last, so month
  // lengths follow one formula. Day 0 of the input becomes 719468: era 4, year 369 of the era, day
  // 306 of that year, which ends up as 1970-01-01.
  z += 719468;
  // An era is 400 years or 146097 days. The adjustment makes the division round down for negative
  // z, so doe stays within 0 to 146096.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // mp counts months from March (0) to February (11).
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the March-based year that began in the previous calendar year.
  if (m <= 2) ++y;
}

// The invariant form "MM/dd/yyyy HH:mm:ss".
std::string FormatDateTime(DateTime t) {
  constexpr int64_t kTicksPerDay = 864'000'000'000;
  constexpr int64_t kDaysTo1970 = 719'162;
  int64_t days = t.ticks / kTicksPerDay;
  int64_t rest = t.ticks % kTicksPerDay;
  // Division truncates toward zero, so a negative count needs its remainder moved into the day
  // before: -1 tick becomes day -1 with 863999999999 ticks, printed as 12/31/0000 23:59:59.
  if (rest < 0) {
    rest += kTicksPerDay;
    --days;
  }
  int64_t y;
  unsigned m, d;
  CivilFromDays(days - kDaysTo1970, y, m, d);
  // Fractions of a second are cut off, not rounded.
  int64_t secs = rest / 10'000'000;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02u/%02u/%04lld %02lld:%02lld:%02lld", m, d,
                static_cast<long long>(y), static_cast<long long>(secs / 3600),
                static_cast<long long>(secs / 60 % 60), static_cast<long long>(secs % 60));
  return buf;
}

template <class T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace

// Bool is the one code whose text, "Boolean", differs from its enumerator. These strings also end
// up in TypeRef::Name().
std::string_view ToString(TypeCode code) {
  switch (code) {
    case TypeCode::None: return "None";
    case TypeCode::Bool: return "Boolean";
    case TypeCode::Char: return "Char";
    case TypeCode::SByte: return "SByte";
    case TypeCode::Byte: return "Byte";
    case TypeCode::Int16: return "Int16";
    case TypeCode::UInt16: return "UInt16";
    case TypeCode::Int32: return "Int32";
    case TypeCode::UInt32: return "UInt32";
    case TypeCode::Int64: return "Int64";
    case TypeCode::UInt64: return "UInt64";
    case TypeCode::Single: return "Single";
    case TypeCode::Double: return "Double";
    case TypeCode::Decimal: return "Decimal";
    case TypeCode::DateTime: return "DateTime";
    case TypeCode::String: return "String";
    case TypeCode::Enum: return "Enum";
    case TypeCode::Object: return "Object";
    case TypeCode::Vector2: return "Vector2";
    case TypeCode::Vector3: return "Vector3";
    case TypeCode::Vector4: return "Vector4";
    case TypeCode::Quaternion: return "Quaternion";
    case TypeCode::Color: return "Color";
    case TypeCode::Color32: return "Color32";
    case TypeCode::Rect: return "Rect";
    case TypeCode::Bounds: return "Bounds";
    case TypeCode::List: return "List";
    case TypeCode::Struct: return "Struct";
    case TypeCode::Pointer: return "Pointer";
    case TypeCode::Any: return "Any";
  }
  return "?";
}

// Relies on the enumerators SByte to UInt64 being contiguous; a code inserted between them would
// count as an integer. Char is left out although it widens like UInt16.
bool IsInteger(TypeCode code) { return code >= TypeCode::SByte && code <= TypeCode::UInt64; }

bool IsSignedInteger(TypeCode code) {
  return code == TypeCode::SByte || code == TypeCode::Int16 || code == TypeCode::Int32 ||
         code == TypeCode::Int64;
}

int IntegerWidth(TypeCode code) {
  switch (code) {
    case TypeCode::SByte:
    case TypeCode::Byte: return 8;
    case TypeCode::Int16:
    case TypeCode::UInt16: return 16;
    case TypeCode::Int32:
    case TypeCode::UInt32: return 32;
    default: return 64;
  }
}

bool IsNumeric(TypeCode code) {
  return code == TypeCode::Char || (code >= TypeCode::SByte && code <= TypeCode::Decimal);
}

bool WidensTo(TypeCode from, TypeCode to) {
  // Equal codes give false, so callers such as FitOf and NumericFrom test for the same code
  // separately.
  return from != to && (WideningTargets(from) & Bit(to)) != 0;
}

Value::Value(const char* text) {
  // A null pointer leaves the value as None instead of making a text.
  if (text) {
    code_ = TypeCode::String;
    s_ = std::string(text);
  }
}
Value::Value(std::string_view text) : code_(TypeCode::String), s_(std::string(text)) {}
Value::Value(const std::string& text) : code_(TypeCode::String), s_(text) {}
Value::Value(std::string&& text) : code_(TypeCode::String), s_(std::move(text)) {}

Value Value::Enum(const EnumInfo& info, int64_t raw) {
  // Only the address of `info` is stored, so it must outlive the value and its copies.
  return Value(TypeCode::Enum, raw, &info);
}

Value Value::List(std::vector<Value> items) {
  return Value(TypeCode::List, ListPtr(std::make_shared<const std::vector<Value>>(std::move(items))));
}

TypeCode Value::PrimitiveCode() const {
  if (code_ == TypeCode::Enum) return static_cast<const EnumInfo*>(meta_)->Underlying();
  return code_;
}

const std::vector<Value>* Value::Items() const {
  auto* p = std::get_if<ListPtr>(&s_);
  return p ? p->get() : nullptr;
}

std::optional<int64_t> Value::IntegerBits() const {
  if (auto* p = std::get_if<int64_t>(&s_)) return *p;
  // Values above the int64_t range keep their bits and turn negative: UInt64 18446744073709551615
  // comes back as -1. Check code() before treating the result as a signed number.
  if (auto* p = std::get_if<uint64_t>(&s_)) return static_cast<int64_t>(*p);
  if (auto* p = std::get_if<char16_t>(&s_)) return static_cast<int64_t>(*p);
  return std::nullopt;
}

Object* Value::object() const {
  auto* p = std::get_if<Ref<Object>>(&s_);
  return p ? p->Raw() : nullptr;
}

std::string Value::ToString() const {
  switch (code_) {
    case TypeCode::None:
    case TypeCode::Any:
      return {};
    case TypeCode::Bool:
      return std::get<bool>(s_) ? "True" : "False";
    case TypeCode::Char: {
      uint32_t cp = std::get<char16_t>(s_);
      if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;  // a lone half of a pair
      std::string out;
      zorv::util::AppendUtf8(out, cp);
      return out;
    }
    case TypeCode::SByte:
    case TypeCode::Int16:
    case TypeCode::Int32:
    case TypeCode::Int64:
      return std::to_string(std::get<int64_t>(s_));
    case TypeCode::Byte:
    case TypeCode::UInt16:
    case TypeCode::UInt32:
    case TypeCode::UInt64:
      return std::to_string(std::get<uint64_t>(s_));
    case TypeCode::Single:
      return FormatFloating(std::get<float>(s_), 7);
    case TypeCode::Double:
      return FormatFloating(std::get<double>(s_), 15);
    case TypeCode::Decimal:
      return FormatDecimal(std::get<engine::Decimal>(s_).value);
    case TypeCode::DateTime:
      return FormatDateTime(std::get<engine::DateTime>(s_));
    case TypeCode::String:
      return std::get<std::string>(s_);
    case TypeCode::Enum:
      return static_cast<const EnumInfo*>(meta_)->ToString(std::get<int64_t>(s_));
    case TypeCode::Object: {
      const Ref<Object>& r = std::get<Ref<Object>>(s_);
      // The reference may outlive its object, so Live() has to be checked before the call through
      // it.
      return r.Live() ? r->ToString() : std::string("null");
    }
    case TypeCode::Vector2: return std::get<Vector2>(s_).ToString();
    case TypeCode::Vector3: return std::get<Vector3>(s_).ToString();
    case TypeCode::Vector4: return std::get<Vector4>(s_).ToString();
    case TypeCode::Quaternion: return std::get<Quaternion>(s_).ToString();
    case TypeCode::Color: return std::get<Color>(s_).ToString();
    case TypeCode::Color32: return std::get<Color32>(s_).ToString();
    case TypeCode::Rect: return std::get<Rect>(s_).ToString();
    case TypeCode::Bounds: return std::get<Bounds>(s_).ToString();
    case TypeCode::List: {
      std::string out = "[";
      const auto& items = *std::get<ListPtr>(s_);
      for (size_t i = 0; i < items.size(); ++i) {
        // Elements are neither quoted nor marked when absent: 1, None, 2 gives "[1, , 2]".
        if (i) out += ", ";
        out += items[i].ToString();
      }
      out += ']';
      return out;
    }
    case TypeCode::Struct:
      return std::string(static_cast<const Type*>(meta_)->FullName());
    case TypeCode::Pointer:
      return std::string(static_cast<const PointerTag*>(meta_)->name);
  }
  return {};
}

bool operator==(const Value& a, const Value& b) {
  // Comparing meta_ keeps equal integers of two enum types apart. Equal codes also mean equal
  // storage alternatives, which the std::get below depends on. No widening takes place: Int32 1
  // and Int64 1 are unequal.
  if (a.code_ != b.code_ || a.meta_ != b.meta_) return false;
  return std::visit(
      [&](const auto& x) -> bool {
        using S = std::decay_t<decltype(x)>;
        const S& y = std::get<S>(b.s_);
        if constexpr (std::is_same_v<S, Ref<Object>>) {
          return x.Raw() == y.Raw();
        } else if constexpr (std::is_same_v<S, Value::ListPtr>) {
          // Copies of a Value share one list, so the pointer test settles those without walking
          // the elements.
          return x == y || *x == *y;
        } else if constexpr (std::is_same_v<S, Value::BoxPtr>) {
          return x == y;
        } else if constexpr (std::is_same_v<S, Vector2> || std::is_same_v<S, Vector3> ||
                             std::is_same_v<S, Vector4> || std::is_same_v<S, Quaternion> ||
                             std::is_same_v<S, Color> || std::is_same_v<S, Color32> ||
                             std::is_same_v<S, Rect> || std::is_same_v<S, Bounds>) {
          return SameBits(x, y);  // exact, not the approximate operator== of math values
        } else {
          return x == y;
        }
      },
      a.s_);
}

}  // namespace engine
