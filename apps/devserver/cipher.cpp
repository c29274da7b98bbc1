#include "apps/devserver/cipher.h"

#include "core/packet_scramble.h"

namespace orlith::devserver {

void ScrambleCipher::Encrypt(net::PacketBuffer& data) { ScramblePacket(data.bytes, data.compressed); }

void ScrambleCipher::Decrypt(net::PacketBuffer& data) { UnscramblePacket(data.bytes, data.compressed); }

}  // namespace orlith::devserver
