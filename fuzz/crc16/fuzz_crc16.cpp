// Checking and stripping the CRC-16 frame of any bytes; framing what was stripped must
// give the bytes back, and a failed check must leave them alone.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "util/security/crc16.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using zorv::security::CRC;
  const std::vector<uint8_t> original(data, data + size);
  std::vector<uint8_t> bytes = original;
  if (CRC::CheckAndStripCRC16(bytes)) {
    if (CRC::AddCRC16(bytes) != original) __builtin_trap();
  } else if (bytes != original) {
    __builtin_trap();
  }
  return 0;
}
