#include "util/security/base64.h"

#include <stdexcept>

namespace zorv::security::base64 {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int ValueOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::string Encode(std::span<const uint8_t> bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  if (const size_t rest = bytes.size() - i; rest > 0) {
    const uint32_t v = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::vector<uint8_t>> Decode(std::string_view text, std::string* error, bool skipSpace) {
  auto fail = [&](const char* why) -> std::optional<std::vector<uint8_t>> {
    if (error) *error = why;
    return std::nullopt;
  };
  std::string clean;
  clean.reserve(text.size());
  for (char c : text) {
    if (!skipSpace || !IsSpace(c)) clean += c;
  }
  if (clean.size() % 4 != 0) return fail("The input is not a valid Base-64 string: its length is not a multiple of 4.");
  size_t padding = 0;
  while (padding < clean.size() && clean[clean.size() - 1 - padding] == '=') ++padding;
  if (padding > 2) return fail("The input is not a valid Base-64 string: too much padding.");
  std::vector<uint8_t> out;
  out.reserve(clean.size() / 4 * 3);
  uint32_t acc = 0;
  const size_t data = clean.size() - padding;
  for (size_t i = 0; i < data; ++i) {
    const int v = ValueOf(clean[i]);
    if (v < 0) return fail("The input is not a valid Base-64 string: it holds a non-base 64 character.");
    acc = (acc << 6) | static_cast<uint32_t>(v);
    if (i % 4 == 3) {
      out.push_back(static_cast<uint8_t>(acc >> 16));
      out.push_back(static_cast<uint8_t>(acc >> 8));
      out.push_back(static_cast<uint8_t>(acc));
      acc = 0;
    }
  }
  if (padding == 1) {
    out.push_back(static_cast<uint8_t>(acc >> 10));
    out.push_back(static_cast<uint8_t>(acc >> 2));
  } else if (padding == 2) {
    out.push_back(static_cast<uint8_t>(acc >> 4));
  }
  return out;
}

std::vector<uint8_t> DecodeOrThrow(std::string_view text) {
  std::string error;
  auto bytes = Decode(text, &error);
  if (!bytes) throw std::invalid_argument(error);
  return std::move(*bytes);
}

}  // namespace zorv::security::base64
