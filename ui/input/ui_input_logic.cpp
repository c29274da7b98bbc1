/*
 * Puts the shared input rules in front of an input field's own validation. Start finds the field
 * and installs a callback that leads to Validate, which applies the rules first and then calls the
 * stored mInputValidate.
 */
#include "ui/input/ui_input_logic.h"

#include "platform/engine/game_object.h"

namespace orlith {

ENGINE_DEFINE_TYPE(UIInputLogic, "Orlith.UIInputLogic", "Orlith.UI")

ENGINE_REFLECT(UIInputLogic) {
  r.Field("widthLimit", &UIInputLogic::widthLimit);
  r.Field("byteLimit", &UIInputLogic::byteLimit);
  r.Field("disableCN", &UIInputLogic::disableCN);
  r.Field("trimSpace", &UIInputLogic::trimSpace);
}

int64_t UIInputLogic::Utf8ByteCount(std::string_view text, char16_t ch) {
  // A surrogate half alone is written as three bytes, as any other unit from U+0800.
  const int64_t own = ch < 0x80 ? 1 : ch < 0x800 ? 2 : 3;
  return static_cast<int64_t>(text.size()) + own;
}

char16_t UIInputLogic::Validate(const std::string& text, int32_t pos, char16_t ch) const {
  // The rules are built anew for each character, so a changed field applies from the next one. The
  // values must follow the member order of InputRules.
  const InputRules rules{widthLimit, byteLimit, disableCN, trimSpace};
  if (RefusedByRules(rules, text, ch, &Utf8ByteCount)) return 0;
  return mInputValidate ? mInputValidate(text, pos, ch) : ch;
}

void UIInputLogic::Start() {
  mInput = GetComponent<canvas::InputField>();
  canvas::InputField* field = mInput.Get();
  if (!field) return;
  // The callbacks capture references and test them at each call, so they still answer with the
  // plain character once the field or this component is gone.
  engine::Ref<canvas::InputField> own = mInput;
  // The field's own rule for its content type, called last.
  mInputValidate = [own](const std::string& text, int32_t pos, char16_t ch) -> char16_t {
    return own.Live() ? own->Validate(text, pos, ch) : ch;
  };
  engine::Ref<UIInputLogic> self(this);
  field->set_onValidateInput([self](const std::string& text, int32_t pos, char16_t ch) -> char16_t {
    return self.Live() ? self->Validate(text, pos, ch) : ch;
  });
}

void UIInputLogic::ReleaseHeld() {
  mInput = {};
  mInputValidate = nullptr;
  engine::ScriptBehaviour::ReleaseHeld();
}

}  // namespace orlith
