// platform/canvas/input_field.h
#pragma once
// InputField: a selectable that edits one line of text. Characters come in as
// typed text (TypeText; tests and the platform's keyboard inject them), go in at
// the caret, and each one must pass, in turn:
//
//   the character limit   (when above 0: the text's length in UTF-16 units)
//   the validator         onValidateInput(text, caret, character) when one is
//                         installed, else the field's own Validate for its
//                         characterValidation; the result goes in, 0 refuses
//
// Setting the text runs its characters through the same rules, from an empty text.
// The content type sets the input type and the validation together (Custom keeps
// what was set; setting either alone makes the type Custom). The text graphic shows
// the text, or one asterisk per character for passwords, through its "text"
// property (any graphic that has one); the placeholder is enabled only while the
// text is empty. Typing while the field is not active and interactable does
// nothing. A character outside the basic plane is handed to the validator as its
// first UTF-16 half and goes in whole only when that comes back unchanged.
//
// Typed control characters: backspace (U+0008) deletes the character before the
// caret; a line end (CR or LF) ends the edit and raises onEndEdit. onValueChanged
// is raised with the new text after each change. Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/canvas/selectable.h"
#include "platform/engine/authored_event.h"
#include "platform/engine/enum_info.h"

namespace canvas {

class InputField : public Selectable {
  ENGINE_OBJECT(InputField, Selectable)

 public:
  enum class ContentType : int32_t {
    Standard = 0,
    Autocorrected = 1,
    IntegerNumber = 2,
    DecimalNumber = 3,
    Alphanumeric = 4,
    Name = 5,
    EmailAddress = 6,
    Password = 7,
    Pin = 8,
    Custom = 9,
  };
  enum class InputType : int32_t { Standard = 0, AutoCorrect = 1, Password = 2 };
  enum class CharacterValidation : int32_t {
    None = 0,
    Integer = 1,       // digits; a minus sign only first
    Decimal = 2,       // as Integer, plus one decimal point
    Alphanumeric = 3,  // ASCII letters and digits
    Name = 4,          // letters, single spaces between words, one apostrophe; words capitalised
    EmailAddress = 5,  // ASCII letters, digits, one @, the address specials, no two dots together
  };

  class OnChangeEvent : public engine::AuthoredEvent<std::string> {
    ENGINE_PLAIN(OnChangeEvent)
  };
  class SubmitEvent : public engine::AuthoredEvent<std::string> {
    ENGINE_PLAIN(SubmitEvent)
  };

  // (text before the change, caret in UTF-16 units, character) -> the character
  // to insert, or 0 to refuse it.
  using OnValidateInput = std::function<char16_t(const std::string& text, int32_t charIndex, char16_t addedChar)>;

  InputField() = default;

  const std::string& text() const { return text_; }
  void set_text(std::string_view value) { SetText(value, true); }
  void SetTextWithoutNotify(std::string_view value) { SetText(value, false); }

  ContentType contentType() const { return contentType_; }
  void set_contentType(ContentType type);
  InputType inputType() const { return inputType_; }
  void set_inputType(InputType type);
  CharacterValidation characterValidation() const { return characterValidation_; }
  void set_characterValidation(CharacterValidation validation);
  // 0 or less: no limit. A smaller limit cuts the text.
  int32_t characterLimit() const { return characterLimit_; }
  void set_characterLimit(int32_t limit);

  engine::Ref<Graphic> textComponent() const { return textComponent_; }
  void set_textComponent(engine::Ref<Graphic> graphic);
  engine::Ref<Graphic> placeholder() const { return placeholder_; }
  void set_placeholder(engine::Ref<Graphic> graphic);

  const OnValidateInput& onValidateInput() const { return onValidateInput_; }
  void set_onValidateInput(OnValidateInput validator) { onValidateInput_ = std::move(validator); }
  OnChangeEvent& onValueChanged() { return onValueChanged_; }
  SubmitEvent& onEndEdit() { return onEndEdit_; }

  // In UTF-16 units, 0..the text's length.
  int32_t caretPosition() const { return caret_; }
  void set_caretPosition(int32_t position);

  // The field's own check of one character for its characterValidation: the
  // character to insert, or 0 to refuse it. None accepts everything.
  char16_t Validate(const std::string& text, int32_t pos, char16_t ch) const;

  // Types UTF-8 text at the caret, character by character.
  void TypeText(std::string_view utf8);
  // What the text graphic shows.
  std::string displayText() const;

 protected:
  void OnEnable() override;
  void ReleaseHeld() override;

 private:
  void SetText(std::string_view value, bool sendCallback);
  // Inserts one code point at the caret when the rules let it in; true when it went in.
  bool Insert(uint32_t codePoint);
  void Backspace();
  char16_t Check(const std::string& text, int32_t pos, char16_t ch) const;
  void UpdateLabel();
  void EnforceContentType();

  std::string text_;
  ContentType contentType_ = ContentType::Standard;
  InputType inputType_ = InputType::Standard;
  CharacterValidation characterValidation_ = CharacterValidation::None;
  int32_t characterLimit_ = 0;
  engine::Ref<Graphic> textComponent_;
  engine::Ref<Graphic> placeholder_;
  OnChangeEvent onValueChanged_;
  SubmitEvent onEndEdit_;
  OnValidateInput onValidateInput_;
  int32_t caret_ = 0;
};

ENGINE_DECLARE_ENUM(InputField::ContentType);
ENGINE_DECLARE_ENUM(InputField::InputType);
ENGINE_DECLARE_ENUM(InputField::CharacterValidation);

}  // namespace canvas
