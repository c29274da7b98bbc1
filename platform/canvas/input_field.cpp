/*
 * Keeps the text as UTF-8 in text_ while the caret and the character limit count UTF-16 units, so
 * an edit decodes to code points, changes that array and encodes it back. Typed and assigned
 * characters both go through Insert, which asks Check, which asks the installed validator or else
 * Validate. Backspace and the cut in set_characterLimit only remove characters and skip
 * validation. After an edit the label is refreshed before onValueChanged is raised, so a handler
 * finds the graphics already matching the text.
 */
#include "platform/canvas/input_field.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/engine/reflection.h"
#include "util/string_util.h"

namespace canvas {

ENGINE_REFLECT_AUTHORED_EVENT(InputField::OnChangeEvent, "Engine.UI.InputField.OnChangeEvent", "Engine.UIModule")
ENGINE_REFLECT_AUTHORED_EVENT(InputField::SubmitEvent, "Engine.UI.InputField.SubmitEvent", "Engine.UIModule")

ENGINE_DEFINE_ENUM(InputField::ContentType, "Engine.UI.InputField.ContentType", "Engine.UIModule",
                   {"Standard", InputField::ContentType::Standard},
                   {"Autocorrected", InputField::ContentType::Autocorrected},
                   {"IntegerNumber", InputField::ContentType::IntegerNumber},
                   {"DecimalNumber", InputField::ContentType::DecimalNumber},
                   {"Alphanumeric", InputField::ContentType::Alphanumeric},
                   {"Name", InputField::ContentType::Name},
                   {"EmailAddress", InputField::ContentType::EmailAddress},
                   {"Password", InputField::ContentType::Password}, {"Pin", InputField::ContentType::Pin},
                   {"Custom", InputField::ContentType::Custom})
ENGINE_DEFINE_ENUM(InputField::InputType, "Engine.UI.InputField.InputType", "Engine.UIModule",
                   {"Standard", InputField::InputType::Standard},
                   {"AutoCorrect", InputField::InputType::AutoCorrect},
                   {"Password", InputField::InputType::Password})
ENGINE_DEFINE_ENUM(InputField::CharacterValidation, "Engine.UI.InputField.CharacterValidation", "Engine.UIModule",
                   {"None", InputField::CharacterValidation::None},
                   {"Integer", InputField::CharacterValidation::Integer},
                   {"Decimal", InputField::CharacterValidation::Decimal},
                   {"Alphanumeric", InputField::CharacterValidation::Alphanumeric},
                   {"Name", InputField::CharacterValidation::Name},
                   {"EmailAddress", InputField::CharacterValidation::EmailAddress})

ENGINE_DEFINE_TYPE(InputField, "Engine.UI.InputField", "Engine.UIModule")

ENGINE_REFLECT(InputField) {
  using engine::Visibility;
  // Fields bind to the members themselves, while the properties further down go through the
  // setters, with their filtering, label refresh and events. caret_ has no field entry, which is
  // why OnEnable places it.
  r.Field("m_TextComponent", &InputField::textComponent_, Visibility::Private);
  r.Field("m_Placeholder", &InputField::placeholder_, Visibility::Private);
  r.Field("m_ContentType", &InputField::contentType_, Visibility::Private);
  r.Field("m_InputType", &InputField::inputType_, Visibility::Private);
  r.Field("m_CharacterValidation", &InputField::characterValidation_, Visibility::Private);
  r.Field("m_CharacterLimit", &InputField::characterLimit_, Visibility::Private);
  r.Field("m_Text", &InputField::text_, Visibility::Private);
  r.Field("m_OnValueChanged", &InputField::onValueChanged_, Visibility::Private);
  r.Field("m_OnEndEdit", &InputField::onEndEdit_, Visibility::Private);
  r.Property("text", &InputField::text, &InputField::set_text);
  r.Property("contentType", &InputField::contentType, &InputField::set_contentType);
  r.Property("inputType", &InputField::inputType, &InputField::set_inputType);
  r.Property("characterValidation", &InputField::characterValidation, &InputField::set_characterValidation);
  r.Property("characterLimit", &InputField::characterLimit, &InputField::set_characterLimit);
  r.Property("textComponent", &InputField::textComponent, &InputField::set_textComponent);
  r.Property("placeholder", &InputField::placeholder, &InputField::set_placeholder);
  r.Property("caretPosition", &InputField::caretPosition, &InputField::set_caretPosition);
  r.Method("Validate", &InputField::Validate);
  r.Method("TypeText", &InputField::TypeText);
}

namespace {

// ---------------------------------------------------------------------------
// UTF-8 and UTF-16 units. Malformed bytes read as U+FFFD.

std::u32string CodePoints(std::string_view s) {
  std::u32string out;
  size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte gives the number of continuation bytes; -1 marks a byte that cannot start a
    // character. For C3 A9, C3 >> 5 is 6, so one more byte follows: 3 << 6 | 0x29 gives U+00E9.
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    uint32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    bool ok = extra >= 0;
    for (int k = 1; ok && k <= extra; ++k) {
      if (i + static_cast<size_t>(k) >= s.size()) {
        ok = false;
        break;
      }
      auto c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((c & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (c & 0x3F);
    }
    static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms, values past U+10FFFF and encoded surrogates. Testing ok first
    // matters, since extra may be -1 and must not index kMin.
    if (ok && (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
      out.push_back(0xFFFD);
      // Only one byte is skipped, so decoding picks up again at the next possible lead byte: the
      // overlong pair C0 80 yields two U+FFFD.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

using zorv::util::AppendUtf8;

int32_t Units(uint32_t cp) { return cp > 0xFFFF ? 2 : 1; }

int32_t Utf16Length(const std::u32string& cps) {
  int32_t n = 0;
  for (uint32_t cp : cps) n += Units(cp);
  return n;
}

// The index of the code point that starts at UTF-16 unit `units` (rounded up to a
// whole code point).
size_t CodePointAt(const std::u32string& cps, int32_t units) {
  // With an emoji first, units 1 falls inside its pair and returns index 1, just past it. Units
  // beyond the end return cps.size().
  size_t i = 0;
  int32_t at = 0;
  while (i < cps.size() && at < units) at += Units(cps[i++]);
  return i;
}

std::string Encode(const std::u32string& cps) {
  std::string out;
  for (uint32_t cp : cps) AppendUtf8(out, cp);
  return out;
}

// The UTF-16 unit at `pos` of the text, or 0 outside it.
char16_t UnitAt(const std::string& text, int32_t pos) {
  if (pos < 0) return 0;
  int32_t at = 0;
  for (uint32_t cp : CodePoints(text)) {
    if (cp > 0xFFFF) {
      // U+1F600 leaves v = 0xF600, which splits into D83D at `at` and DE00 at `at + 1`.
      uint32_t v = cp - 0x10000;
      if (at == pos) return static_cast<char16_t>(0xD800 + (v >> 10));
      if (at + 1 == pos) return static_cast<char16_t>(0xDC00 + (v & 0x3FF));
      at += 2;
    } else {
      if (at == pos) return static_cast<char16_t>(cp);
      ++at;
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------
// The per-character rules.

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsAsciiLower(char16_t c) { return c >= u'a' && c <= u'z'; }
bool IsAsciiUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool IsAsciiLetter(char16_t c) { return IsAsciiLower(c) || IsAsciiUpper(c); }
// ASCII letters, and from U+00C0 on everything but the multiplication and
// division signs and surrogate halves (the accented and non-Latin letters).
bool IsNameLetter(char16_t c) {
  if (IsAsciiLetter(c)) return true;
  // Characters outside the basic plane reach the validator as a high surrogate, so leaving
  // surrogates out here makes the Name rule refuse them.
  return c >= 0xC0 && c != 0xD7 && c != 0xF7 && (c < 0xD800 || c > 0xDFFF);
}

char16_t ValidateNumber(const std::string& text, int32_t pos, char16_t ch, bool decimal) {
  // UnitAt returns 0 for an empty text, so the first character typed never meets a leading minus.
  bool leadingMinus = UnitAt(text, 0) == u'-';
  // Nothing goes before a minus sign.
  if (pos == 0 && leadingMinus) return 0;
  if (IsDigit(ch)) return ch;
  if (ch == u'-') return pos == 0 ? ch : 0;
  // A byte search is enough: in UTF-8 an ASCII byte never occurs inside a longer sequence. With
  // "1.5" in the field a second point is refused wherever the caret is.
  if (ch == u'.' && decimal && text.find('.') == std::string::npos) return ch;
  return 0;
}

// Looks at the neighbours on both sides of the caret, because a character may go into the middle
// of the text. Only ASCII letters change case; accented ones go in as typed. Typing "mcDONALD"
// gives "Mcdonald".
char16_t ValidateName(const std::string& text, int32_t pos, char16_t ch) {
  char16_t before = UnitAt(text, pos - 1);
  char16_t after = UnitAt(text, pos);
  if (IsNameLetter(ch)) {
    bool wordStart = pos == 0 || before == u' ';
    if (wordStart && IsAsciiLower(ch)) return static_cast<char16_t>(ch - u'a' + u'A');
    // After an apostrophe the typed case is kept, so both "O'Brien" and "O'brien" can be entered.
    if (!wordStart && before != u'\'' && IsAsciiUpper(ch)) return static_cast<char16_t>(ch - u'A' + u'a');
    return ch;
  }
  // Refuses a space at the start, after another space, or before a space or apostrophe. At the end
  // of the text `after` is 0, which passes.
  if (ch == u' ') return pos > 0 && IsNameLetter(before) && after != u' ' && after != u'\'' ? ch : 0;
  if (ch == u'\'') {
    bool one = text.find('\'') == std::string::npos;
    return one && pos > 0 && IsNameLetter(before) && after != u' ' && after != u'\'' ? ch : 0;
  }
  return 0;
}

char16_t ValidateEmail(const std::string& text, int32_t pos, char16_t ch) {
  if (IsAsciiLetter(ch) || IsDigit(ch)) return ch;
  if (ch == u'@') return text.find('@') == std::string::npos ? ch : 0;
  if (ch == u'.') {
    // Checks both sides, so a dot put in just before an existing dot is refused as well as one
    // typed after it.
    return pos > 0 && UnitAt(text, pos - 1) != u'.' && UnitAt(text, pos) != u'.' ? ch : 0;
  }
  static constexpr std::u16string_view kSpecials = u"!#$%&'*+-/=?^_`{|}~";
  return kSpecials.find(ch) != std::u16string_view::npos ? ch : 0;
}

// Finds the property by name at run time, so Graphic needs no text member of its own. A graphic
// without a writable "text" is left alone.
void WriteText(Graphic& g, const std::string& text) {
  const engine::PropertyInfo* p = engine::FindProperty(g.GetType(), "text");
  if (p && p->CanWrite()) (void)p->Set(g, engine::Value(text));
}

}  // namespace

// ---------------------------------------------------------------------------

char16_t InputField::Validate(const std::string& text, int32_t pos, char16_t ch) const {
  switch (characterValidation_) {
    case CharacterValidation::None: return ch;
    case CharacterValidation::Integer: return ValidateNumber(text, pos, ch, false);
    case CharacterValidation::Decimal: return ValidateNumber(text, pos, ch, true);
    case CharacterValidation::Alphanumeric: return IsAsciiLetter(ch) || IsDigit(ch) ? ch : 0;
    case CharacterValidation::Name: return ValidateName(text, pos, ch);
    case CharacterValidation::EmailAddress: return ValidateEmail(text, pos, ch);
  }
  return 0;
}

// An installed validator replaces the built-in rule completely; characterValidation_ is then not
// consulted.
char16_t InputField::Check(const std::string& text, int32_t pos, char16_t ch) const {
  if (onValidateInput_) return onValidateInput_(text, pos, ch);
  return Validate(text, pos, ch);
}

// Changes text_ and caret_ only when it returns true. It neither refreshes the label nor raises
// events; that is left to the caller, so SetText can insert many characters and notify once.
bool InputField::Insert(uint32_t cp) {
  std::u32string cps = CodePoints(text_);
  int32_t length = Utf16Length(cps);
  // Counts units, not characters: with a limit of 3 and "ab" in the field, an emoji would make 4
  // and is refused whole.
  if (characterLimit_ > 0 && length + Units(cp) > characterLimit_) return false;
  int32_t caret = std::clamp(caret_, 0, length);
  char16_t unit = cp > 0xFFFF ? static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)) : static_cast<char16_t>(cp);
  char16_t got = Check(text_, caret, unit);
  if (got == 0) return false;
  if (cp > 0xFFFF) {
    // The validator saw only the high half, so a replacement for it could not be joined to the low
    // half; anything but the same unit refuses the character.
    if (got != unit) return false;
  } else if (got >= 0xD800 && got <= 0xDFFF) {
    return false;  // half a pair cannot stand alone
  } else {
    cp = got;
  }
  size_t at = CodePointAt(cps, caret);
  cps.insert(cps.begin() + static_cast<std::ptrdiff_t>(at), cp);
  text_ = Encode(cps);
  // Sums the units up to and including the new code point, which leaves the caret just after it.
  int32_t units = 0;
  for (size_t i = 0; i <= at; ++i) units += Units(cps[i]);
  caret_ = units;
  return true;
}

// Removes a whole code point, never half a pair. With "a" and an emoji and the caret at 3, index 1
// is erased and the caret goes back to 1. At the start of the text nothing changes.
void InputField::Backspace() {
  std::u32string cps = CodePoints(text_);
  size_t at = CodePointAt(cps, std::clamp(caret_, 0, Utf16Length(cps)));
  if (at == 0) return;
  caret_ = 0;
  for (size_t i = 0; i + 1 < at; ++i) caret_ += Units(cps[i]);
  cps.erase(cps.begin() + static_cast<std::ptrdiff_t>(at - 1));
  text_ = Encode(cps);
}

void InputField::TypeText(std::string_view utf8) {
  if (!IsActive() || !IsInteractable()) return;
  // The input is decoded in full before the first handler runs, so handlers that change the
  // field's text do not disturb what is still to be typed.
  for (uint32_t cp : CodePoints(utf8)) {
    if (cp == u'\b') {
      std::string before = text_;
      Backspace();
      // Backspace at the start deletes nothing, and then no event is raised.
      if (text_ != before) {
        UpdateLabel();
        onValueChanged_.Invoke(text_);
      }
    } else if (cp == u'\r' || cp == u'\n') {
      onEndEdit_.Invoke(text_);
    } else if (Insert(cp)) {
      UpdateLabel();
      onValueChanged_.Invoke(text_);
    }
    // A handler may have turned the field off.
    if (!IsActive() || !IsInteractable()) return;
  }
}

// Refused characters are dropped and the rest still go in. The event depends on the filtered
// result: in an Integer field holding "12", setting "1a2" gives "12" again and raises nothing.
void InputField::SetText(std::string_view value, bool sendCallback) {
  std::string before = text_;
  text_.clear();
  caret_ = 0;
  for (uint32_t cp : CodePoints(value)) {
    if (cp == u'\r' || cp == u'\n' || cp == u'\t') continue;  // one line
    (void)Insert(cp);
  }
  caret_ = Utf16Length(CodePoints(text_));
  UpdateLabel();
  if (sendCallback && text_ != before) onValueChanged_.Invoke(text_);
}

void InputField::set_contentType(ContentType type) {
  if (contentType_ == type) return;
  contentType_ = type;
  EnforceContentType();
}

void InputField::set_inputType(InputType type) {
  if (inputType_ == type) return;
  inputType_ = type;
  // Assigns the member directly, since set_contentType would run EnforceContentType.
  contentType_ = ContentType::Custom;
  UpdateLabel();
}

// Text already in the field is not checked again; the new rule applies to characters inserted
// later. What is shown does not depend on the validation, so the label needs no refresh.
void InputField::set_characterValidation(CharacterValidation validation) {
  if (characterValidation_ == validation) return;
  characterValidation_ = validation;
  contentType_ = ContentType::Custom;
}

// Pin, for example, gives digits with an optional leading minus, shown as asterisks. Custom has no
// row, so both settings stay as they are.
void InputField::EnforceContentType() {
  struct Row {
    ContentType type;
    InputType input;
    CharacterValidation validation;
  };
  static constexpr Row kRows[] = {
      {ContentType::Standard, InputType::Standard, CharacterValidation::None},
      {ContentType::Autocorrected, InputType::AutoCorrect, CharacterValidation::None},
      {ContentType::IntegerNumber, InputType::Standard, CharacterValidation::Integer},
      {ContentType::DecimalNumber, InputType::Standard, CharacterValidation::Decimal},
      {ContentType::Alphanumeric, InputType::Standard, CharacterValidation::Alphanumeric},
      {ContentType::Name, InputType::Standard, CharacterValidation::Name},
      {ContentType::EmailAddress, InputType::Standard, CharacterValidation::EmailAddress},
      {ContentType::Password, InputType::Password, CharacterValidation::None},
      {ContentType::Pin, InputType::Password, CharacterValidation::Integer},
  };
  for (const Row& row : kRows) {
    if (row.type != contentType_) continue;
    inputType_ = row.input;
    characterValidation_ = row.validation;
  }
  UpdateLabel();
}

void InputField::set_characterLimit(int32_t limit) {
  if (characterLimit_ == limit) return;
  characterLimit_ = limit;
  if (limit <= 0) return;
  std::u32string cps = CodePoints(text_);
  if (Utf16Length(cps) <= limit) return;
  size_t keep = 0;
  int32_t units = 0;
  while (keep < cps.size() && units + Units(cps[keep]) <= limit) units += Units(cps[keep++]);
  cps.resize(keep);
  text_ = Encode(cps);
  // A caret inside the kept part stays where it was; one beyond it moves to the new end.
  caret_ = std::min(caret_, units);
  UpdateLabel();
  onValueChanged_.Invoke(text_);
}

void InputField::set_textComponent(engine::Ref<Graphic> graphic) {
  textComponent_ = std::move(graphic);
  UpdateLabel();
}

void InputField::set_placeholder(engine::Ref<Graphic> graphic) {
  placeholder_ = std::move(graphic);
  UpdateLabel();
}

void InputField::set_caretPosition(int32_t position) {
  std::u32string cps = CodePoints(text_);
  // Whole code points only: a position inside a pair moves past it.
  size_t at = CodePointAt(cps, std::clamp(position, 0, Utf16Length(cps)));
  int32_t units = 0;
  for (size_t i = 0; i < at; ++i) units += Units(cps[i]);
  // Position 1 in a text that starts with an emoji is stored as 2.
  caret_ = units;
}

std::string InputField::displayText() const {
  if (inputType_ != InputType::Password) return text_;
  // One asterisk per code point, so the shown length can be less than the caret's range: "a" and
  // an emoji show two asterisks, but the end caret is 3.
  return std::string(CodePoints(text_).size(), '*');
}

// Has to run after any change to the text, the input type or either graphic, as nothing else
// brings the graphics up to date. Either reference may be empty.
void InputField::UpdateLabel() {
  if (Graphic* g = placeholder_.Get()) g->set_enabled(text_.empty());
  if (Graphic* g = textComponent_.Get()) WriteText(*g, displayText());
}

void InputField::OnEnable() {
  Selectable::OnEnable();
  caret_ = Utf16Length(CodePoints(text_));
  UpdateLabel();
}

// Drops handlers, graphics and the validator, whose std::function may own captured objects, before
// the base class releases its own. No event is raised and no label is written.
void InputField::ReleaseHeld() {
  onValueChanged_.Clear();
  onEndEdit_.Clear();
  textComponent_ = {};
  placeholder_ = {};
  onValidateInput_ = nullptr;
  Selectable::ReleaseHeld();
}

}  // namespace canvas
