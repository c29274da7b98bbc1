#include "platform/toolkit/controls/input_field.h"

#include <algorithm>
#include <exception>

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/reflection.h"
#include "platform/engine/type.h"
#include "platform/toolkit/label.h"
#include "util/string_util.h"

namespace toolkit {

ENGINE_DEFINE_TYPE(InputField, "Toolkit.InputField", "Toolkit")

ENGINE_DEFINE_ENUM(InputField::Validation, "Toolkit.InputField.Validation", "Toolkit",
                   {"None", InputField::Validation::None}, {"Integer", InputField::Validation::Integer},
                   {"Float", InputField::Validation::Float}, {"Alphanumeric", InputField::Validation::Alphanumeric},
                   {"Username", InputField::Validation::Username}, {"Name", InputField::Validation::Name},
                   {"Filename", InputField::Validation::Filename})

ENGINE_REFLECT(InputField) {
  r.Field("label", &InputField::label);
  r.Field("validation", &InputField::validation);
  r.Property("value", &InputField::value, &InputField::set_value);
  r.Property("defaultText", &InputField::defaultText, &InputField::set_defaultText);
  r.Property("defaultColor", &InputField::defaultColor, &InputField::set_defaultColor);
  r.Property("isSelected", &InputField::isSelected, &InputField::set_isSelected);
  r.Property("cursorPosition", &InputField::cursorPosition, &InputField::set_cursorPosition);
  r.Method("Insert", &InputField::Insert);
  r.Method("OnSelect", &InputField::OnSelect);
  r.Method("OnKey", &InputField::OnKey);
}

InputField* InputField::current = nullptr;
InputField* InputField::selection = nullptr;

namespace {

std::u16string ToUtf16(std::string_view utf8) {
  std::u16string out;
  for (char32_t cp : zorv::util::DecodeUtf8(utf8)) {
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp > 0xFFFF ? 0xFFFD : cp));
    }
  }
  return out;
}

std::string ToUtf8(const std::u16string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t cp = s[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;  // a lone surrogate
    }
    zorv::util::AppendUtf8(out, cp);
  }
  return out;
}

