#include "platform/toolkit/label_markup.h"

#include <algorithm>

namespace toolkit {

namespace {

int Hex(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

// Whether `s` has the ASCII text `what` at `at`.
template <class View>
bool StartsWith(View s, size_t at, std::string_view what) {
  if (s.size() - at < what.size()) return false;
  for (size_t k = 0; k < what.size(); ++k) {
    if (static_cast<char32_t>(s[at + k]) != static_cast<char32_t>(what[k])) return false;
  }
  return true;
}

// The parse over code points: the decoded text, or an ASCII text as it stands (its
// bytes are its code points).
template <class View>
void ParseCodePoints(View s, bool markup, engine::Color32 base, MarkedText& out) {
  thread_local std::vector<engine::Color32> colours;  // lent from call to call, per thread
  out.chars.clear();
  out.links.clear();
  out.chars.reserve(s.size());
  colours.assign(1, base);
  int32_t link = -1;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<char32_t>(s[i]);
    if (markup && c == '[') {
      if (StartsWith(s, i, "[-]")) {
        if (colours.size() > 1) colours.pop_back();
        i += 3;
        continue;
      }
      if (StartsWith(s, i, "[/url]")) {
        link = -1;
        i += 6;
        continue;
      }
      if (StartsWith(s, i, "[url=")) {
        size_t close = i + 5;
        while (close < s.size() && static_cast<char32_t>(s[close]) != ']') ++close;
        if (close < s.size()) {
          std::string url;
          for (size_t k = i + 5; k < close; ++k) {
            const auto u = static_cast<char32_t>(s[k]);
            if (u < 0x80) url.push_back(static_cast<char>(u));  // links are ASCII addresses
          }
          out.links.push_back(std::move(url));
          link = static_cast<int32_t>(out.links.size()) - 1;
          i = close + 1;
          continue;
        }
      }
      if (s.size() - i >= 8 && static_cast<char32_t>(s[i + 7]) == ']') {
        int v[6];
        bool hex = true;
        for (int k = 0; k < 6 && hex; ++k) hex = (v[k] = Hex(static_cast<char32_t>(s[i + 1 + static_cast<size_t>(k)]))) >= 0;
        if (hex) {
          colours.emplace_back(static_cast<uint8_t>(v[0] * 16 + v[1]), static_cast<uint8_t>(v[2] * 16 + v[3]),
                               static_cast<uint8_t>(v[4] * 16 + v[5]), base.a);
          i += 8;
          continue;
        }
      }
    }
    out.chars.push_back({c, static_cast<int32_t>(i), colours.back(), link});
    ++i;
  }
}

}  // namespace

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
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
  if (IsAscii(text)) {
    ParseCodePoints(text, markup, base, out);
    return;
  }
  thread_local std::u32string decoded;  // lent from call to call, per thread
  DecodeTextInto(text, decoded);
  ParseCodePoints(std::u32string_view(decoded), markup, base, out);
}

}  // namespace toolkit
