// util/security/base64.h
#pragma once
// Standard Base64 (RFC 4648, "+/" with "=" padding), for the script tables and the
// data objects' JSON form. Decoding is strict: white space is skipped where asked,
// then the length must be a multiple of four, padding may only close the text (at
// most two), and a character outside the alphabet is refused. Stateless; any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::security::base64 {

std::string Encode(std::span<const uint8_t> bytes);
// The bytes, or none with `error` set to why the text is not Base64.
// `skipSpace`: blanks, tabs and line ends between the characters are ignored.
std::optional<std::vector<uint8_t>> Decode(std::string_view text, std::string* error = nullptr,
                                           bool skipSpace = true);
// Decode, throwing std::invalid_argument with the reason.
std::vector<uint8_t> DecodeOrThrow(std::string_view text);

}  // namespace zorv::security::base64
