// util/security/crc16.h
#pragma once
// CRC-16/X-25 and the checksummed frame: the data followed by its two checksum bytes,
// low byte first. Script-host data files carry this frame inside their compressed,
// scrambled form. Stateless; any thread.

#include <cstdint>
#include <span>
#include <vector>

namespace zorv::security {

struct CRC {
  // The reflected CCITT table (entry i: i shifted right eight times, XOR 8408 after
  // each dropped 1 bit).
  static std::span<const uint16_t, 256> CRC16_TABLE();

  // The checksum of the first `count` bytes, or of all when count <= 0; 0 for an empty
  // range.
  static int32_t CalculateCRC16(std::span<const uint8_t> bytes, int32_t count = 0);
  // The data followed by its checksum; empty data is returned unchanged.
  static std::vector<uint8_t> AddCRC16(std::span<const uint8_t> bytes);
  // Checks the trailing checksum; on success drops it from `data` and returns true.
  // Data of 2 bytes or fewer, or a wrong checksum, gives false and leaves data as it is.
  static bool CheckAndStripCRC16(std::vector<uint8_t>& data);
};

}  // namespace zorv::security
