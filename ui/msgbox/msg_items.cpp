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

// Whether the character at text[i] is a decimal digit; i moves past it. Malformed
// UTF-8 is no digit, nor are characters past U+FFFF (two code units to the
// platform's test).
bool DigitAt(std::string_view text, size_t& i) {
  const uint32_t cp = detail::DecodeAt(text, i);
  return cp <= 0xFFFF && detail::IsDecimalDigit(static_cast<char16_t>(cp));
}

void StoreToken(std::string_view token, MsgStyle& style) {
  size_t keyEnd = 0;
  while (keyEnd < token.size()) {
    size_t next = keyEnd;
    if (DigitAt(token, next)) break;
    keyEnd = next;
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
