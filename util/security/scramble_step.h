// util/security/scramble_step.h
#pragma once
// The program-wide step of the byte scramble applied after gzip to every packed file
// (scripts, stored files, settings). The script loader, the packer, the file helper
// and the "EN_SKIP" global of every Lua state share this one value: changing it
// makes every packed file already shipped or downloaded unreadable.

#include <cstdint>

namespace zorv::security {

inline constexpr int32_t EN_SKIP = 16;

}  // namespace zorv::security
