// tests/platform/net/net_test_util.h
#pragma once
// Small helpers shared by the net tests.

#include <atomic>
#include <stdexcept>
#include <vector>

#include "platform/net/packet.h"

namespace net {

// A stand-in packet cipher: XOR with a fixed byte, so a test can tell enciphered bytes
// from plain ones. A lone poison byte makes Decrypt throw.
class XorCipher final : public PacketCipher {
 public:
  static constexpr uint8_t kKey = 0x5A;
  static constexpr uint8_t kPoison = 0xEE;

  static std::vector<uint8_t> Apply(std::vector<uint8_t> bytes) {
    for (auto& b : bytes) b ^= kKey;
    return bytes;
  }
  void Encrypt(PacketBuffer& data) override {
    ++encrypted;
    lastCompressed = data.compressed;
    data.bytes = Apply(std::move(data.bytes));
  }
  void Decrypt(PacketBuffer& data) override {
    if (data.bytes.size() == 1 && data.bytes[0] == kPoison) throw std::runtime_error("poison");
    ++decrypted;
    data.bytes = Apply(std::move(data.bytes));
  }

  std::atomic<int> encrypted{0};
  std::atomic<int> decrypted{0};
  std::atomic<bool> lastCompressed{false};
};

}  // namespace net
