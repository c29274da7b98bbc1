/*
 * Converts text between UTF-8 and UTF-16 and classifies single UTF-16 units as digits or white
 * space. Utf8ToUtf16 and Utf16Length both step through the text with DecodeAt, so the length
 * matches the converted string even for malformed input. Bad sequences in either direction become
 * the replacement character instead of an error.
 */
#include "core/utf16.h"

#include "util/string_util.h"

#include <cstdint>

namespace orlith::detail {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

}  // namespace

// Needs i below text.size(). Each call moves i forward by at least one byte, which is what ends
// the callers' loops.
uint32_t DecodeAt(std::string_view text, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  uint8_t b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int extra;
  uint32_t cp;
  uint8_t lo = 0x80, hi = 0xBF;  // range of the second byte
  // 0xC0 and 0xC1 are left out because they could only spell values below 0x80, which must take
  // one byte.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    extra = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    extra = 2;
    cp = b0 & 0x0F;
    // A smaller second byte would spell a value below 0x800, which fits in two bytes.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    extra = 3;
    cp = b0 & 0x07;
    // The 0xF0 limit bars values below 0x10000, the 0xF4 limit those above 0x10FFFF.
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    ++i;
    return kReplacement;
  }
  size_t k = i + 1;
  for (int n = 0; n < extra; ++n, ++k) {
    uint8_t first = n == 0 ? lo : 0x80, last = n == 0 ? hi : 0xBF;
    if (k >= text.size() || byte(k) < first || byte(k) > last) {
      // Stops on the offending byte, not past it, so it is read afresh: E2 82 41 gives one
      // replacement and then "A".
      i = k;
      return kReplacement;
    }
    // Six bits join per byte: E2 82 AC goes 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (byte(k) & 0x3F);
  }
  i = k;
  return cp;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // Enough for any input, since no sequence yields more units than it has bytes.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = DecodeAt(text, i);
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600, whose upper bits give 0xD83D and lower ten bits 0xDE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // Reached by a surrogate without its partner, which has no valid UTF-8 form.
      c = kReplacement;
    }
    zorv::util::AppendUtf8(out, c);
  }
  return out;
}

}  // namespace orlith::detail

namespace orlith {

size_t Utf16Length(std::string_view text) {
  size_t n = 0;
  for (size_t i = 0; i < text.size();) n += detail::DecodeAt(text, i) >= 0x10000 ? 2 : 1;
  return n;
}

}  // namespace orlith

namespace orlith::detail {

// Judges one unit, so digits outside the Basic Multilingual Plane, which arrive as surrogates,
// give false.
bool IsDecimalDigit(char16_t c) {
  // First code unit of each run of ten Nd digits in the Basic Multilingual Plane.
  static constexpr char16_t kZeros[] = {
      0x0030, 0x0660, 0x06F0, 0x07C0, 0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66, 0x0BE6,
      0x0C66, 0x0CE6, 0x0D66, 0x0DE6, 0x0E50, 0x0ED0, 0x0F20, 0x1040, 0x1090, 0x17E0,
      0x1810, 0x1946, 0x19D0, 0x1A80, 0x1A90, 0x1B50, 0x1BB0, 0x1C40, 0x1C50, 0xA620,
      0xA8D0, 0xA900, 0xA9D0, 0xA9F0, 0xAA50, 0xABF0, 0xFF10};
  if (c < 0x30) return false;
  if (c <= 0x39) return true;
  for (char16_t zero : kZeros) {
    if (c >= zero && c < zero + 10) return true;
  }
  return false;
}

}  // namespace orlith::detail

namespace orlith {

bool IsWhiteSpace(char16_t c) {
  if (c == 0x20 || (c >= 0x09 && c <= 0x0D)) return true;
  // Sends the remaining ASCII characters away before the longer list of comparisons.
  if (c < 0x85) return false;
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace orlith
