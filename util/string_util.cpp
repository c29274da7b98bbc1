#include "util/string_util.h"

#include <cstdint>

#include "util/errors.h"

namespace zorv::util {
namespace {

// 0 for characters Escape leaves alone, else the letter after the backslash.
struct EscapeTable {
  char letter[256] = {};
  constexpr EscapeTable() {
    letter[static_cast<unsigned char>('\\')] = '\\';
    letter[static_cast<unsigned char>('"')] = '"';
    letter[static_cast<unsigned char>('\'')] = '\'';
    letter[static_cast<unsigned char>('\n')] = 'n';
    letter[static_cast<unsigned char>('\r')] = 'r';
    letter[static_cast<unsigned char>('\t')] = 't';
    letter[static_cast<unsigned char>('\v')] = 'v';
    letter[static_cast<unsigned char>('\a')] = 'a';
    letter[static_cast<unsigned char>('\b')] = 'b';
    letter[static_cast<unsigned char>('\f')] = 'f';
  }
};
constexpr EscapeTable kEscape;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// UTF-16 code units of the UTF-8 character starting with byte b (a 4-byte form is a
// surrogate pair); stray bytes count as one unit each.
size_t Utf8Length(unsigned char b) {
  if (b >= 0xF0 && b < 0xF8) return 4;
  if (b >= 0xE0 && b < 0xF0) return 3;
  if (b >= 0xC0 && b < 0xE0) return 2;
  return 1;
}

// Collects decoded code units, pairing surrogates; a lone one becomes U+FFFD.
class UnitWriter {
 public:
  explicit UnitWriter(std::string& out) : out_(out) {}
  void Unit(uint32_t u) {
    if (u >= 0xDC00 && u <= 0xDFFF && high_) {
      AppendUtf8(out_, 0x10000 + ((high_ - 0xD800) << 10) + (u - 0xDC00));
      high_ = 0;
      return;
    }
    Flush();
    if (u >= 0xD800 && u <= 0xDBFF) {
      high_ = u;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      AppendUtf8(out_, 0xFFFD);
    } else {
      AppendUtf8(out_, u);
    }
  }
  void Text(std::string_view s) {
    if (s.empty()) return;
    Flush();
    out_.append(s);
  }
  void Flush() {
    if (high_) AppendUtf8(out_, 0xFFFD);
    high_ = 0;
  }

 private:
  std::string& out_;
  uint32_t high_ = 0;
};

}  // namespace

void StringUtil::AppendEscaped(std::string& out, std::string_view text) {
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char letter = kEscape.letter[static_cast<unsigned char>(text[i])];
    if (letter == 0) continue;
    out.append(text.data() + start, i - start);
    out += '\\';
    out += letter;
    start = i + 1;
  }
  out.append(text.data() + start, text.size() - start);
}

std::string StringUtil::Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  AppendEscaped(out, text);
  return out;
}

