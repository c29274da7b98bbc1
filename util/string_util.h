// util/string_util.h
#pragma once
// Backslash escapes as the JSON writer and reader use them, and the decoding of
// backslash-u sequences. Texts are UTF-8; a backslash-u names one UTF-16 code unit,
// so a surrogate pair becomes one code point and a lone surrogate becomes U+FFFD.

#include <cstdint>
#include <string>
#include <string_view>

namespace zorv::util {

struct StringUtil {
  // Backslash, double quote, single quote, LF, CR, tab, VT, bell, backspace, form
  // feed, in that order: the characters Escape replaces.
  static constexpr char EscapeChars[] = {'\\', '"', '\'', '\n', '\r', '\t', '\v', '\a', '\b', '\f'};

  // Each of EscapeChars as a backslash pair; everything else unchanged.
  static std::string Escape(std::string_view text);
  // Appends Escape(text) to `out` (the writer's form, without a temporary).
  static void AppendEscaped(std::string& out, std::string_view text);
  // The inverse of Escape; backslash-u sequences are then decoded by ParseUnicode.
  // Throws a Format error for a backslash-u followed by four non-hex characters.
  static std::string Unescape(std::string_view text);
  // Replaces each backslash-u and four hex digits by the code unit they name.
  static std::string ParseUnicode(std::string_view text);
};

// White space as the platform's text functions see it (ASCII 9-13 and space, U+0085,
// U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
// Length in bytes of the white-space character that starts at text[i], else 0.
size_t WhiteSpaceAt(std::string_view text, size_t i);
// Length in bytes of the white-space character that ends text, else 0.
size_t WhiteSpaceAtEnd(std::string_view text);
std::string_view TrimWhiteSpace(std::string_view text);

// Equal texts when ASCII letters are compared without case.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// Appends the UTF-8 bytes of a code point (at most 0x10FFFF).
void AppendUtf8(std::string& out, uint32_t cp);
// Code points of a UTF-8 text; malformed sequences, overlong forms and surrogates
// give U+FFFD.
std::u32string DecodeUtf8(std::string_view s);
// The code point that starts at s[i] (i < s.size()), as DecodeUtf8 reads it; i moves
// past it. For callers that walk a text without a decoded copy.
char32_t DecodeUtf8At(std::string_view s, size_t& i);

}  // namespace zorv::util
