// util/security/detail/crc32_impl.h
#pragma once
// The CRC-32 kernels. Each works on the inner register (the CRC before its final
// inversion) and returns it, so calls chain over pieces of one message.

#include <cstddef>
#include <cstdint>

namespace zorv::security::detail {

struct Crc32Tables {
  uint32_t t[8][256];  // t[0] is the byte table; t[k] advances a byte by k more
};
extern const Crc32Tables kCrc32Tables;

uint32_t Crc32Portable(uint32_t reg, const uint8_t* p, size_t n);

#if defined(__x86_64__)
// Carry-less-multiply folding; `n` may be anything, short inputs go to the portable
// kernel. Call only when the processor has the features (see Crc32Kernel()).
uint32_t Crc32Clmul128(uint32_t reg, const uint8_t* p, size_t n);
uint32_t Crc32Clmul256(uint32_t reg, const uint8_t* p, size_t n);
bool CpuHasClmul128();
bool CpuHasClmul256();
#endif

using Crc32Fn = uint32_t (*)(uint32_t, const uint8_t*, size_t);
// The fastest kernel this processor runs, chosen once.
Crc32Fn Crc32Kernel();

}  // namespace zorv::security::detail
