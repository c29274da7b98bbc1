// Unpacking packed files and packets: any bytes, with and without the scramble. A
// result must be a sound member: packing it again and unpacking gives it back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "util/security/encryption.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using zorv::security::Encryption;
  for (int step : {0, 16}) {
    std::vector<uint8_t> bytes(data, data + size);
    const auto plain = Encryption::Decompress(bytes, step);
    if (!plain || plain->empty()) continue;
    auto packed = Encryption::Compress(*plain, step, 1);
    const auto back = Encryption::Decompress(packed, step);
    if (!back || *back != *plain) __builtin_trap();
  }
  return 0;
}
