/*
 * Decides whether one typed character is refused, counting bytes through the caller's function.
 */
#include "ui/input/input_rules.h"

#include "core/utf16.h"

namespace orlith {

bool RefusedByRules(const InputRules& rules, std::string_view text, char16_t ch, InputByteCount bytes) {
  if (rules.widthLimit > 0 || rules.byteLimit > 0) {
    const int64_t B = bytes(text, ch);
    const int64_t L = static_cast<int64_t>(Utf16Length(text));
    if (rules.byteLimit > 0 && B > rules.byteLimit) return true;
    // For "abc" and a 3-byte character, L is 3 and B is 6, giving 3 + 1 + 1 = 5, so a limit of 4
    // refuses it.
    if (rules.widthLimit > 0 && L + (B - L - 1) / 2 + 1 > rules.widthLimit) return true;
  }
  if (rules.disableCN && IsBasicIdeograph(ch)) return true;
  if (rules.trimSpace && IsWhiteSpace(ch)) return true;
  return false;
}

}  // namespace orlith
