// The binary data-object decoder over any bytes. The form has one encoding per
// object, so whatever decodes must encode back to exactly the input; it must also go
// through the JSON form and back to an object of the same binary size.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/net/data_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const net::DataLimits limits{.maxBytes = 1 << 16, .maxDepth = 16};
  net::DecodeResult decoded = net::DecodeBinary(std::span(data, size), limits);
  if (!decoded.ok()) {
    if (decoded.object || decoded.offset > size) __builtin_trap();
    return 0;
  }
  std::vector<uint8_t> again;
  if (net::EncodeBinary(*decoded.object, again, limits) != net::DataError::None) __builtin_trap();
  if (again.size() != size || !std::equal(again.begin(), again.end(), data)) __builtin_trap();

  std::string json;
  const net::DataLimits wide{.maxBytes = SIZE_MAX, .maxDepth = 16};
  if (net::EncodeJson(*decoded.object, json, wide) != net::DataError::None) __builtin_trap();
  net::DecodeResult fromJson = net::DecodeJson(json, wide);
  if (!fromJson.ok()) __builtin_trap();
  std::vector<uint8_t> viaJson;
  if (net::EncodeBinary(*fromJson.object, viaJson, wide) != net::DataError::None) __builtin_trap();
  // NaN payloads may change through the text form; sizes may not.
  if (viaJson.size() != size) __builtin_trap();
  (void)decoded.object->Dump();
  (void)decoded.object->HexDump();
  return 0;
}
