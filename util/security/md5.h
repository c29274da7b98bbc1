// util/security/md5.h
#pragma once
// MD5 (RFC 1321) as bytes or as 32 hex digits. The asset system names its cached data
// files after the MD5 of their key. One MD5 value per computation; not shared.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zorv::security {

class MD5 {
 public:
  using Digest = std::array<uint8_t, 16>;

  MD5() { Init(); }
  void Init();
  void Input(std::span<const uint8_t> bytes, size_t offset, size_t count);
  void Input(std::span<const uint8_t> bytes) { Input(bytes, 0, bytes.size()); }
  // The digest of everything fed since Init; starts over afterwards.
  Digest Final();

  static Digest Compute(std::span<const uint8_t> bytes, size_t offset, size_t count);
  static Digest Compute(std::span<const uint8_t> bytes) { return Compute(bytes, 0, bytes.size()); }
  // 32 hex digits of the digest of the bytes, or of the text's UTF-8 bytes.
  static std::string Get(std::span<const uint8_t> bytes, bool upperCase);
  static std::string Get(std::string_view text, bool upperCase);

 private:
  void Transform(const uint8_t* blocks, size_t count);

  uint32_t A, B, C, D;
  uint32_t N0, N1;  // message length in bits, low and high words
  uint8_t mBuffer[64];
};

}  // namespace zorv::security
