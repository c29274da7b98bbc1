// tests/support/host_fixture.h
#pragma once
// Shared pieces of the script host tests and the layers above them: a temporary
// folder tree, Ed25519 keys made in the test, and packing of Lua sources through the
// packer's own functions.

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/script_pack.h"
#include "tests/support/temp_dir.h"

namespace orlith::test {

namespace fs = std::filesystem;

// A fresh folder for the host's files, removed at the end.
class TempTree : public TempDir {
 public:
  TempTree() : TempDir("orlith_host") {}
};

struct KeyPair {
  std::string privatePem;
  std::string publicPem;
};

inline std::string TakeBio(BIO* bio) {
  char* data = nullptr;
  long size = BIO_get_mem_data(bio, &data);
  std::string text(data, static_cast<size_t>(size));
  BIO_free(bio);
  return text;
}

// A new Ed25519 key pair as PEM texts.
inline KeyPair NewKeyPair() {
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  EXPECT_NE(key, nullptr);
  KeyPair pair;
  BIO* priv = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(priv, key, nullptr, nullptr, 0, nullptr, nullptr);
  pair.privatePem = TakeBio(priv);
  BIO* pub = BIO_new(BIO_s_mem());
  PEM_write_bio_PUBKEY(pub, key);
  pair.publicPem = TakeBio(pub);
  EVP_PKEY_free(key);
  return pair;
}

inline std::string PackedText(std::string_view source) {
  std::vector<uint8_t> packed =
      PackScript(std::span(reinterpret_cast<const uint8_t*>(source.data()), source.size()), 1);
  return std::string(packed.begin(), packed.end());
}

}  // namespace orlith::test
