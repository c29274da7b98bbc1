#include "ui/msgbox/msg_items.h"

#include <cstdint>

#include "core/utf16.h"
#include "platform/engine/log.h"

namespace orlith {

void MsgStyle::Set(std::string_view key, int32_t value) {
  for (auto& [k, v] : entries_) {
    if (SameKey(k, key)) {
      v = value;
      return;
    }
  }
  entries_.emplace_back(key, value);
}

namespace {

bool IsSpace(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// The length of the character at text[i] and whether it is a decimal digit. Bytes
// that do not decode as UTF-8 count one at a time, as no digit; characters past
// U+FFFF are no digit (they are two code units to the platform's test).
std::pair<size_t, bool> DigitAt(std::string_view text, size_t i) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  if (b0 < 0x80) return {1, b0 >= '0' && b0 <= '9'};
  size_t len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
  if (len == 0 || i + len > text.size()) return {1, false};
  char32_t cp = b0 & (0x7F >> len);
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return {1, false};
    cp = (cp << 6) | (b & 0x3F);
  }
  return {len, cp <= 0xFFFF && detail::IsDecimalDigit(static_cast<char16_t>(cp))};
}

void StoreToken(std::string_view token, MsgStyle& style) {
  size_t keyEnd = 0;
  while (keyEnd < token.size()) {
    const auto c = static_cast<unsigned char>(token[keyEnd]);
    if (c < 0x80) {  // the common case, without decoding
      if (c >= '0' && c <= '9') break;
      ++keyEnd;
      continue;
    }
    auto [len, digit] = DigitAt(token, keyEnd);
    if (digit) break;
    keyEnd += len;
  }
  if (keyEnd == 0) return;  // a leading digit: no key
  const std::string_view key = token.substr(0, keyEnd);
  const std::string_view number = token.substr(keyEnd);
  // ASCII digits only, at most 2^31 - 1; anything else is a fault of the text.
  int64_t value = 0;
  for (char c : number) {
    if (c < '0' || c > '9' || (value = value * 10 + (c - '0')) > INT32_MAX) {
      engine::Log::Error("MsgBox invalid style : " + std::string(key) + std::string(number));
      value = 0;
      break;
    }
  }
  style.Set(key, static_cast<int32_t>(value));
}

}  // namespace

std::string_view detail::ParseMsgItem(std::string_view item, MsgStyle& style, bool& styled) {
  size_t i = 0;
  while (i < item.size() && IsSpace(item[i])) ++i;
  if (i == item.size() || item[i] != '{') return item;
  ++i;
  while (i < item.size()) {
    while (i < item.size() && IsSpace(item[i])) ++i;
    if (i == item.size()) break;
    if (item[i] == '}') {
      styled = true;
      return item.substr(i + 1);
    }
    const size_t from = i;
    while (i < item.size() && !IsSpace(item[i]) && item[i] != '}') ++i;
    StoreToken(item.substr(from, i - from), style);
  }
  style.Clear();
  return item;
}

}  // namespace orlith