std::string StringUtil::Unescape(std::string_view text) {
  const size_t first = text.find('\\');
  if (first == std::string_view::npos || first + 1 == text.size()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  out.append(text.data(), first);
  bool replaced = false;
  bool unicode = false;
  size_t i = first;
  while (i < text.size()) {
    const char ch = text[i];
    if (ch != '\\' || i + 1 == text.size()) {
      out += ch;
      ++i;
      continue;
    }
    const char c = text[i + 1];
    char to = 0;
    switch (c) {
      case '"': case '\'': case '\\': to = c; break;
      case 'a': to = '\a'; break;
      case 'b': to = '\b'; break;
      case 'f': to = '\f'; break;
      case 'n': to = '\n'; break;
      case 'r': to = '\r'; break;
      case 't': to = '\t'; break;
      case 'v': to = '\v'; break;
      case 'u': unicode = true; break;
      default: break;
    }
    if (to != 0) {
      out += to;
      replaced = true;
    } else {
      out += '\\';
      out += c;
    }
    i += 2;
  }
  if (!replaced) out.assign(text);
  if (unicode) return ParseUnicode(out);
  return out;
}

std::string StringUtil::ParseUnicode(std::string_view text) {
  if (text.empty()) return {};
  std::string out;
  out.reserve(text.size());
  UnitWriter writer(out);
  size_t i = 0;
  size_t literal = 0;  // start of text not yet copied out
  while (i < text.size()) {
    if (text[i] != '\\') {
      ++i;
      continue;
    }
    if (i + 1 >= text.size() || text[i + 1] != 'u') {
      // A lone backslash (or one before another backslash) stays as it is; the next
      // backslash starts its own candidate.
      i += 1;
      continue;
    }
    // "\u": the next four code units complete the sequence.
    size_t j = i + 2;
    size_t units = 0;
    while (units < 4 && j < text.size()) {
      const size_t len = Utf8Length(static_cast<unsigned char>(text[j]));
      units += len == 4 ? 2 : 1;
      j += len;
    }
    if (units < 4 || j > text.size()) break;  // incomplete at the end: copied out as is
    uint32_t value = 0;
    for (size_t k = i + 2; k < i + 6; ++k) {
      const int d = j == i + 6 ? HexDigit(text[k]) : -1;
      if (d < 0) {
        throw FormatError("Could not find any recognizable digits in \"" +
                          std::string(text.substr(i + 2, j - i - 2)) + "\"");
      }
      value = (value << 4) | static_cast<uint32_t>(d);
    }
    writer.Text(text.substr(literal, i - literal));
    writer.Unit(value);
    i += 6;
    literal = i;
  }
  writer.Text(text.substr(literal));
  writer.Flush();
  return out;
}

size_t WhiteSpaceAt(std::string_view text, size_t i) {
  const auto b = static_cast<unsigned char>(text[i]);
  if (b == ' ' || (b >= 9 && b <= 13)) return 1;
  if (b < 0xC2) return 0;
  const size_t left = text.size() - i;
  if (b == 0xC2) return left >= 2 && (static_cast<unsigned char>(text[i + 1]) == 0x85 ||
                                      static_cast<unsigned char>(text[i + 1]) == 0xA0)
                            ? 2 : 0;
  if (left < 3 || (b != 0xE1 && b != 0xE2 && b != 0xE3)) return 0;
  const auto b1 = static_cast<unsigned char>(text[i + 1]);
  const auto b2 = static_cast<unsigned char>(text[i + 2]);
  if (b == 0xE1) return b1 == 0x9A && b2 == 0x80 ? 3 : 0;
  if (b == 0xE3) return b1 == 0x80 && b2 == 0x80 ? 3 : 0;
  if (b1 == 0x80) return (b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF ? 3 : 0;
  if (b1 == 0x81) return b2 == 0x9F ? 3 : 0;
  return 0;
}

size_t WhiteSpaceAtEnd(std::string_view text) {
  const size_t n = text.size();
  if (n == 0) return 0;
  const auto last = static_cast<unsigned char>(text[n - 1]);
  if (last < 0x80) return WhiteSpaceAt(text, n - 1);
  if (n >= 2 && WhiteSpaceAt(text, n - 2) == 2) return 2;
  if (n >= 3 && WhiteSpaceAt(text, n - 3) == 3) return 3;
  return 0;
}

std::string_view TrimWhiteSpace(std::string_view text) {
  size_t a = 0;
  while (a < text.size()) {
    const size_t w = WhiteSpaceAt(text, a);
    if (w == 0) break;
    a += w;
  }
  text.remove_prefix(a);
  while (!text.empty()) {
    const size_t w = WhiteSpaceAtEnd(text);
    if (w == 0) break;
    text.remove_suffix(w);
  }
  return text;
}

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

char32_t DecodeUtf8At(std::string_view s, size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
  if (extra < 0) {
    ++i;
    return U'\uFFFD';
  }
  char32_t c = extra == 0 ? b : b & (0x3F >> extra);
  size_t j = 1;
  for (; j <= static_cast<size_t>(extra) && i + j < s.size(); ++j) {
    auto cont = static_cast<unsigned char>(s[i + j]);
    if ((cont & 0xC0) != 0x80) break;
    c = (c << 6) | (cont & 0x3F);
  }
  i += j;
  if (j != static_cast<size_t>(extra) + 1) return U'\uFFFD';
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  if (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return U'\uFFFD';
  return c;
}

std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) out += DecodeUtf8At(s, i);
  return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace zorv::util
