// platform/toolkit/label_markup.h
#pragma once
// The label's markup: [RRGGBB] starts a colour (hex, either case), [-] returns to
// the colour before it, [url=...] and [/url] mark a link. None of them is drawn.
// Anything else in brackets is ordinary text. Pure functions, any thread; the
// parser is total over any bytes (malformed UTF-8 reads as U+FFFD per byte).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math/color.h"

namespace toolkit {

struct MarkedChar {
  char32_t c = 0;
  int32_t index = 0;  // character (code point) index in the raw text
  engine::Color32 color;
  int32_t link = -1;  // which link it is in, -1 none
};

struct MarkedText {
  std::vector<MarkedChar> chars;
  std::vector<std::string> links;  // the url of each link
};

// Decodes `text`; with `markup` false every character is drawn. `base` is the
// colour outside any colour tag.
MarkedText ParseMarkup(std::string_view text, bool markup, engine::Color32 base);
// The same into `out`, keeping its storage, so a layout each frame allocates nothing.
void ParseMarkupInto(std::string_view text, bool markup, engine::Color32 base, MarkedText& out);

// Whether every byte is below 0x80: such a text is its own code points.
bool IsAscii(std::string_view text);

// The code points of UTF-8 text (malformed bytes read as U+FFFD, one each).
std::u32string DecodeText(std::string_view text);
void DecodeTextInto(std::string_view text, std::u32string& out);

}  // namespace toolkit
