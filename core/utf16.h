// core/utf16.h
#pragma once
// UTF-8 <-> UTF-16 for the helpers whose lengths and indexes count UTF-16 code
// units (our texts are UTF-8). Malformed UTF-8 decodes to U+FFFD, one per bad
// sequence; a lone surrogate encodes as U+FFFD. Utf16Length and IsWhiteSpace serve
// outside the core too (input filters). Stateless, any thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace orlith {

// UTF-16 code units of a UTF-8 text, without building it.
size_t Utf16Length(std::string_view text);
// White space as the platform's text functions see it (see util/string_util.h).
bool IsWhiteSpace(char16_t c);

namespace detail {

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// Decodes one character at text[i] (i < size) and advances i past it; a malformed
// sequence gives U+FFFD and i past its longest malformed prefix.
uint32_t DecodeAt(std::string_view text, size_t& i);

// Unicode category Nd (decimal digit) of one BMP code unit.
bool IsDecimalDigit(char16_t c);

}  // namespace detail
}  // namespace orlith
