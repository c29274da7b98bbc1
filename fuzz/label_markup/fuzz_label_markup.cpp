// The label's markup parser over any bytes. Every drawn character keeps its place
// in the raw text (indices rise and stay inside it), every link index names a
// link, and without markup each decoded character is drawn.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/toolkit/label_markup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::u32string decoded = toolkit::DecodeText(text);
  const toolkit::MarkedText marked = toolkit::ParseMarkup(text, true, engine::Color32(1, 2, 3, 4));
  int32_t last = -1;
  for (const toolkit::MarkedChar& c : marked.chars) {
    if (c.index <= last || static_cast<size_t>(c.index) >= decoded.size()) std::abort();
    if (decoded[static_cast<size_t>(c.index)] != c.c) std::abort();
    if (c.link >= static_cast<int32_t>(marked.links.size())) std::abort();
    last = c.index;
  }
  if (toolkit::ParseMarkup(text, false, engine::Color32()).chars.size() != decoded.size()) std::abort();
  return 0;
}
