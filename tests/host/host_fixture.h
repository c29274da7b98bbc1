// tests/host/host_fixture.h
#pragma once
// Shared pieces of the script host tests: a temporary folder tree, Ed25519 keys made
// in the test, and packing of Lua sources through the packer's own functions.

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/script_pack.h"

namespace orlith::test {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed at the end.
class TempTree {
 public:
  TempTree() {
    static std::atomic<int> counter{0};
    root_ = fs::temp_directory_path() /
            ("orlith_host_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::create_directories(root_);
  }
  ~TempTree() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const fs::path& root() const { return root_; }
  std::string Path(const std::string& relative) const { return (root_ / relative).string(); }

  void Write(const std::string& relative, std::string_view bytes) const {
    fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string Read(const std::string& relative) const {
    std::ifstream in(root_ / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  fs::path root_;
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
