// The JSON data-object decoder over any text. Whatever decodes must write back and
// decode to an equal object, and go through the binary form unchanged; with a NUL
// after it, it must not decode (the length bounds the text, not a terminator).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/net/data_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const net::DataLimits limits{.maxBytes = 1 << 16, .maxDepth = 16};
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  net::DecodeResult decoded = net::DecodeJson(text, limits);
  if (!decoded.ok()) {
    if (decoded.object) __builtin_trap();
    return 0;
  }
  const net::DataLimits wide{.maxBytes = SIZE_MAX, .maxDepth = 16};
  const std::string terminated = std::string(text) + '\0';
  if (net::DecodeJson(terminated, wide).ok()) __builtin_trap();
  std::string json;
  if (net::EncodeJson(*decoded.object, json, wide) != net::DataError::None) __builtin_trap();
  net::DecodeResult again = net::DecodeJson(json, wide);
  if (!again.ok() || !(*again.object == *decoded.object)) __builtin_trap();

  std::vector<uint8_t> bytes;
  if (net::EncodeBinary(*decoded.object, bytes, wide) != net::DataError::None) __builtin_trap();
  net::DecodeResult fromBinary = net::DecodeBinary(bytes, wide);
  if (!fromBinary.ok() || !(*fromBinary.object == *decoded.object)) __builtin_trap();
  return 0;
}
