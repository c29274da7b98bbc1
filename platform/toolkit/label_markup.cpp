#include "platform/toolkit/label_markup.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace toolkit {

bool IsAscii(std::string_view text) {
  // Every byte's top bit gathered, eight bytes a load: a label's text of a few
  // words is two or three loads, where a byte loop (vectorised or not) pays its
  // set-up and tail at every layout. The last word overlaps the one before it.
  const char* p = text.data();
  const size_t n = text.size();
  uint64_t any = 0;
  if (n >= 8) {
    uint64_t w;
    for (size_t i = 0; i + 8 < n; i += 8) {
      std::memcpy(&w, p + i, 8);
      any |= w;
    }
    std::memcpy(&w, p + n - 8, 8);
    any |= w;
  } else {
    for (size_t i = 0; i < n; ++i) any |= static_cast<unsigned char>(p[i]);
  }
  return (any & 0x8080808080808080ull) == 0;
}

std::u32string DecodeText(std::string_view text) {
  std::u32string out;
  DecodeTextInto(text, out);
  return out;
}

void DecodeTextInto(std::string_view text, std::u32string& out) {
  // At most one code point per byte: written through a pointer, cut to length after.
  out.resize(text.size());
  char32_t* const o = out.data();
  size_t n = 0;
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      o[n++] = b;
      ++i;
      continue;
    }
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    bool ok = len > 0 && i + static_cast<size_t>(len) <= text.size();
    for (int k = 1; ok && k < len; ++k) {
      const auto cb = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      if ((cb >> 6) != 2) ok = false;
      cp = (cp << 6) | (cb & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are malformed too.
    if (ok && ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
               (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)) {
      ok = false;
    }
    if (!ok) {
      o[n++] = 0xFFFD;
      ++i;
      continue;
    }
    o[n++] = cp;
    i += static_cast<size_t>(len);
  }
  out.resize(n);
}

MarkedText ParseMarkup(std::string_view text, bool markup, engine::Color32 base) {
  MarkedText out;
  ParseMarkupInto(text, markup, base, out);
  return out;
}

void ParseMarkupInto(std::string_view text, bool markup, engine::Color32 base, MarkedText& out) {
  out.chars.clear();
  out.links.clear();
  auto parse = [&](auto codePoints) {
    out.chars.reserve(codePoints.size());
    MarkupReader reader(codePoints, markup, base, out.links);
    for (MarkedChar mc; reader.Next(mc);) out.chars.push_back(mc);
  };
  if (IsAscii(text)) {
    parse(text);
    return;
  }
  thread_local std::u32string decoded;  // lent from call to call, per thread
  DecodeTextInto(text, decoded);
  parse(std::u32string_view(decoded));
}

}  // namespace toolkit
