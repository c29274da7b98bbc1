// Script files from the data folder: any bytes as a packed script, and as a crc/
// manifest both as read from disk and signed (so the parser behind the signature
// check sees them too). A packed result must unpack again to itself; a manifest that
// reads must write back to a text that reads the same.
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/script_pack.h"

namespace {

struct Keys {
  std::optional<orlith::Ed25519Key> priv, pub;
  Keys() {
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    BIO* a = BIO_new(BIO_s_mem());
    BIO* b = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(a, key, nullptr, nullptr, 0, nullptr, nullptr);
    PEM_write_bio_PUBKEY(b, key);
    char* data = nullptr;
    long n = BIO_get_mem_data(a, &data);
    priv = orlith::Ed25519Key::PrivateFromPem(std::string_view(data, static_cast<size_t>(n)));
    n = BIO_get_mem_data(b, &data);
    pub = orlith::Ed25519Key::PublicFromPem(std::string_view(data, static_cast<size_t>(n)));
    BIO_free(a);
    BIO_free(b);
    EVP_PKEY_free(key);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Keys keys;
  std::span<const uint8_t> bytes(data, size);

  if (auto source = orlith::UnpackScript(bytes); source && !source->empty()) {
    auto again = orlith::UnpackScript(orlith::PackScript(*source, 1));
    if (!again || *again != *source) __builtin_trap();
  }

  std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)orlith::ReadManifest(text, *keys.pub);

  std::string body = "orlith-script-manifest 1\n" + std::string(text);
  if (body.back() != '\n') body += '\n';
  auto signature = keys.priv->Sign(std::span(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
  std::string signedText = body + "signature " + orlith::ToHex(*signature) + "\n";
  orlith::ManifestRead read = orlith::ReadManifest(signedText, *keys.pub);
  if (read.manifest) {
    auto written = read.manifest->Write(*keys.priv);
    if (!written) __builtin_trap();
    orlith::ManifestRead back = orlith::ReadManifest(*written, *keys.pub);
    if (!back.manifest || back.manifest->entries != read.manifest->entries) __builtin_trap();
  }
  return 0;
}
