// The message box's item strings over any bytes, as a script or a translation hands
// them over: every item reaches the builder, its text a part of the input, and
// nothing throws.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ui/msgbox/msg_items.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t items = 0;
  orlith::ParseMsgItems(input, [&](std::string_view text, const orlith::MsgStyle* style) {
    ++items;
    if (text.data() < input.data() || text.data() + text.size() > input.data() + input.size()) std::abort();
    if (style) {
      for (const auto& [key, value] : style->entries()) {
        if (key.empty()) std::abort();
        (void)value;
      }
    }
  });
  size_t bars = 0;
  for (char c : input) bars += c == '|';
  if (!input.empty() && items != bars + 1) std::abort();
  return 0;
}
