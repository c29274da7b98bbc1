// ui/buttons/anno_button.h
#pragma once
// AnnoButton: the button of an announcement; a click performs its one configured
// action: open a web address, open a window by name, or a script action that a
// subclass supplies. The fields are authored with the package: they must never be
// filled from server data (an address opens as it is). Main thread only.

#include <cstdint>
#include <string>

#include "platform/canvas/event_handlers.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/enum_info.h"
#include "platform/engine/value.h"

namespace orlith {

class AnnoButton : public engine::ScriptBehaviour, public canvas::IPointerClickHandler {
  ENGINE_SCRIPT(AnnoButton, engine::ScriptBehaviour)

 public:
  enum class Option : int32_t { None = 0, OpenURL = 1, OpenWin = 2, DoScript = 3 };

  Option option = Option::None;
  std::string function;  // the address, the window name or the script text
  std::string param;     // the window's argument

  void OnPointerClick(canvas::PointerEventData& e) override;
  void OnClick();
  // Opens the window `function` through the window manager with the argument of
  // WinArgument.
  virtual void OnOpenWin();
  virtual void OnDoScript() {}

  // None for an empty param, the 32-bit integer when the whole text reads as one
  // (an optional sign, decimal digits), else the text.
  static engine::Value WinArgument(const std::string& param);
};

ENGINE_DECLARE_ENUM(AnnoButton::Option);

}  // namespace orlith
