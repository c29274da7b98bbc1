// game/old_user_rec.h
#pragma once
// The old user-record file, read only: its bytes scrambled with the utility
// library's whole form, then framed with the CRC-16 checksum. Inside, records of 68
// bytes, no header: a signed 32-bit little-endian integer, then two texts of 32
// bytes each, filled up with zero bytes. The scripts get them as one text,
//   [[id,first,second],[id,first,second]]
// with each text field's 32 bytes as they stand (no quotes, no escaping, zero bytes
// kept). Stateless; any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orlith {

inline constexpr size_t kOldUserRecSize = 68;

struct OldUserRecs {
  enum class Status : uint8_t { Text, Damaged, PartialRecord };
  Status status = Status::Damaged;  // Damaged: no bytes, or the checksum fails
  std::string text;                 // Text only
  size_t length = 0;                // bytes without the checksum (Text, PartialRecord)
};

// Unscrambles the file's bytes in place, checks and strips the checksum, and writes
// the records' text. A length that is no multiple of 68 gives PartialRecord.
[[nodiscard]] OldUserRecs ReadOldUserRecs(std::vector<uint8_t>& bytes);

}  // namespace orlith
