/*
 * Turns a scrambled record file into bracketed text in three steps: unscramble, verify and strip
 * the checksum, then walk the fixed-size records.
 */
#include "game/old_user_rec.h"

#include <span>

#include "util/security/crc16.h"
#include "util/security/encryption.h"

namespace orlith {

namespace {

constexpr size_t kTextSize = 32;

int32_t ReadInt32(const uint8_t* p) {
  // Each byte is widened to unsigned before its shift, so a high byte of 0x80 or more does not
  // overflow a signed int; FF FF FF FF reads as -1.
  const uint32_t v = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  return static_cast<int32_t>(v);
}

}  // namespace

OldUserRecs ReadOldUserRecs(std::vector<uint8_t>& bytes) {
  OldUserRecs out;
  zorv::security::Encryption::Decrypt(std::span<uint8_t>(bytes));
  // out still has its default status, Damaged, at this return.
  if (!zorv::security::CRC::CheckAndStripCRC16(bytes)) return out;
  out.length = bytes.size();
  // Zero bytes pass this test and give the text "[]".
  if (bytes.size() % kOldUserRecSize != 0) {
    out.status = OldUserRecs::Status::PartialRecord;
    return out;
  }
  out.status = OldUserRecs::Status::Text;
  std::string& text = out.text;
  text.reserve(2 + bytes.size() / kOldUserRecSize * (kOldUserRecSize + 16));
  text += '[';
  for (size_t at = 0; at < bytes.size(); at += kOldUserRecSize) {
    const uint8_t* record = bytes.data() + at;
    if (at > 0) text += ',';
    text += '[';
    text += std::to_string(ReadInt32(record));
    text += ',';
    text.append(reinterpret_cast<const char*>(record + 4), kTextSize);
    text += ',';
    text.append(reinterpret_cast<const char*>(record + 4 + kTextSize), kTextSize);
    text += ']';
  }
  text += ']';
  return out;
}

}  // namespace orlith
