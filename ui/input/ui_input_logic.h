// ui/input/ui_input_logic.h
#pragma once
// UIInputLogic: filters each character typed into the canvas input field on its
// object (input_rules.h: byte and width limits, ideographs, white space; bytes are
// UTF-8, a lone surrogate half 3), then hands it to the field's own validation for
// its content type. It installs itself as the field's validator at its start.
// Main thread only.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/canvas/input_field.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/reflection.h"
#include "ui/input/input_rules.h"

namespace orlith {

class UIInputLogic : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(UIInputLogic, engine::ScriptBehaviour)

 public:
  UIInputLogic() = default;

  int32_t widthLimit = 0;
  int32_t byteLimit = 0;
  bool disableCN = false;
  bool trimSpace = false;
  engine::Ref<canvas::InputField> mInput;
  canvas::InputField::OnValidateInput mInputValidate;

  // The character to insert, or 0 to refuse it.
  char16_t Validate(const std::string& text, int32_t pos, char16_t ch) const;
  // UTF-8 bytes of text followed by ch.
  static int64_t Utf8ByteCount(std::string_view text, char16_t ch);

 protected:
  void Start() override;
  void ReleaseHeld() override;
};

}  // namespace orlith
