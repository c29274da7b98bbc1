#include "apps/devserver/cipher.h"

#include "core/scramble_step.h"
#include "util/security/encryption.h"

namespace orlith::devserver {

using zorv::security::Encryption;

void ScrambleCipher::Encrypt(net::PacketBuffer& data) {
  if (data.compressed) Encryption::Encrypt(data.bytes, EN_SKIP);
  else Encryption::Encrypt(data.bytes);
}

void ScrambleCipher::Decrypt(net::PacketBuffer& data) {
  if (data.compressed) Encryption::Decrypt(data.bytes, EN_SKIP);
  else Encryption::Decrypt(data.bytes);
}

}  // namespace orlith::devserver
