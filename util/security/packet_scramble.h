// util/security/packet_scramble.h
#pragma once
// The packet cipher's byte rule, shared by the client's session and the local game
// server: the program's scramble with its step over compressed payloads, and its
// whole-array form over plain ones. Stateless; any thread.

#include <cstdint>
#include <span>

#include "util/security/scramble_step.h"
#include "util/security/encryption.h"

namespace zorv::security {

inline void ScramblePacket(std::span<uint8_t> payload, bool compressed) {
  if (compressed) Encryption::Encrypt(payload, EN_SKIP);
  else Encryption::Encrypt(payload);
}

inline void UnscramblePacket(std::span<uint8_t> payload, bool compressed) {
  if (compressed) Encryption::Decrypt(payload, EN_SKIP);
  else Encryption::Decrypt(payload);
}

}  // namespace zorv::security
