// widgets/layout/nui_input_logic.h
#pragma once
// NUIInputLogic: the input filter (ui/input/input_rules.h) of a toolkit input field
// on its object, installed as the field's validator at its start. Bytes are counted
// per UTF-16 unit, 1 below 128 and 2 otherwise (each surrogate half too); after the
// shared rules come its own forms of the field's validation modes (integer, float,
// alphanumeric, user name, personal name), which change only ASCII case; a disabled
// component skips the modes, not the limits. Modes from the file name on refuse
// every character. Main thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/engine/behaviour.h"
#include "platform/engine/reflection.h"
#include "platform/toolkit/controls/input_field.h"
#include "ui/input/input_rules.h"

namespace orlith {

class NUIInputLogic : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(NUIInputLogic, engine::ScriptBehaviour)

 public:
  NUIInputLogic() = default;

  int32_t widthLimit = 0;
  int32_t byteLimit = 0;
  bool disableCN = false;
  bool TrimSpace = false;
  engine::Ref<toolkit::InputField> input;

  static int32_t GetInputByteCount(std::string_view txt);
  char16_t Validate(const std::string& text, int32_t pos, char16_t ch) const;
  // The validation mode's rule; `pos` and the neighbours it reads are UTF-16 units.
  char16_t OValidate(const std::string& text, int32_t pos, char16_t ch) const;

 protected:
  void Start() override;
  void ReleaseHeld() override;
};

}  // namespace orlith
