// ui/msgbox/msg_items.h
#pragma once
// The item strings of message boxes: items split at '|', each with an optional
// leading style block, as in "{s1}OK|{s2 t}Cancel". Leading characters up to U+0020
// are skipped before looking for '{'; inside the block, tokens are separated by
// characters up to U+0020 and the block ends at '}'. A token is a key up to its first
// Unicode decimal digit, then an ASCII 32-bit decimal number (absent: 0). A token
// that starts with a digit is ignored; a number that does not read logs
// "MsgBox invalid style : " + key + number text and stores 0. An item whose block
// never closes is passed whole as its text, without a style. Any thread.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace orlith {

// The style of one item: key → number, a later key replacing an earlier one. The
// keys view the item string, so a style is read during the builder's call only.
class MsgStyle {
 public:
  std::optional<int32_t> Get(std::string_view key) const {
    for (const auto& [k, v] : entries_) {
      if (SameKey(k, key)) return v;
    }
    return std::nullopt;
  }
  bool Has(std::string_view key) const { return Get(key).has_value(); }
  // The key's number, or fallback without the key.
  int32_t Value(std::string_view key, int32_t fallback = 0) const { return Get(key).value_or(fallback); }
  void Set(std::string_view key, int32_t value);
  void Clear() { entries_.clear(); }
  bool empty() const { return entries_.empty(); }
  const std::vector<std::pair<std::string_view, int32_t>>& entries() const { return entries_; }

 private:
  // Keys are a character or two: a plain loop beats a call to memcmp.
  static bool SameKey(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }
  std::vector<std::pair<std::string_view, int32_t>> entries_;
};

namespace detail {
// One item: its text, with its block's tokens stored in style and styled set when
// the item has a closed block.
std::string_view ParseMsgItem(std::string_view item, MsgStyle& style, bool& styled);
}  // namespace detail

// sink(text, style) is called once per item, in order, also for empty ones. The
// style is null for a plain item or an unclosed block; it is one object for all
// items, cleared after each call, so a builder copies what it keeps.
template <class Sink>
void ParseMsgItems(std::string_view items, Sink&& sink) {
  if (items.empty()) return;
  MsgStyle style;
  for (size_t from = 0;;) {
    const size_t bar = items.find('|', from);
    const std::string_view item = items.substr(from, bar == std::string_view::npos ? std::string_view::npos : bar - from);
    bool styled = false;
    const std::string_view text = detail::ParseMsgItem(item, style, styled);
    sink(text, styled ? static_cast<const MsgStyle*>(&style) : nullptr);
    style.Clear();
    if (bar == std::string_view::npos) return;
    from = bar + 1;
  }
}

}  // namespace orlith
