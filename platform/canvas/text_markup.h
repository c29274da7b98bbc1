// platform/canvas/text_markup.h
#pragma once
// The rich-text markup of canvas texts: <b>, <i>, <size=n> (n a whole number of
// pixels, 1 to 9999) and <color=#rrggbb> or <color=#rrggbbaa>, each closed by its
// own </b>, </i>, </size> or </color>. Tags nest: a closing tag closes the innermost
// open tag only when it is of the same kind. A tag that is unknown, malformed,
// never closed, or closes nothing open stays text and is drawn as written.
// Pure functions; any thread.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/engine/math/color.h"

namespace canvas {

// One code point of the input and the style in force at it.
struct MarkupChar {
  char32_t c = 0;
  bool tag = false;   // part of a matched tag: takes no room and draws nothing
  bool bold = false;
  bool italic = false;
  int32_t size = 0;   // 0: the text's own size
  bool hasColor = false;
  engine::Color32 color;
};

// One entry per code point of `text`, in order.
std::vector<MarkupChar> ParseMarkup(std::u32string_view text);

}  // namespace canvas
