// Canvas text markup and layout over any bytes. The first four bytes pick the
// layout settings (extents, anchor, wrap, truncate); the rest is the text, UTF-8 or
// not. The markup keeps one entry per code point and styles only inside matched
// tags; the layout draws whole quads at finite places, within the lines it keeps.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/canvas/text_generator.h"
#include "platform/canvas/text_markup.h"
#include "util/string_util.h"

namespace {

engine::Ref<engine::Font>& TheFont() {
  static engine::Ref<engine::Font> font = engine::Font::GetBuiltin("Arial.ttf");
  return font;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  std::string_view text(reinterpret_cast<const char*>(data + 4), size - 4);
  std::u32string chars = zorv::util::DecodeUtf8(text);

  std::vector<canvas::MarkupChar> marks = canvas::ParseMarkup(chars);
  if (marks.size() != chars.size()) __builtin_trap();
  bool anyOpen = false;
  for (size_t i = 0; i < marks.size(); ++i) {
    const canvas::MarkupChar& m = marks[i];
    if (m.c != chars[i] || m.size < 0 || m.size > 9999) __builtin_trap();
    if (m.c == '<') anyOpen = true;
    if ((m.tag || m.bold || m.italic || m.hasColor || m.size) && !anyOpen) __builtin_trap();  // no tag before a '<'
  }

  engine::Ref<engine::Font>& font = TheFont();
  if (!font.Live()) return 0;
  canvas::TextGenerationSettings s;
  s.font = font;
  s.fontSize = 8 + data[0] % 24;
  s.generationExtents = {static_cast<float>(data[1] % 4 == 0 ? 0 : data[1]), static_cast<float>(data[2] % 3 == 0 ? 0 : data[2])};
  s.textAnchor = static_cast<canvas::TextAnchor>(data[3] % 9);
  s.horizontalOverflow = (data[3] & 0x10) ? canvas::HorizontalWrapMode::Overflow : canvas::HorizontalWrapMode::Wrap;
  s.verticalOverflow = (data[3] & 0x20) ? canvas::VerticalWrapMode::Overflow : canvas::VerticalWrapMode::Truncate;
  s.richText = (data[3] & 0x40) == 0;
  canvas::TextGenerator g;
  if (!g.Populate(text, s)) __builtin_trap();
  if (g.vertexCount() % 4 != 0 || g.characterCount() > static_cast<int32_t>(chars.size())) __builtin_trap();
  if (g.lineCount() > static_cast<int32_t>(chars.size()) + 1) __builtin_trap();
  int32_t previous = -1;
  for (const canvas::UILineInfo& line : g.lines()) {
    if (line.startCharIdx <= previous && !(line.startCharIdx == previous && previous == static_cast<int32_t>(chars.size())))
      __builtin_trap();
    previous = line.startCharIdx;
  }
  for (const canvas::UIVertex& v : g.verts()) {
    if (!std::isfinite(v.position.x) || !std::isfinite(v.position.y)) __builtin_trap();
  }
  return 0;
}
