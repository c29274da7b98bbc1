#include "platform/canvas/text_markup.h"

#include <optional>

namespace canvas {
namespace {

enum class Kind : uint8_t { Bold, Italic, Size, Color };

struct Tag {
  Kind kind;
  bool closing;
  size_t begin, end;  // [begin, end) in the text, '<' to '>' inclusive
  int32_t size = 0;
  engine::Color32 color;
};

int HexDigit(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

std::optional<engine::Color32> ParseColor(std::u32string_view hex) {
  if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
  uint8_t channel[4] = {0, 0, 0, 255};
  for (size_t i = 0; i < hex.size(); i += 2) {
    int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    channel[i / 2] = static_cast<uint8_t>(hi * 16 + lo);
  }
  return engine::Color32(channel[0], channel[1], channel[2], channel[3]);
}

std::optional<int32_t> ParseSize(std::u32string_view digits) {
  if (digits.empty() || digits.size() > 4) return std::nullopt;
  int32_t n = 0;
  for (char32_t c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<int32_t>(c - '0');
  }
  if (n < 1) return std::nullopt;
  return n;
}

// The tag spelled by body (between '<' and '>'), if it is one we know.
std::optional<Tag> ReadTag(std::u32string_view body) {
  Tag t{};
  t.closing = !body.empty() && body[0] == '/';
  if (t.closing) body.remove_prefix(1);
  if (body == U"b") {
    t.kind = Kind::Bold;
  } else if (body == U"i") {
    t.kind = Kind::Italic;
  } else if (t.closing && body == U"size") {
    t.kind = Kind::Size;
  } else if (t.closing && body == U"color") {
    t.kind = Kind::Color;
  } else if (!t.closing && body.starts_with(U"size=")) {
    std::optional<int32_t> n = ParseSize(body.substr(5));
    if (!n) return std::nullopt;
    t.kind = Kind::Size;
    t.size = *n;
  } else if (!t.closing && body.starts_with(U"color=#")) {
    std::optional<engine::Color32> c = ParseColor(body.substr(7));
    if (!c) return std::nullopt;
    t.kind = Kind::Color;
    t.color = *c;
  } else {
    return std::nullopt;
  }
  return t;
}

}  // namespace

std::vector<MarkupChar> ParseMarkup(std::u32string_view text) {
  // Find the tags, then pair them: a closing tag matches the innermost open tag of
  // its kind only when that is the innermost of all, so pairs always nest.
  std::vector<Tag> tags;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '<') continue;
    size_t close = i + 1;
    while (close < text.size() && text[close] != '>' && text[close] != '<') ++close;
    if (close >= text.size() || text[close] != '>') continue;  // a later '<' may start one
    if (std::optional<Tag> t = ReadTag(text.substr(i + 1, close - i - 1))) {
      t->begin = i;
      t->end = close + 1;
      tags.push_back(*t);
      i = close;
    }
  }
  std::vector<size_t> open;     // indices into tags
  std::vector<uint8_t> paired(tags.size(), 0);
  for (size_t n = 0; n < tags.size(); ++n) {
    if (!tags[n].closing) {
      open.push_back(n);
    } else if (!open.empty() && tags[open.back()].kind == tags[n].kind) {
      paired[open.back()] = paired[n] = 1;
      open.pop_back();
    }
  }

  std::vector<MarkupChar> out(text.size());
  for (size_t i = 0; i < text.size(); ++i) out[i].c = text[i];
  // The style before each open tag, innermost last.
  std::vector<MarkupChar> saved;
  MarkupChar style;
  size_t next = 0;  // next tag
  for (size_t i = 0; i < text.size();) {
    if (next < tags.size() && tags[next].begin == i && paired[next]) {
      const Tag& t = tags[next];
      if (!t.closing) {
        saved.push_back(style);
        switch (t.kind) {
          case Kind::Bold: style.bold = true; break;
          case Kind::Italic: style.italic = true; break;
          case Kind::Size: style.size = t.size; break;
          case Kind::Color:
            style.hasColor = true;
            style.color = t.color;
            break;
        }
      }
      // Tag characters carry the style around them: the opening tag the new one,
      // the closing tag the one it ends.
      for (size_t k = t.begin; k < t.end; ++k) {
        MarkupChar& m = out[k];
        char32_t c = m.c;
        m = style;
        m.c = c;
        m.tag = true;
      }
      if (t.closing) {
        style = saved.back();
        saved.pop_back();
      }
      i = t.end;
      ++next;
      continue;
    }
    if (next < tags.size() && tags[next].begin == i) ++next;  // an unpaired tag: text
    char32_t c = out[i].c;
    out[i] = style;
    out[i].c = c;
    out[i].tag = false;
    ++i;
  }
  return out;
}

}  // namespace canvas
