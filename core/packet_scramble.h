// core/packet_scramble.h
#pragma once
// The packet cipher's byte rule, shared by the client's session and the local game
// server: the program's scramble with its step over compressed payloads, and its
// whole-array form over plain ones. Stateless; any thread.

#include <cstdint>
#include <span>

#include "core/scramble_step.h"
#include "util/security/encryption.h"

namespace orlith {

inline void ScramblePacket(std::span<uint8_t> payload, bool compressed) {
  if (compressed) zorv::security::Encryption::Encrypt(payload, EN_SKIP);
  else zorv::security::Encryption::Encrypt(payload);
}

inline void UnscramblePacket(std::span<uint8_t> payload, bool compressed) {
  if (compressed) zorv::security::Encryption::Decrypt(payload, EN_SKIP);
  else zorv::security::Encryption::Decrypt(payload);
}

}  // namespace orlith
