/*
 * Both directions pass the packet's own bytes with its compressed flag, which must match for
 * Decrypt to undo Encrypt.
 */
#include "apps/devserver/cipher.h"

#include "util/security/packet_scramble.h"

namespace orlith::devserver {

void ScrambleCipher::Encrypt(net::PacketBuffer& data) { zorv::security::ScramblePacket(data.bytes, data.compressed); }

void ScrambleCipher::Decrypt(net::PacketBuffer& data) { zorv::security::UnscramblePacket(data.bytes, data.compressed); }

}  // namespace orlith::devserver
