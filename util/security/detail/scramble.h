// util/security/detail/scramble.h
#pragma once
// The whole-form scramble kernels (n >= 2), chosen once by processor.

#include <cstddef>
#include <cstdint>

namespace zorv::security::detail {

void ScrambleWholePortable(uint8_t* p, size_t n);
void UnscrambleWholePortable(uint8_t* p, size_t n);
void ScrambleWhole(uint8_t* p, size_t n);
void UnscrambleWhole(uint8_t* p, size_t n);

}  // namespace zorv::security::detail
