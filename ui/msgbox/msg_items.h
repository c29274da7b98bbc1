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
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orlith {

// The style of one item: key → number, a later key replacing an earlier one.
class MsgStyle {
 public:
  std::optional<int32_t> Get(std::string_view key) const;
  bool Has(std::string_view key) const { return Get(key).has_value(); }
  // The key's number, or fallback without the key.
  int32_t Value(std::string_view key, int32_t fallback = 0) const { return Get(key).value_or(fallback); }
  void Set(std::string_view key, int32_t value);
  void Clear() { entries_.clear(); }
  bool empty() const { return entries_.empty(); }
  const std::vector<std::pair<std::string, int32_t>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, int32_t>> entries_;
};

// Called once per item, in order, also for empty ones. The style is null for a plain
// item or an unclosed block; it is one object for all items, cleared after each
// call, so a builder copies what it keeps.
using MsgItemSink = std::function<void(std::string_view text, const MsgStyle* style)>;

void ParseMsgItems(std::string_view items, const MsgItemSink& sink);

}  // namespace orlith
