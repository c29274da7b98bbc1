// platform/engine/detail/utf8.h
#pragma once
// UTF-8 in and out for the engine's own texts (scene files, values, glyphs).

#include <cstdint>
#include <string>
#include <string_view>

namespace engine::detail {

// Appends the code point's UTF-8 bytes (cp must be at most 0x10FFFF).
void AppendUtf8(std::string& out, uint32_t cp);

// Code points of a UTF-8 text; malformed sequences, overlong forms and surrogates
// give U+FFFD.
std::u32string DecodeUtf8(std::string_view s);

}  // namespace engine::detail
