// apps/devserver/cipher.h
#pragma once
// The packet cipher the client's session installs, so the server can read and write
// enciphered packets: the program's byte scramble, in its skip form over compressed
// payloads and its whole form otherwise. Stateless; any thread.

#include "platform/net/packet.h"

namespace orlith::devserver {

class ScrambleCipher : public net::PacketCipher {
 public:
  void Encrypt(net::PacketBuffer& data) override;
  void Decrypt(net::PacketBuffer& data) override;
};

}  // namespace orlith::devserver
