// The old user-record file over any bytes: unscrambling, the checksum and the
// records' text. Whatever passes the checksum must frame and scramble back to the
// input, and its text must hold every record whole.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "game/old_user_rec.h"
#include "util/security/crc16.h"
#include "util/security/encryption.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using orlith::OldUserRecs;
  const std::vector<uint8_t> original(data, data + size);
  std::vector<uint8_t> bytes = original;
  const OldUserRecs recs = orlith::ReadOldUserRecs(bytes);
  if (recs.status == OldUserRecs::Status::Damaged) {
    if (!recs.text.empty()) __builtin_trap();
    return 0;
  }
  if (recs.length != bytes.size() || bytes.empty()) __builtin_trap();
  std::vector<uint8_t> back = zorv::security::CRC::AddCRC16(bytes);
  zorv::security::Encryption::Encrypt(std::span<uint8_t>(back));
  if (back != original) __builtin_trap();
  const size_t records = bytes.size() / orlith::kOldUserRecSize;
  if (recs.status == OldUserRecs::Status::PartialRecord) {
    if (bytes.size() % orlith::kOldUserRecSize == 0 || !recs.text.empty()) __builtin_trap();
    return 0;
  }
  // "[" and "]", a comma between records, and per record "[", ",", ",", "]", the
  // two 32-byte fields and the integer's 1 to 11 characters.
  const size_t least = 2 + (records - 1) + records * (4 + 64 + 1);
  if (bytes.size() % orlith::kOldUserRecSize != 0 || recs.text.size() < least ||
      recs.text.size() > least + records * 10 || recs.text.front() != '[' || recs.text.back() != ']') {
    __builtin_trap();
  }
  return 0;
}
