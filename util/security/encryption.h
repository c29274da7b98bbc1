// util/security/encryption.h
#pragma once
// A keyless byte scrambler and the gzip wrapper built on it. Scrambling chains each
// byte with the previous output byte, over every byte (whole form) or over a sparse,
// widening set of positions (skip form); it works in place and returns the same bytes.
// Compress writes one gzip member (RFC 1952) and optionally scrambles it; Decompress
// undoes both. The byte forms are in docs/util-formats.md.
//
// Stateless and callable from any thread (the session scrambles on its network
// thread), as long as two threads do not work on the same bytes.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::security {

struct Encryption {
  // Whole form; fewer than 2 bytes are left unchanged.
  static std::span<uint8_t> Encrypt(std::span<uint8_t> bytes);
  static std::span<uint8_t> Decrypt(std::span<uint8_t> bytes);
  // Skip form; unchanged for skip <= 0 or fewer than 2 bytes.
  static std::span<uint8_t> Encrypt(std::span<uint8_t> bytes, int32_t skip);
  static std::span<uint8_t> Decrypt(std::span<uint8_t> bytes, int32_t skip);
  // Decrypt (whole form) in place, then the bytes as text; empty for no bytes.
  static std::string DecryptStr(std::span<uint8_t> bytes);

  // One gzip member of the bytes (MTIME = timestamp when > 0, else the local time),
  // then scrambled with skip = encrypt when encrypt >= 1. Empty input, or a failure
  // (logged), gives the input back unchanged.
  static std::vector<uint8_t> Compress(std::span<const uint8_t> bytes, int32_t encrypt,
                                       int64_t timestamp);
  static std::vector<uint8_t> Compress(std::string_view text, int32_t encrypt, int64_t timestamp);
  // Unscrambles in place with skip = decrypt when decrypt >= 1 (the caller's bytes
  // change), then inflates the member and checks its CRC-32 and length. Empty input
  // gives empty output; anything that is not a sound member is logged and gives nullopt.
  static std::optional<std::vector<uint8_t>> Decompress(std::span<uint8_t> bytes, int32_t decrypt);
  // Decompress straight into text, without a byte copy in between; the same results.
  static std::optional<std::string> DecompressText(std::span<uint8_t> bytes, int32_t decrypt);
  // Decompress as text; empty text for no bytes or a failure.
  static std::string DecompressStr(std::span<uint8_t> bytes, int32_t decrypt);
};

}  // namespace zorv::security
