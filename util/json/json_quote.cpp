/*
 * Writes text as a quoted JSON string, looking each byte up in a compile-time table chosen by
 * options.shortEscapes and copying the runs between escapes whole.
 */
#include "util/json/json_quote.h"

namespace zorv::json {
namespace {

// For each byte: 0 when it stays, 'u' for \u00xx, else the letter after the backslash.
struct EscapeTable {
  char letter[256] = {};
  constexpr explicit EscapeTable(ShortEscapes form) {
    for (int c = 0; c < 0x20; ++c) letter[c] = 'u';
    letter[static_cast<unsigned char>('"')] = '"';
    letter[static_cast<unsigned char>('\\')] = '\\';
    if (form != ShortEscapes::None) {
      letter[static_cast<unsigned char>('\n')] = 'n';
      letter[static_cast<unsigned char>('\r')] = 'r';
      letter[static_cast<unsigned char>('\t')] = 't';
    }
    if (form == ShortEscapes::All) {
      letter[static_cast<unsigned char>('\b')] = 'b';
      letter[static_cast<unsigned char>('\f')] = 'f';
    }
  }
};

// Indexed by the numeric value of ShortEscapes, so the order must follow the enum.
constexpr EscapeTable kTables[] = {EscapeTable(ShortEscapes::None), EscapeTable(ShortEscapes::Lines),
                                   EscapeTable(ShortEscapes::All)};

}  // namespace

void AppendQuoted(std::string& out, std::string_view text, QuoteOptions options) {
  static constexpr char kHex[] = "0123456789abcdef";
  const EscapeTable& table = kTables[static_cast<size_t>(options.shortEscapes)];
  // Enough when nothing is escaped. text must not point into out, whose buffer may move here.
  out.reserve(out.size() + text.size() + 2);
  out += '"';
  size_t plain = 0;  // start of the bytes not yet copied
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const char letter = table.letter[c];
    if (letter == 0) continue;
    // For a"b this copies a, the escape follows, and b is left to the append after the loop.
    out.append(text, plain, i - plain);
    plain = i + 1;
    out += '\\';
    out += letter;
    if (letter == 'u') {
      out += "00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  out.append(text, plain, text.size() - plain);
  out += '"';
}

std::string Quoted(std::string_view text, QuoteOptions options) {
  std::string out;
  AppendQuoted(out, text, options);
  return out;
}

}  // namespace zorv::json