bool High(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool Low(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

// Caret steps never split a surrogate pair, so editing cannot corrupt the text.
int32_t StepBack(const std::u16string& t, int32_t pos) {
  if (pos <= 0) return 0;
  if (pos >= 2 && Low(t[static_cast<size_t>(pos - 1)]) && High(t[static_cast<size_t>(pos - 2)])) return pos - 2;
  return pos - 1;
}
int32_t StepForward(const std::u16string& t, int32_t pos) {
  const int32_t n = static_cast<int32_t>(t.size());
  if (pos >= n) return n;
  if (pos + 1 < n && High(t[static_cast<size_t>(pos)]) && Low(t[static_cast<size_t>(pos + 1)])) return pos + 2;
  return pos + 1;
}
int32_t Snap(const std::u16string& t, int32_t pos) {
  const int32_t n = static_cast<int32_t>(t.size());
  pos = std::clamp(pos, 0, n);
  if (pos > 0 && pos < n && High(t[static_cast<size_t>(pos - 1)]) && Low(t[static_cast<size_t>(pos)])) ++pos;
  return pos;
}

bool Digit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool Lower(char16_t c) { return c >= u'a' && c <= u'z'; }
bool Upper(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool Has(const std::u16string& t, char16_t c) { return t.find(c) != std::u16string::npos; }

}  // namespace

char16_t InputField::Validate(Validation mode, const std::u16string& text, int32_t pos, char16_t ch) {
  const bool minusOk = pos == 0 && !Has(text, u'-');
  switch (mode) {
    case Validation::None:
      return ch;
    case Validation::Integer:
      if (Digit(ch) || (ch == u'-' && minusOk)) return ch;
      return 0;
    case Validation::Float:
      if (Digit(ch) || (ch == u'-' && minusOk) || (ch == u'.' && !Has(text, u'.'))) return ch;
      return 0;
    case Validation::Alphanumeric:
      return Digit(ch) || Lower(ch) || Upper(ch) ? ch : 0;
    case Validation::Username:
      if (Upper(ch)) return static_cast<char16_t>(ch - u'A' + u'a');
      return Digit(ch) || Lower(ch) ? ch : 0;
    case Validation::Name: {
      const int32_t n = static_cast<int32_t>(text.size());
      const char16_t prev = n == 0 ? u' ' : text[static_cast<size_t>(std::clamp(pos, 0, n - 1))];
      const char16_t next = n == 0 ? u'\n' : text[static_cast<size_t>(std::clamp(pos + 1, 0, n - 1))];
      if (Lower(ch)) return n == 0 || prev == u' ' ? static_cast<char16_t>(ch - u'a' + u'A') : ch;
      if (Upper(ch)) return prev == u' ' || prev == u'\'' ? ch : static_cast<char16_t>(ch - u'A' + u'a');
      if (ch == u' ') {
        return prev == u' ' || prev == u'\'' || next == u' ' || next == u'\'' ? 0 : ch;
      }
      if (ch == u'\'') {
        return prev == u' ' || prev == u'\'' || next == u'\'' || Has(text, u'\'') ? 0 : ch;
      }
      return 0;
    }
    case Validation::Filename:
      // What no common file system takes in a name.
      if (ch < 0x20 || ch == 0x7F) return 0;
      if (std::u16string_view(u"/\\:*?\"<>|").find(ch) != std::u16string_view::npos) return 0;
      return ch;
  }
  return 0;
}

void InputField::Awake() {
  if (!label.Live()) label = gameObject()->GetComponentInChildren<Label>(true);
}

void InputField::EnsureInit() const {
  if (initDone_) return;
  initDone_ = true;
  if (label.Live()) {
    defaultText_ = label->text();
    defaultColor_ = activeColor_ = label->color();
  }
}

std::string InputField::value() const { return ToUtf8(text_); }

void InputField::set_value(std::string utf8) {
  EnsureInit();
  std::u16string t = ToUtf16(utf8);
  caret_ = anchor_ = static_cast<int32_t>(t.size());
  if (t == text_) {
    UpdateLabel();
    return;
  }
  text_ = std::move(t);
  Changed();
}

const std::string& InputField::defaultText() const {
  EnsureInit();
  return defaultText_;
}

void InputField::set_defaultText(std::string text) {
  EnsureInit();
  defaultText_ = std::move(text);
  UpdateLabel();
}

engine::Color InputField::defaultColor() const {
  EnsureInit();
  return defaultColor_;
}

void InputField::set_defaultColor(engine::Color c) {
  EnsureInit();
  defaultColor_ = c;
  UpdateLabel();
}

void InputField::set_isSelected(bool on) { OnSelect(on); }

void InputField::set_cursorPosition(int32_t pos) {
  caret_ = anchor_ = Snap(text_, pos);
}

void InputField::SetSelection(int32_t start, int32_t end) {
  anchor_ = Snap(text_, start);
  caret_ = Snap(text_, end);
}

char16_t InputField::Check(char16_t ch) const {
  if (!onValidate) return Validate(validation, text_, caret_, ch);
  try {
    return onValidate(ToUtf8(text_), caret_, ch);
  } catch (const std::exception& e) {
    // A failing validator refuses the character; typing goes on.
    engine::Log::Exception(e);
  } catch (...) {
    engine::Log::Exception("unknown exception in an input validator");
  }
  return 0;
}

void InputField::DeleteRange(int32_t from, int32_t to) {
  text_.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
  caret_ = anchor_ = from;
}

void InputField::Insert(std::string_view utf8) {
  EnsureInit();
  bool changed = false;
  const std::u16string typed = ToUtf16(utf8);
  for (size_t i = 0; i < typed.size(); ++i) {
    const char16_t ch = typed[i];
    if (ch == u'\b') {
      if (selectionStart() != selectionEnd()) {
        DeleteRange(selectionStart(), selectionEnd());
        changed = true;
      } else if (caret_ > 0) {
        DeleteRange(StepBack(text_, caret_), caret_);
        changed = true;
      }
      continue;
    }
    if (ch == u'\n' || ch == u'\r') {
      if (changed) Changed();
      changed = false;
      Submit();
      continue;
    }
    if (selectionStart() != selectionEnd()) {
      DeleteRange(selectionStart(), selectionEnd());
      changed = true;
    }
    if (High(ch) && i + 1 < typed.size()) {
      // A pair goes in whole or not at all: half of one would not encode.
      const char16_t high = Check(ch);
      if (!High(high)) {
        ++i;
        continue;
      }
      text_.insert(text_.begin() + caret_, high);
      ++caret_;
      const char16_t low = Check(typed[++i]);
      if (!Low(low)) {
        text_.erase(static_cast<size_t>(--caret_), 1);
        anchor_ = caret_;
        continue;
      }
      text_.insert(text_.begin() + caret_, low);
      caret_ = anchor_ = caret_ + 1;
      changed = true;
      continue;
    }
    const char16_t got = Check(ch);
    // Surrogates only come in pairs, above.
    if (got == 0 || High(got) || Low(got)) continue;
    text_.insert(text_.begin() + caret_, got);
    caret_ = anchor_ = caret_ + 1;
    changed = true;
  }
  if (changed) Changed();
}

void InputField::OnSelect(bool isSelected) {
  EnsureInit();
  if (isSelected) {
    if (!enabled()) return;
    if (selection && selection != this) selection->OnSelect(false);
    selection = this;
    caret_ = anchor_ = static_cast<int32_t>(text_.size());
  } else if (selection == this) {
    selection = nullptr;
  }
  UpdateLabel();
}

void InputField::OnKey(engine::KeyCode key) {
  if (!isSelected() || !enabled()) return;
  const int32_t n = static_cast<int32_t>(text_.size());
  switch (key) {
    case engine::KeyCode::LeftArrow:
      caret_ = anchor_ = selectionStart() != selectionEnd() ? selectionStart() : StepBack(text_, caret_);
      break;
    case engine::KeyCode::RightArrow:
      caret_ = anchor_ = selectionStart() != selectionEnd() ? selectionEnd() : StepForward(text_, caret_);
      break;
    case engine::KeyCode::Backspace:
      Insert("\b");
      break;
    case engine::KeyCode::Delete:
      if (selectionStart() != selectionEnd()) {
        DeleteRange(selectionStart(), selectionEnd());
        Changed();
      } else if (caret_ < n) {
        DeleteRange(caret_, StepForward(text_, caret_));
        Changed();
      }
      break;
    default:
      break;
  }
}

void InputField::Update() {
  if (!isSelected()) return;
  const std::string& typed = engine::Input::inputString();
  if (!typed.empty()) Insert(std::string(typed));
}

void InputField::OnDisable() {
  if (selection == this) OnSelect(false);
}

void InputField::OnDestroy() {
  if (selection == this) selection = nullptr;
  if (current == this) current = nullptr;
}

void InputField::UpdateLabel() {
  if (!label.Live()) return;
  if (text_.empty() && !isSelected()) {
    label->set_text(defaultText_);
    label->set_color(defaultColor_);
  } else {
    label->set_text(ToUtf8(text_));
    label->set_color(activeColor_);
  }
}

void InputField::Changed() {
  UpdateLabel();
  InputField* previous = current;
  current = this;
  onChange.Execute();
  current = previous;
}

void InputField::Submit() {
  InputField* previous = current;
  current = this;
  onSubmit.Execute();
  current = previous;
}

}  // namespace toolkit
