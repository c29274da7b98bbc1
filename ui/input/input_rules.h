// ui/input/input_rules.h
#pragma once
// The rules the input filters of both toolkits share, for one character `ch`
// typed into `text` (UTF-8; `ch` one UTF-16 unit, a character beyond the basic
// plane arriving as its halves): a byte limit on the whole text, a display width
// limit (L + (B - L - 1) / 2 + 1 with L the text's UTF-16 units and B its bytes with
// ch, so a 1-byte unit counts 1 and a wider one 2), basic CJK ideographs
// (U+4E00..U+9FA5, compared as units: a byte pattern would miss them) and white
// space. Both limits 0: nothing is counted. Pure, any thread.

#include <cstdint>
#include <string_view>

namespace orlith {

struct InputRules {
  int32_t widthLimit = 0;  // 0: none
  int32_t byteLimit = 0;   // 0: none
  bool disableCN = false;
  bool trimSpace = false;
};

// Bytes of the text with the character appended, as a filter counts them.
using InputByteCount = int64_t (*)(std::string_view text, char16_t ch);

[[nodiscard]] bool RefusedByRules(const InputRules& rules, std::string_view text, char16_t ch, InputByteCount bytes);

constexpr bool IsBasicIdeograph(char16_t ch) { return ch >= 0x4E00 && ch <= 0x9FA5; }

}  // namespace orlith
