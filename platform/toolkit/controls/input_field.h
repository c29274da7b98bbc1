// platform/toolkit/controls/input_field.h
#pragma once
// InputField: an editable text shown through a label. While selected (the event
// camera sends OnSelect(true)) it takes the frame's typed text from engine::Input
// and OnKey's arrows, backspace and delete; each typed character passes the
// validator hook when one is set, else the built-in rule of `validation`. A
// validator returns the character to insert, or 0 to refuse it.
//
// Text positions (caret, selection, the validator's position) count UTF-16 units,
// as the validator's 16-bit character does. The label shows the value, or
// `defaultText` in `defaultColor` while the value is empty and the field is not
// selected. `onChange` runs after every change of the value, `onSubmit` on return.
// Main thread only.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/engine/behaviour.h"
#include "platform/engine/enum_info.h"
#include "platform/engine/input.h"
#include "platform/engine/math/color.h"
#include "platform/toolkit/controls/event_list.h"

namespace toolkit {

class Label;

class InputField : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(InputField, engine::ScriptBehaviour)

 public:
  enum class Validation : int32_t {
    None = 0, Integer = 1, Float = 2, Alphanumeric = 3, Username = 4, Name = 5, Filename = 6,
  };
  using Validator = std::function<char16_t(const std::string& text, int32_t pos, char16_t ch)>;

  InputField() = default;

  // The field whose onChange or onSubmit runs now; null otherwise.
  static InputField* current;
  // The field that has the keyboard; null when none.
  static InputField* selection;

  engine::Ref<Label> label;
  Validation validation = Validation::None;
  Validator onValidate;
  EventList onChange;
  EventList onSubmit;

  // The value as UTF-8. Setting it puts the caret at the end and runs onChange
  // when it differs.
  std::string value() const;
  void set_value(std::string utf8);

  // The label's text when first seen, unless set.
  const std::string& defaultText() const;
  void set_defaultText(std::string text);
  // The label's colour when first seen, unless set.
  engine::Color defaultColor() const;
  void set_defaultColor(engine::Color c);

  bool isSelected() const { return selection == this; }
  void set_isSelected(bool on);

  int32_t cursorPosition() const { return caret_; }
  void set_cursorPosition(int32_t pos);
  int32_t selectionStart() const { return anchor_ < caret_ ? anchor_ : caret_; }
  int32_t selectionEnd() const { return anchor_ < caret_ ? caret_ : anchor_; }
  // Selects [start, end) (clamped); the caret goes to end.
  void SetSelection(int32_t start, int32_t end);

  // Types `utf8` at the caret, replacing the selection; each character is
  // validated first. "\b" deletes backwards, "\n" and "\r" submit.
  void Insert(std::string_view utf8);

  // The built-in rule of `mode` for `ch` typed at `pos` of `text`; 0 refuses.
  static char16_t Validate(Validation mode, const std::u16string& text, int32_t pos, char16_t ch);

  // Messages of the event camera.
  void OnSelect(bool isSelected);
  void OnKey(engine::KeyCode key);

 protected:
  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

 private:
  void EnsureInit() const;
  char16_t Check(char16_t ch) const;
  void DeleteRange(int32_t from, int32_t to);
  void Changed();
  void UpdateLabel();
  void Submit();

  std::u16string text_;
  int32_t caret_ = 0;
  int32_t anchor_ = 0;
  mutable bool initDone_ = false;
  mutable std::string defaultText_;
  mutable engine::Color defaultColor_ = engine::Color::white;
  mutable engine::Color activeColor_ = engine::Color::white;  // the label's own colour
};

ENGINE_DECLARE_ENUM(InputField::Validation);

}  // namespace toolkit
