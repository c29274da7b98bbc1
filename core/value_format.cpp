/*
 * Turns a numeric engine value and a short format text into display text. FormatNumber is the
 * entry: it sorts out the kind of value, has ParseSpec read the format, then sends integers to
 * FormatInteger and finite floating values through ExactDigits. Both routes meet in FormatDigits,
 * which works on a Digits record, so rounding is done in decimal and not in binary. Fixed,
 * Scientific and General take their Digits by value because RoundTo changes them in place.
 */
#include "core/value_format.h"

#include <cmath>
#include <cstdint>

#include <fmt/format.h>

namespace orlith::detail {

namespace {

using engine::TypeCode;

// The parsed form of a format text: "n0" becomes letter 'N', lower true, precision 0.
struct Spec {
  char letter = 0;  // upper case
  bool lower = false;
  int precision = -1;  // -1: the letter's default
};

std::optional<Spec> ParseSpec(std::string_view format) {
  // One letter and at most two digits, so precision stays within 0 to 99 and cannot overflow.
  if (format.empty() || format.size() > 3) return std::nullopt;
  char c = format[0];
  Spec spec;
  if (c >= 'a' && c <= 'z') {
    spec.lower = true;
    c = static_cast<char>(c - 'a' + 'A');
  }
  if (c < 'A' || c > 'Z') return std::nullopt;
  spec.letter = c;
  if (format.size() > 1) {
    int p = 0;
    for (char d : format.substr(1)) {
      if (d < '0' || d > '9') return std::nullopt;
      p = p * 10 + (d - '0');
    }
    spec.precision = p;
  }
  return spec;
}

// A number as its exact decimal digits: value = 0.d1d2d3... * 10^exp. No leading or
// trailing zeros; no digits for zero. Rounding works on these digits, halves away
// from zero, as the platform's number formatting does.
struct Digits {
  bool negative = false;
  std::string digits;
  int exp = 0;
};

// The exponent is the distance from the first nonzero digit to the point. "123.4500" gives digits
// "12345" and exp 3; "0.05" loses its point to become "005", giving digits "5" and exp 1 - 2 = -1.
Digits FromText(bool negative, std::string text) {  // "123.4500" or "123"
  Digits d;
  d.negative = negative;
  size_t point = text.find('.');
  if (point == std::string::npos) point = text.size();
  else text.erase(point, 1);
  size_t lead = text.find_first_not_of('0');
  // Zero in any spelling leaves digits empty and exp 0, which the formatters test for.
  if (lead == std::string::npos) return d;
  size_t trail = text.find_last_not_of('0');
  d.digits = text.substr(lead, trail - lead + 1);
  d.exp = static_cast<int>(point) - static_cast<int>(lead);
  return d;
}

Digits ExactDigits(long double x) {
  // 1100 places hold every double's binary fraction exactly.
  return FromText(std::signbit(x), fmt::format("{:.1100f}", std::fabs(x)));
}

// Keeps `count` significant digits.
void RoundTo(Digits& d, int count) {
  if (static_cast<int>(d.digits.size()) <= count) return;
  // Fixed passes a negative count when the value is under a tenth of the last place shown, so it
  // rounds to zero. This must come before count is used as an index.
  if (count < 0) {
    d.digits.clear();
    return;
  }
  bool up = d.digits[count] >= '5';
  d.digits.resize(count);
  if (up) {
    // Carries leftwards through nines. If the carry runs off the front, a new leading 1 moves the
    // point: 9.99 to one place keeps "99", becomes "100" with exp 2, and prints as "10.0". Count 0
    // works the same way, so 0.5 to no places gives "1".
    int i = count - 1;
    while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
    if (i >= 0) {
      ++d.digits[i];
    } else {
      d.digits.insert(0, 1, '1');
      ++d.exp;
    }
  }
  // Rounding can leave zeros at the end; dropping them restores the form Digits promises, which
  // General relies on when it prints the digits without padding.
  size_t trail = d.digits.find_last_not_of('0');
  d.digits.resize(trail == std::string::npos ? 0 : trail + 1);
  if (d.digits.empty()) d.exp = 0;
}

// Positions outside the stored digits read as '0', which supplies both the zeros after the point
// and the padding at the end.
char DigitAt(const Digits& d, int i) {
  return i >= 0 && i < static_cast<int>(d.digits.size()) ? d.digits[i] : '0';
}

std::string Fixed(Digits d, int places, bool group) {
  RoundTo(d, d.exp + places);
  std::string whole;
  for (int i = 0; i < d.exp; ++i) whole += DigitAt(d, i);
  if (whole.empty()) whole = "0";
  if (group) {
    // Inserts from the right so that positions further left stay valid: "1234567", "1234,567",
    // "1,234,567". The sign is added afterwards and so is not counted as a digit.
    for (size_t at = whole.size(); at > 3; at -= 3) whole.insert(at - 3, 1, ',');
  }
  std::string out = d.negative ? "-" + whole : whole;
  if (places > 0) {
    out += '.';
    for (int i = 0; i < places; ++i) out += DigitAt(d, d.exp + i);
  }
  return out;
}

std::string Exponent(int e, int minDigits, char letter) {
  std::string digits = std::to_string(e < 0 ? -e : e);
  if (static_cast<int>(digits.size()) < minDigits) digits.insert(0, minDigits - digits.size(), '0');
  return std::string(1, letter) + (e < 0 ? "-" : "+") + digits;
}

std::string Scientific(Digits d, int places, char letter) {
  RoundTo(d, places + 1);
  // Digits puts the point before the first digit, scientific form after it, hence one less. 1234.5
  // with "E2" has exp 4 and gives "1.23E+003".
  int e = d.digits.empty() ? 0 : d.exp - 1;
  std::string out = d.negative ? "-" : "";
  out += DigitAt(d, 0);
  if (places > 0) {
    out += '.';
    for (int i = 1; i <= places; ++i) out += DigitAt(d, i);
  }
  return out + Exponent(e, 3, letter);
}

std::string General(Digits d, int precision, char letter) {
  RoundTo(d, precision);
  // Zero prints without a sign here, whereas Fixed and Scientific keep it.
  std::string out = d.negative && !d.digits.empty() ? "-" : "";
  int e = d.digits.empty() ? 0 : d.exp - 1;
  int n = static_cast<int>(d.digits.size());
  // Plain notation while the exponent fits the precision, otherwise scientific: 1200 with "G5"
  // gives "1200", 12345 with "G3" gives "1.23E+04".
  if (e > -5 && e < precision) {
    if (d.exp <= 0) {
      out += "0";
      if (n > 0) out += "." + std::string(-d.exp, '0') + d.digits;
    } else {
      for (int i = 0; i < d.exp; ++i) out += DigitAt(d, i);
      if (n > d.exp) out += "." + d.digits.substr(d.exp);
    }
    return out;
  }
  out += DigitAt(d, 0);
  if (n > 1) out += "." + d.digits.substr(1);
  return out + Exponent(e, 2, letter);
}

std::optional<std::string> FormatDigits(Digits d, const Spec& spec) {
  switch (spec.letter) {
    case 'F':
    case 'N':
    case 'E':
    case 'P':
    case 'G':
      break;
    default:
      return std::nullopt;  // D and X take integers only
  }
  char e = spec.lower ? 'e' : 'E';
  switch (spec.letter) {
    case 'F': return Fixed(d, spec.precision < 0 ? 2 : spec.precision, false);
    case 'N': return Fixed(d, spec.precision < 0 ? 2 : spec.precision, true);
    case 'P':
      // Zero must keep exp 0, or Fixed would write "00" before the point.
      if (!d.digits.empty()) d.exp += 2;  // times 100, exactly
      return Fixed(d, spec.precision < 0 ? 2 : spec.precision, true) + " %";
    case 'E': return Scientific(d, spec.precision < 0 ? 6 : spec.precision, e);
    default: return General(d, spec.precision, e);
  }
}

std::string PadLeft(std::string text, int width) {
  if (width > 0 && text.size() < static_cast<size_t>(width)) text.insert(0, width - text.size(), '0');
  return text;
}

std::optional<std::string> FormatInteger(const engine::Value& value, const Spec& spec) {
  TypeCode code = value.code();
  int64_t bits = *value.IntegerBits();
  bool negative = engine::IsSignedInteger(code) && bits < 0;
  // Negating in unsigned arithmetic also holds for the smallest 64-bit integer, whose magnitude
  // has no signed form.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(bits) : static_cast<uint64_t>(bits);
  switch (spec.letter) {
    case 'D':
      // The sign goes on after padding and is not counted in the width: -5 with "D3" gives "-005".
      return (negative ? "-" : "") + PadLeft(std::to_string(magnitude), spec.precision);
    case 'X': {
      int width = engine::IntegerWidth(code);
      uint64_t u = static_cast<uint64_t>(bits);
      // Cuts the sign extension back to the type's own width, so an 8-bit -1 gives "FF". A shift
      // by 64 would be undefined, hence the test.
      if (width < 64) u &= (uint64_t{1} << width) - 1;
      return PadLeft(spec.lower ? fmt::format("{:x}", u) : fmt::format("{:X}", u), spec.precision);
    }
    case 'G':
      if (spec.precision <= 0) return (negative ? "-" : "") + std::to_string(magnitude);
      [[fallthrough]];
    default:
      return FormatDigits(FromText(negative, std::to_string(magnitude)), spec);
  }
}

}  // namespace

std::optional<std::string> FormatNumber(const engine::Value& value, std::string_view format) {
  TypeCode code = value.code();
  bool integer = engine::IsInteger(code);
  bool floating = code == TypeCode::Single || code == TypeCode::Double || code == TypeCode::Decimal;
  if (!integer && !floating) return std::nullopt;
  // Comes after the kind check, so a value that is not a number gives nullopt even with an empty
  // format.
  if (format.empty()) return value.ToString();
  auto spec = ParseSpec(format);
  if (!spec) return std::nullopt;
  if (spec->letter == 'R') return value.ToString();
  if (integer) return FormatInteger(value, *spec);
  long double x = 0;
  if (code == TypeCode::Single) x = *value.To<float>();
  else if (code == TypeCode::Double) x = *value.To<double>();
  else x = value.To<engine::Decimal>()->value;
  if (spec->letter == 'G' && spec->precision <= 0) return value.ToString();
  // Has to precede ExactDigits, which would take the letters of "inf" or "nan" for digits.
  if (!std::isfinite(x)) {
    // Every number format shows these by name.
    if (std::string_view("FNEPG").find(spec->letter) == std::string_view::npos) return std::nullopt;
    return std::string(std::isnan(x) ? "NaN" : x > 0 ? "Infinity" : "-Infinity");
  }
  return FormatDigits(ExactDigits(x), *spec);
}

}  // namespace orlith::detail
