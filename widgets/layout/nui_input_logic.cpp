/*
 * Filters what is typed into a toolkit input field, one character at a time: each call gives back
 * the character, a changed one, or 0 to refuse it. Start stores the field and hangs a closure on
 * it that leads to Validate. Validate first applies the shared limits, with CountWith as their
 * measure, and then passes the character to OValidate for the field's mode. The field is read
 * afresh in OValidate, so a change of its mode counts from the next character.
 */
#include "widgets/layout/nui_input_logic.h"

#include <algorithm>
#include <limits>

#include "core/utf16.h"
#include "platform/engine/game_object.h"

namespace orlith {

using Mode = toolkit::InputField::Validation;

ENGINE_DEFINE_TYPE(NUIInputLogic, "Orlith.NUIInputLogic", "Orlith.Widgets")

ENGINE_REFLECT(NUIInputLogic) {
  r.Field("widthLimit", &NUIInputLogic::widthLimit);
  r.Field("byteLimit", &NUIInputLogic::byteLimit);
  r.Field("disableCN", &NUIInputLogic::disableCN);
  r.Field("TrimSpace", &NUIInputLogic::TrimSpace);
}

namespace {

// Every UTF-16 unit counts 2 but the ASCII ones, which are the text's bytes below
// 0x80 (a UTF-8 sequence of any other character, or a malformed one, has none).
int64_t UnitBytes(std::string_view text) {
  // For "aé" the bytes are one ASCII and two above it, and the UTF-16 length is 2, so the result
  // is 2 * 2 - 1 = 3. A character outside the basic plane is two units and counts 4.
  const int64_t ascii = std::count_if(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return 2 * static_cast<int64_t>(Utf16Length(text)) - ascii;
}

// Measures the text as if `ch` were already in it, without building the longer string: "ab" and a
// Chinese character give 2 + 2 = 4.
int64_t CountWith(std::string_view text, char16_t ch) { return UnitBytes(text) + (ch < 128 ? 1 : 2); }

bool IsDigit(char16_t c) { return c >= '0' && c <= '9'; }
bool IsUpper(char16_t c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char16_t c) { return c >= 'a' && c <= 'z'; }
char16_t Lower(char16_t c) { return static_cast<char16_t>(c + ('a' - 'A')); }
char16_t Upper(char16_t c) { return static_cast<char16_t>(c - ('a' - 'A')); }

// A minus sign only first, and only once.
bool MinusFits(std::string_view text, int32_t pos) { return pos == 0 && text.find('-') == std::string_view::npos; }

}  // namespace

int32_t NUIInputLogic::GetInputByteCount(std::string_view txt) {
  // Clamped before the cast, since the 64-bit sum of a huge text need not fit in 32 bits.
  return static_cast<int32_t>(std::min<int64_t>(UnitBytes(txt), std::numeric_limits<int32_t>::max()));
}

char16_t NUIInputLogic::Validate(const std::string& text, int32_t pos, char16_t ch) const {
  const InputRules rules{widthLimit, byteLimit, disableCN, TrimSpace};
  if (RefusedByRules(rules, text, ch, &CountWith)) return 0;
  return OValidate(text, pos, ch);
}

char16_t NUIInputLogic::OValidate(const std::string& text, int32_t pos, char16_t ch) const {
  const toolkit::InputField* field = input.Get();
  const Mode mode = field ? field->validation : Mode::None;
  if (mode == Mode::None || !enabled()) return ch;
  switch (mode) {
    case Mode::Integer:
      if (IsDigit(ch)) return ch;
      return ch == '-' && MinusFits(text, pos) ? ch : 0;
    case Mode::Float:
      if (IsDigit(ch)) return ch;
      if (ch == '-') return MinusFits(text, pos) ? ch : 0;
      return ch == '.' && text.find('.') == std::string::npos ? ch : 0;
    case Mode::Alphanumeric:
      return IsUpper(ch) || IsLower(ch) || IsDigit(ch) ? ch : 0;
    case Mode::Username:
      // Capitals are folded, not refused, so typing "Bob" gives "bob".
      if (IsUpper(ch)) return Lower(ch);
      return IsLower(ch) || IsDigit(ch) ? ch : 0;
    case Mode::Name: {
      const std::u16string units = detail::Utf8ToUtf16(text);
      const int32_t L = static_cast<int32_t>(units.size());
      // When appending, pos equals L, so the clamp makes both p and q the last unit: after "Ann"
      // an 'L' becomes 'l', after "Ann " an 'l' becomes 'L'. Empty text behaves as if a space came
      // before, so the first letter is raised and a leading space or apostrophe is refused.
      const char16_t p = L == 0 ? u' ' : units[static_cast<size_t>(std::clamp(pos, 0, L - 1))];
      const int64_t next = static_cast<int64_t>(pos) + 1;
      const char16_t q = L == 0 ? u'\n' : units[static_cast<size_t>(std::clamp<int64_t>(next, 0, L - 1))];
      const bool pGap = p == u' ' || p == u'\'';
      if (IsLower(ch)) return L == 0 || p == u' ' ? Upper(ch) : ch;
      // After an apostrophe either case is kept as typed, so "O'Neil" and "d'angelo" can both be
      // entered.
      if (IsUpper(ch)) return pGap ? ch : Lower(ch);
      if (ch == u' ') return pGap || q == u' ' || q == u'\'' ? 0 : ch;
      if (ch == u'\'') return pGap || q == u'\'' || text.find('\'') != std::string::npos ? 0 : ch;
      return 0;
    }
    default:
      return 0;
  }
}

void NUIInputLogic::Start() {
  input = GetComponent<toolkit::InputField>();
  toolkit::InputField* field = input.Get();
  if (!field) return;
  // The closure holds a reference that can be tested, not a bare this, because the field can
  // outlive this component; after that it lets characters through unchanged.
  engine::Ref<NUIInputLogic> self(this);
  field->onValidate = [self](const std::string& text, int32_t pos, char16_t ch) -> char16_t {
    return self.Live() ? self->Validate(text, pos, ch) : ch;
  };
}

void NUIInputLogic::ReleaseHeld() {
  input = {};
  engine::ScriptBehaviour::ReleaseHeld();
}

}  // namespace orlith
