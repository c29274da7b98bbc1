// host/lua/base64.h
#pragma once
// Standard Base64 (RFC 4648, "+/" with "=" padding) for the script tables "CS" and
// "STR". Decoding is strict: white space is skipped, then the length must be a
// multiple of four, padding may only close the text (at most two), and a character
// outside the alphabet is refused. Stateless; any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orlith::base64 {

std::string Encode(std::span<const uint8_t> bytes);
// The bytes, or none with `error` set to why the text is not Base64.
std::optional<std::vector<uint8_t>> Decode(std::string_view text, std::string* error = nullptr);
// Decode, throwing std::invalid_argument with the reason.
std::vector<uint8_t> DecodeOrThrow(std::string_view text);

}  // namespace orlith::base64
