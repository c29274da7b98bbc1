// Colouring the pressed link of a label text (possibly server data), pressed then
// released, over any bytes and any hit index (the first two bytes, little end
// first; the rest is the text). Each step leaves the text or inserts the colour tag
// (8 bytes) and "[-]" (3 bytes), or takes them out again; the byte offset of any
// number of code points stays inside the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "widgets/layout/toolkit_extend.h"

namespace {

bool Grew(size_t before, size_t after) {
  const size_t d = after - before;
  return after >= before && (d == 0 || d == 8 || d == 11);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int32_t hit = static_cast<int32_t>(data[0] | (data[1] << 8)) - 2;  // -2 .. 65533
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  const engine::Color32 colour(data[0], data[1], 0x5A, 255);
  const std::string down = orlith::ToolkitExtend::UrlPressColorText(text, hit, colour, true);
  if (!Grew(text.size(), down.size())) std::abort();
  const std::string up = orlith::ToolkitExtend::UrlPressColorText(down, hit, colour, false);
  if (!Grew(up.size(), down.size())) std::abort();
  for (const std::string* s : {&down, &up}) {
    const int32_t bytes = orlith::ToolkitExtend::Utf8ByteCount(*s, hit);
    if (bytes < 0 || static_cast<size_t>(bytes) > s->size()) std::abort();
  }
  return 0;
}
