#include "util/security/crc16.h"

#include <array>

namespace zorv::security {
namespace {

constexpr std::array<uint16_t, 256> MakeTable() {
  std::array<uint16_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0x8408 : c >> 1;
    t[i] = static_cast<uint16_t>(c);
  }
  return t;
}
constexpr std::array<uint16_t, 256> kTable = MakeTable();

uint16_t Crc16(const uint8_t* p, size_t n) {
  uint32_t crc = 0xFFFF;
  for (size_t i = 0; i < n; ++i) crc = (crc >> 8) ^ kTable[(p[i] ^ crc) & 0xFF];
  return static_cast<uint16_t>(~crc & 0xFFFF);
}

}  // namespace

std::span<const uint16_t, 256> CRC::CRC16_TABLE() { return kTable; }

int32_t CRC::CalculateCRC16(std::span<const uint8_t> bytes, int32_t count) {
  size_t n = bytes.size();
  if (count > 0 && static_cast<size_t>(count) < n) n = static_cast<size_t>(count);
  if (n == 0) return 0;
  return Crc16(bytes.data(), n);
}

std::vector<uint8_t> CRC::AddCRC16(std::span<const uint8_t> bytes) {
  std::vector<uint8_t> out(bytes.begin(), bytes.end());
  if (bytes.empty()) return out;
  const uint16_t crc = Crc16(bytes.data(), bytes.size());
  out.push_back(static_cast<uint8_t>(crc & 0xFF));
  out.push_back(static_cast<uint8_t>(crc >> 8));
  return out;
}

bool CRC::CheckAndStripCRC16(std::vector<uint8_t>& data) {
  if (data.size() <= 2) return false;
  const size_t n = data.size() - 2;
  const uint16_t stored = static_cast<uint16_t>(data[n] | (data[n + 1] << 8));
  if (Crc16(data.data(), n) != stored) return false;
  data.resize(n);
  return true;
}

}  // namespace zorv::security
