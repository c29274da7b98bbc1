/*
 * Converts loosely typed engine values to C++ scalars and gives the text helpers that build,
 * count, split and compare strings. The Cast template in the header hands each value to a detail
 * function, which tries the value's kinds in turn (boolean, whole number, floating number, text)
 * and returns nullopt when none fits, so that the template can fall back on the caller's default.
 * Whole numbers travel as long double between the readers here and the range checks of their
 * callers. The text helpers work on UTF-8 bytes where only ASCII marks or whole substrings matter,
 * and go through UTF-16 where single characters are counted or compared.
 */
#include "core/system_extend.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "core/utf16.h"
#include "core/value_format.h"
#include "platform/engine/font.h"
#include "util/string_util.h"

namespace orlith {

namespace {

using engine::TypeCode;
using engine::Value;

// Space and the ASCII controls from tab to carriage return. It ignores the locale, and Unicode
// spaces do not count.
bool IsNumberSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The result is a view into the caller's text and lives no longer than that text.
std::string_view TrimNumberSpace(std::string_view text) {
  while (!text.empty() && IsNumberSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsNumberSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Sign and ASCII digits, nothing else, as a whole number that fits 64 bits.
std::optional<long double> ParseWhole(std::string_view text) {
  text = TrimNumberSpace(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // The emptiness test refuses a lone sign. The digit test refuses a second sign, as in "+-5", and
  // inner spaces, as in "- 5".
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  // A magnitude above 2^64-1 makes from_chars report an error, so the text gives none instead of a
  // wrapped number. Narrower limits are left to the callers.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  long double v = static_cast<long double>(magnitude);  // exact: 64-bit mantissa
  return negative ? -v : v;
}

using zorv::util::EqualsIgnoreCase;

bool IsUnsignedCode(TypeCode code) {
  return code == TypeCode::Byte || code == TypeCode::UInt16 || code == TypeCode::UInt32 ||
         code == TypeCode::UInt64 || code == TypeCode::Char;
}

// Integers, chars and enums as an exact long double.
std::optional<long double> IntegerOf(const Value& value) {
  auto bits = value.IntegerBits();
  if (!bits) return std::nullopt;
  // Read as unsigned for these kinds, so a UInt64 with its top bit set stays a large positive
  // number instead of turning negative.
  if (IsUnsignedCode(value.PrimitiveCode())) return static_cast<long double>(static_cast<uint64_t>(*bits));
  return static_cast<long double>(*bits);
}

std::optional<long double> FloatingOf(const Value& value) {
  switch (value.code()) {
    case TypeCode::Single: return *value.To<float>();
    case TypeCode::Double: return *value.To<double>();
    case TypeCode::Decimal: return value.To<engine::Decimal>()->value;
    default: return std::nullopt;
  }
}

// Expects a unit that stands for a character alone; GetSplitString turns surrogates away before
// calling.
void AppendCodeUnit(std::string& out, char16_t c) {
  char16_t unit[1] = {c};
  out += detail::Utf16ToUtf8(std::u16string_view(unit, 1));
}

// Walks from separator to separator without building a list. For "a,b,c" and position 1, field 0
// ends at index 1, start moves to 2, and the next separator at 3 yields "b". A trailing separator
// leaves an empty last field, which is returned as empty, not as def. The separator must not be
// empty: it would match at start each time without moving on.
std::string SplitField(std::string_view text, std::string_view separator, int32_t position,
                       std::string_view def) {
  size_t start = 0;
  for (int32_t field = 0;; ++field) {
    size_t at = text.find(separator, start);
    if (field == position) {
      return std::string(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    }
    if (at == std::string_view::npos) return std::string(def);
    start = at + separator.size();
  }
}

}  // namespace

namespace detail {

std::optional<long double> CastIntegral(const Value& value, long double min, long double max) {
  std::optional<long double> v;
  if (value.code() == TypeCode::Bool) {
    v = *value.To<bool>() ? 1 : 0;
  } else if (auto whole = IntegerOf(value)) {
    v = whole;
  } else if (auto x = FloatingOf(value)) {
    // NaN has to leave here: both comparisons of the range check are false for it, so it would
    // pass and reach an undefined conversion to an integer in Cast.
    if (std::isnan(*x)) return std::nullopt;
    v = std::nearbyint(*x);  // halves to even
  } else if (const std::string* s = value.String()) {
    v = ParseWhole(*s);
  }
  // The range is tested after rounding: with a maximum of 255, 255.4 becomes 255 and fits, while
  // 255.5 becomes 256 and is refused.
  if (!v || *v < min || *v > max) return std::nullopt;
  return v;
}

std::optional<double> CastFloating(const Value& value) {
  if (value.code() == TypeCode::Bool) return *value.To<bool>() ? 1.0 : 0.0;
  // Must come before IntegerOf, which also accepts chars and would turn the character into its
  // code number. CastIntegral does allow that conversion.
  if (value.code() == TypeCode::Char) return std::nullopt;
  if (auto whole = IntegerOf(value)) return static_cast<double>(*whole);
  if (auto x = FloatingOf(value)) return static_cast<double>(*x);
  const std::string* s = value.String();
  if (!s) return std::nullopt;
  std::string_view text = TrimNumberSpace(*s);
  if (text == "NaN") return std::nan("");
  if (text == "Infinity") return HUGE_VAL;
  if (text == "-Infinity") return -HUGE_VAL;
  // from_chars accepts a leading minus but no leading plus.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // Digits, sign, point and exponent only: no "inf" or "nan" spellings of the parser's own.
  if (text.find_first_not_of("0123456789+-.eE") != std::string_view::npos) return std::nullopt;
  double d = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
  // Covers trailing characters, as in "1.5-", and numbers beyond a double's range, such as
  // "1e999".
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return d;
}

std::optional<bool> CastBool(const Value& value) {
  if (value.code() == TypeCode::Bool) return *value.To<bool>();
  if (value.code() == TypeCode::Char) return std::nullopt;
  if (auto whole = IntegerOf(value)) return *whole != 0;
  // Any value unequal to zero is true, and that includes NaN.
  if (auto x = FloatingOf(value)) return *x != 0;
  if (const std::string* s = value.String()) {
    // Only the two words convert; a numeric text such as "1" gives none.
    std::string_view text = TrimNumberSpace(*s);
    if (EqualsIgnoreCase(text, "true")) return true;
    if (EqualsIgnoreCase(text, "false")) return false;
  }
  return std::nullopt;
}

std::optional<char16_t> CastChar(const Value& value) {
  if (auto c = value.To<char16_t>()) return c;
  if (engine::IsInteger(value.code())) {
    auto whole = IntegerOf(value);
    // Checked before narrowing, so 65536 gives none instead of wrapping to U+0000.
    if (*whole < 0 || *whole > 0xFFFF) return std::nullopt;
    return static_cast<char16_t>(*whole);
  }
  if (const std::string* s = value.String()) {
    std::u16string units = Utf8ToUtf16(*s);
    // The text must be exactly one UTF-16 unit: an empty text fails, and so does a character above
    // U+FFFF, which takes two.
    if (units.size() == 1) return units[0];
  }
  return std::nullopt;
}

std::optional<std::string> CastString(const Value& value) {
  if (value.IsNone()) return std::nullopt;
  return value.ToString();
}

}  // namespace detail

int32_t SystemExtend::ParseToInt(std::string_view text, int32_t def) {
  auto v = ParseWhole(text);
  // The bounds are checked while the number is still a long double, because converting one outside
  // int32_t's range would be undefined.
  if (!v || *v < -2147483648.0L || *v > 2147483647.0L) return def;
  return static_cast<int32_t>(*v);
}

// Takes decimal digits from the lowest, pushing each unit before the digit it belongs to. For
// 100500 the list becomes 百 五 零 万 十 一; the closing 一 is dropped, and reversing gives 十万零五百.
std::string SystemExtend::ToCnString(int32_t num) {
  static constexpr std::string_view kDigits[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
  static constexpr std::string_view kUnits[] = {"十", "百", "千"};
  if (num == 0) return "零";
  // Characters from the lowest digit upward; reversed at the end.
  std::vector<std::string_view> out;
  // Widened before negation, since -2147483648 has no positive counterpart in 32 bits.
  int64_t a = num < 0 ? -static_cast<int64_t>(num) : num;
  bool afterDigit = false;  // a non-zero digit since the last zero or group unit
  for (int k = 0;; ++k) {
    int d = static_cast<int>(a % 10);
    if (d != 0) {
      out.push_back(kDigits[d]);
      afterDigit = true;
    } else if (afterDigit) {
      // A run of zeros gives one 零, and only if a non-zero digit stands below it: 1001 reads 一千零一,
      // and 1000 has none.
      out.push_back(kDigits[0]);
      afterDigit = false;
    }
    // Tested before the division, so the leading digit ends the loop without a unit above it.
    if (a < 10) break;
    a /= 10;
    int next = static_cast<int>(a % 10);
    if (k % 4 != 3) {
      if (next != 0) out.push_back(kUnits[k % 4]);
    } else if (k % 8 == 7) {
      out.push_back("亿");
      afterDigit = false;
    } else if (a % 10000 != 0) {
      // Left out when the four digits above are all zero, so 100000000 reads 一亿 and not 一亿万. The
      // flag then keeps its value, which lets 100005000 still get its 零: 一亿零五千.
      out.push_back("万");
      afterDigit = false;
    }
  }
  // 一十… reads 十…: 10 to 19, 十万.
  if (out.size() >= 2 && out[out.size() - 2] == "十" && out.back() == "一") out.pop_back();
  if (num < 0) out.push_back("负");
  std::string text;
  for (auto it = out.rbegin(); it != out.rend(); ++it) text += *it;
  return text;
}

// Division cuts the remainder: 1999999 gives 199万. Exactly 1000000000 is still counted in 万
// (100000万), and negative numbers keep their plain digits.
std::string SystemExtend::ToAbridge(int32_t num) {
  if (num > 1000000000) return std::to_string(num / 100000000) + "亿";
  if (num >= 1000001) return std::to_string(num / 10000) + "万";
  return std::to_string(num);
}

std::string SystemExtend::ToAbridge(int64_t num) {
  if (num > 10000000000LL) return std::to_string(num / 100000000) + "亿";
  if (num >= 1000001) return std::to_string(num / 10000) + "万";
  return std::to_string(num);
}

// "kitten" and "sitting" are 3 edits apart and the longer has 7 units, so the result is 1 - 3/7,
// about 0.57.
float SystemExtend::LevenshteinDistancePercent(std::string_view a, std::string_view b) {
  if (a.empty()) return b.empty() ? 1.0f : 0.0f;
  if (b.empty()) return 0.0f;
  std::u16string s = detail::Utf8ToUtf16(a), t = detail::Utf8ToUtf16(b);
  // Two rows of the distance table: the result is the full table's, in linear memory.
  std::vector<size_t> prev(t.size() + 1), row(t.size() + 1);
  for (size_t j = 0; j <= t.size(); ++j) prev[j] = j;
  for (size_t i = 1; i <= s.size(); ++i) {
    row[0] = i;
    for (size_t j = 1; j <= t.size(); ++j) {
      size_t cost = s[i - 1] == t[j - 1] ? 0 : 1;
      // The cheapest of deleting a unit of s, inserting one of t, or replacing (free when both are
      // equal).
      row[j] = std::min({prev[j] + 1, row[j - 1] + 1, prev[j - 1] + cost});
    }
    std::swap(prev, row);
  }
  // The last swap has moved the finished row into prev.
  float d = static_cast<float>(prev[t.size()]);
  return 1.0f - d / static_cast<float>(std::max(s.size(), t.size()));
}

std::string SystemExtend::TrimBOM(std::string_view text) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
  return std::string(text);
}

bool SystemExtend::ContainsJsonChar(std::string_view text) {
  return text.find_first_of("\"',|{}[]\\#:.?<>()*&") != std::string_view::npos;
}

// Working by bytes is sound because ASCII values never occur inside a multi-byte UTF-8 character.
// Fewer marks are replaced than ContainsJsonChar looks for, so a text with ':' or '#' still tests
// true afterwards.
std::string SystemExtend::ReplaceJsonChar(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (std::string_view("\"',|{}[]\\").find(c) != std::string_view::npos) c = ' ';
  }
  return out;
}

int32_t SystemExtend::GetFormatParamCount(std::string_view text) {
  if (text.empty()) return 0;
  int32_t count = 0;
  bool open = false;
  for (char16_t c : detail::Utf8ToUtf16(text)) {
    if (open && c == u'}') {
      ++count;
      open = false;
    } else if (open) {
      // Anything but a digit cancels the open brace, so "{0} {} {x}" counts 2.
      open = detail::IsDecimalDigit(c);
    } else {
      open = c == u'{';
    }
  }
  return count;
}

std::string SystemExtend::GetSplitString(std::string_view text, char16_t separator, int32_t position,
                                         std::string_view def) {
  if (separator == 0 || text.empty() || position < 0) return std::string(def);
  // A lone surrogate has no UTF-8 form and so never separates anything.
  if (separator >= 0xD800 && separator <= 0xDFFF) return position == 0 ? std::string(text) : std::string(def);
  std::string sep;
  AppendCodeUnit(sep, separator);
  return SplitField(text, sep, position, def);
}

std::string SystemExtend::GetSplitString(std::string_view text, std::string_view separator,
                                         int32_t position, std::string_view def) {
  if (text.empty() || position < 0 || separator.empty()) return std::string(def);
  return SplitField(text, separator, position, def);
}

std::string SystemExtend::StrFormatReplace(std::string_view text, const Replacer& replacer) {
  if (!replacer || text.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  // open is -1 outside a placeholder, while start marks the first byte not yet copied. A '}'
  // without an open brace stays ordinary text, and a second '{' takes over, leaving the earlier
  // one in the output.
  ptrdiff_t open = -1, colon = 0;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == ':') {
      colon = static_cast<ptrdiff_t>(i);
    } else if (c == '{') {
      open = static_cast<ptrdiff_t>(i);
    } else if (c == '}' && open >= 0) {
      size_t o = static_cast<size_t>(open);
      out.append(text.substr(start, o - start));
      // colon is not reset between placeholders; the comparison ignores one from before the brace,
      // as in "x:{k}". Inside the braces the last colon splits, so "{a:b:c}" has the key "a:b" and
      // the format "c".
      if (colon > open) {
        size_t k = static_cast<size_t>(colon);
        Value v = replacer(text.substr(o + 1, k - o - 1));
        std::string_view format = text.substr(k + 1, i - k - 1);
        if (auto formatted = detail::FormatNumber(v, format)) {
          out += *formatted;
        } else {
          out += v.ToString();
        }
      } else {
        out += replacer(text.substr(o + 1, i - o - 1)).ToString();
      }
      start = i + 1;
      open = -1;
    }
  }
  out.append(text.substr(start));
  return out;
}

bool SystemExtend::HasInvisibleChar(std::string_view text, const engine::Font* font, int32_t size) {
  if (text.empty()) return false;
  // A destroyed font is treated like no font, leaving only the white space and U+0000 test.
  bool withFont = font && !font->destroyed();
  // At size 16 the limit is 2, so a glyph with an advance of 1 counts as invisible.
  float minAdvance = static_cast<float>(size) * 0.125f;
  for (char16_t c : detail::Utf8ToUtf16(text)) {
    if (c == 0 || IsWhiteSpace(c)) return true;
    if (!withFont) continue;
    engine::CharacterInfo info;
    if (!font->GetCharacterInfo(c, info, size)) return true;
    if (static_cast<float>(info.advance) < minAdvance) return true;
  }
  return false;
}

// "\a\b\" becomes "a/b", and a text of slashes alone becomes empty. Doubled slashes inside the
// path are kept.
std::string SystemExtend::PathNorm(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '\\', '/');
  size_t first = out.find_first_not_of('/');
  if (first == std::string::npos) return {};
  size_t last = out.find_last_not_of('/');
  return out.substr(first, last - first + 1);
}

}  // namespace orlith
