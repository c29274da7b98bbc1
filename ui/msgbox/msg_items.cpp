#include "ui/msgbox/msg_items.h"

#include <charconv>

#include "core/utf16.h"
#include "platform/engine/log.h"

namespace orlith {

std::optional<int32_t> MsgStyle::Get(std::string_view key) const {
  for (const auto& [k, v] : entries_) {
    if (k == key) return v;
  }
  return std::nullopt;
}

void MsgStyle::Set(std::string_view key, int32_t value) {
  for (auto& [k, v] : entries_) {
    if (k == key) {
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
    auto [len, digit] = DigitAt(token, keyEnd);
    if (digit) break;
    keyEnd += len;
  }
  if (keyEnd == 0) return;  // a leading digit: no key
  const std::string_view key = token.substr(0, keyEnd);
  const std::string_view number = token.substr(keyEnd);
  int32_t value = 0;
  if (!number.empty()) {
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec != std::errc() || end != number.data() + number.size()) {
      engine::Log::Error("MsgBox invalid style : " + std::string(key) + std::string(number));
      value = 0;
    }
  }
  style.Set(key, value);
}

void ParseItem(std::string_view item, MsgStyle& style, const MsgItemSink& sink) {
  size_t i = 0;
  while (i < item.size() && IsSpace(item[i])) ++i;
  if (i == item.size() || item[i] != '{') {
    sink(item, nullptr);
    return;
  }
  ++i;
  while (i < item.size()) {
    while (i < item.size() && IsSpace(item[i])) ++i;
    if (i == item.size()) break;
    if (item[i] == '}') {
      sink(item.substr(i + 1), &style);
      style.Clear();
      return;
    }
    const size_t from = i;
    while (i < item.size() && !IsSpace(item[i]) && item[i] != '}') ++i;
    StoreToken(item.substr(from, i - from), style);
  }
  style.Clear();
  sink(item, nullptr);
}

}  // namespace

void ParseMsgItems(std::string_view items, const MsgItemSink& sink) {
  if (items.empty()) return;
  MsgStyle style;
  for (size_t from = 0;;) {
    const size_t bar = items.find('|', from);
    ParseItem(items.substr(from, bar == std::string_view::npos ? std::string_view::npos : bar - from), style, sink);
    if (bar == std::string_view::npos) return;
    from = bar + 1;
  }
}

}  // namespace orlith
